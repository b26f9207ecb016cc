/*
 * Registers the level records for loading and turns a 1-based level number into a list entry, so
 * that a non-empty list gives a record for any number.
 */
#include "game/core/data/level_database.h"

#include <algorithm>
#include <cstdint>

#include "engine/content/type_registry.h"
#include "engine/core/log.h"

ENGINE_REGISTER_RECORD(LevelDataObject) {
  t.Field("level", &LevelDataObject::level);
  t.Field("fightBoss", &LevelDataObject::fightBoss);
  t.Field("iconBoss", &LevelDataObject::iconBoss);
}

ENGINE_REGISTER_RECORD(LevelDatabase) {
  t.Field("levelDataObjects", &LevelDatabase::levelDataObjects);
}

const LevelDataObject* LevelDatabase::GetLevelDataObject(int index) const {
  // Has to come first: with no entries `last` would be -1, and std::clamp needs its upper bound
  // not below the lower.
  if (levelDataObjects.empty()) {
    engine::Log::Error("LevelDatabase: the level list is empty; it needs at least one level");
    return nullptr;
  }
  // Callers pass CurrentLevel or CurrentLevel - 1; widen so that no int overflows.
  const int64_t last = int64_t(levelDataObjects.size()) - 1;
  // With three levels, index 0 goes from -1 to 0 and index 9 from 8 to 2.
  const int64_t position = std::clamp<int64_t>(int64_t(index) - 1, 0, last);
  return &levelDataObjects[size_t(position)];
}
