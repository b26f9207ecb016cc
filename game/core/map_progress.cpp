/*
 * Draws the run of levels that leads to the next boss and shows that boss's icon. Start reads the
 * current level, StripFor turns it into a range, MarkFor classifies each level in the range, and a
 * slot copied from the template shows the matching sprite. StripFor and MarkFor are static and
 * work from their arguments alone, so they can be called without a scene.
 */
#include "game/core/map_progress.h"

#include "engine/content/template.h"
#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "game/core/data/data_manager.h"
#include "game/core/data/level_database.h"
#include "game/core/game_controller.h"

ENGINE_REGISTER_COMPONENT(MapProgressSlot) {
  t.Field("image", &MapProgressSlot::image);
  t.Field("unlockIcon", &MapProgressSlot::unlockIcon);
  t.Field("lockIcon", &MapProgressSlot::lockIcon);
  t.Field("currentIcon", &MapProgressSlot::currentIcon);
  t.Field("starIcon", &MapProgressSlot::starIcon);
  t.Field("startLockIcon", &MapProgressSlot::startLockIcon);
  t.Field("starCurrent", &MapProgressSlot::starCurrent);
}

ENGINE_REGISTER_COMPONENT(MapProgress) {
  t.Field("iconBoss", &MapProgress::iconBoss);
  t.Field("progressSlot", &MapProgress::progressSlot);
  t.Field("parentSlot", &MapProgress::parentSlot);
  t.Field("currentLevel", &MapProgress::currentLevel);
}

// The six setters in the header all end here; a slot without an image ignores them.
void MapProgressSlot::Put(const engine::SpritePtr& sprite) {
  if (image) image->sprite = sprite;
}

namespace {
// A level whose lookup gives null counts as not being a boss.
bool IsBoss(const LevelDatabase& levels, int level) {
  const LevelDataObject* record = levels.GetLevelDataObject(level);
  return record && record->fightBoss;
}
}  // namespace

MapProgress::Strip MapProgress::StripFor(const LevelDatabase& levels, int current) {
  Strip s;
  // Steps back until the level before is a boss or level 1 is reached. With bosses at 5 and 10 and
  // current 7, it moves to 6 and stops there, because 5 is a boss.
  int start = current;
  while (start >= 2 && !IsBoss(levels, start - 1)) --start;
  s.first = start < 1 ? 1 : start;
  const int count = int(levels.levelDataObjects.size());
  int end = 0;
  // The search includes the current level, so a boss being played closes its own strip. With
  // bosses at 5 and 10, current 7 and current 10 both give end 11, hence last 10 and bossIcon 10.
  for (int level = current; level <= count; ++level)
    if (IsBoss(levels, level)) {
      end = level + 1;
      break;
    }
  // If no boss was found, end is still 0 and last becomes -1, below first, so the loop in Start
  // makes no slots.
  s.last = end - 1;
  s.bossIcon = end - 1;
  return s;
}

// Position relative to the current level picks the group, and a boss gets the star form of it.
// With bosses at 5 and 10 and current 7: 6 is UnLock, 7 Current, 8 Lock and 10 StarLock.
MapProgress::Mark MapProgress::MarkFor(const LevelDatabase& levels, int level, int current) {
  const bool boss = IsBoss(levels, level);
  if (level == current) return boss ? Mark::StarCurrent : Mark::Current;
  if (level > current) return boss ? Mark::StarLock : Mark::Lock;
  return boss ? Mark::StarIcon : Mark::UnLock;
}

void MapProgress::Start() {
  GameController* game = GameController::Instance();
  if (!game || !game->levelDatabase) return;
  const LevelDatabase& levels = *game->levelDatabase;
  currentLevel = DataManager::CurrentLevel();
  // Changes only this component's copy; the saved level stays as it is.
  if (currentLevel > int(levels.levelDataObjects.size())) currentLevel = 21;
  const Strip strip = StripFor(levels, currentLevel);
  if (progressSlot && parentSlot)
    for (int level = strip.first; level <= strip.last; ++level) {
      engine::GameObject* go = engine::Instantiate(*progressSlot, parentSlot.get());
      MapProgressSlot* slot = go ? go->GetComponentInChildren<MapProgressSlot>(true) : nullptr;
      // A copy without a slot component is passed over, so the remaining levels still get theirs.
      if (!slot) continue;
      switch (MarkFor(levels, level, currentLevel)) {
        case Mark::UnLock:
          slot->SetUnLock();
          break;
        case Mark::Lock:
          slot->SetLock();
          break;
        case Mark::Current:
          slot->SetCurrent();
          break;
        case Mark::StarIcon:
          slot->SetStarIcon();
          break;
        case Mark::StarLock:
          slot->SetStarLockIcon();
          break;
        case Mark::StarCurrent:
          slot->SetStarCurrent();
          break;
      }
    }
  // With no boss ahead the index is -1, which the list clamps to the first record.
  if (iconBoss)
    if (const LevelDataObject* record = levels.GetLevelDataObject(strip.bossIcon))
      if (!record->iconBoss.empty()) iconBoss->sprite = engine::Sprites::Load(record->iconBoss);
}
