#include "game/core/spawn_level_manager.h"

#include <algorithm>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/content/type_registry.h"
#include "engine/core/log.h"
#include "engine/scene/scene_manager.h"
#include "game/audio/music_manager.h"
#include "game/core/data/data_manager.h"
#include "game/core/game_controller.h"
#include "game/player/camera_movement.h"
#include "game/player/player_controller.h"

ENGINE_REGISTER_COMPONENT(SpawnLevelManager) {
  t.Field("navMeshSurface", &SpawnLevelManager::navMeshSurface);
  t.Field("maxLevel", &SpawnLevelManager::maxLevel);
  t.Field("player", &SpawnLevelManager::player);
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
  engine::GameObject* placed = nullptr;
  if (engine::TemplatePtr map = engine::Resources::Load(MapPath(choice.level)))
    placed = engine::Instantiate(*map, map->rootPosition(), map->rootRotation());
  if (choice.level >= 1)
    fightBoss_ = controller->levelDatabase->levelDataObjects[size_t(choice.level - 1)].fightBoss;

  if (navMeshSurface) navMeshSurface->BuildNavMesh();
  PlacePlayer(placed ? placed->transform().Find("PlayerStart") : nullptr);
}

void SpawnLevelManager::PlacePlayer(engine::Transform* start) {
  player = engine::FindObjectOfType<PlayerController>();
  if (!player) return;
  engine::Transform& body = player->transform();
  if (start) body.SetPositionAndRotation(start->position(), start->rotation());
  if (auto* camera = engine::FindObjectOfType<CameraMovement>()) camera->targetFollow = &body;
}

void SpawnLevelManager::Start() {
  // The kept manager (a reload's own copy is on its way out by now).
  if (MusicManager* music = MusicManager::instance().get()) music->PlayLevelMusic(fightBoss_);
}
