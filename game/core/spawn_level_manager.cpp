#include "game/core/spawn_level_manager.h"

#include <algorithm>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/content/type_registry.h"
#include "engine/core/log.h"
#include "game/core/data/data_manager.h"
#include "game/core/game_controller.h"

ENGINE_REGISTER_COMPONENT(SpawnLevelManager) {
  t.Field("navMeshSurface", &SpawnLevelManager::navMeshSurface);
  t.Field("maxLevel", &SpawnLevelManager::maxLevel);
}

std::string SpawnLevelManager::MapPath(int level) { return "Maps/Level " + std::to_string(level); }

SpawnLevelManager::Choice SpawnLevelManager::ChooseLevel(int currentLevel, int levelCount) {
  Choice c{currentLevel, currentLevel};
  if (c.storedCurrentLevel > levelCount) c.storedCurrentLevel = kLoopLevel;
  c.level = std::min(levelCount, c.storedCurrentLevel);
  return c;
}

void SpawnLevelManager::Awake() {
  GameController* controller = GameController::Instance();
  if (!controller || !controller->levelDatabase) {
    engine::Log::Error(controller ? "SpawnLevelManager: the GameController has no levelDatabase"
                                  : "GameController == null");
    return;
  }
  maxLevel = int32_t(controller->levelDatabase->levelDataObjects.size());
  const int saved = DataManager::CurrentLevel();
  const Choice choice = ChooseLevel(saved, maxLevel);
  if (choice.storedCurrentLevel != saved) DataManager::CurrentLevel(choice.storedCurrentLevel);

  // A missing map is a content fault (one map per level record); the loader logs it.
  if (engine::TemplatePtr map = engine::Resources::Load(MapPath(choice.level)))
    engine::Instantiate(*map, map->rootPosition(), map->rootRotation());

  if (navMeshSurface) navMeshSurface->BuildNavMesh();
  // Finding the player and handing it to the camera comes with the player subsystem.
}
