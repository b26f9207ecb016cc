/*
 * Turns the saved level number into a playable scene. Awake reads the level catalogue from the
 * game controller, which must exist by then, corrects the saved number through ChooseLevel, places
 * the map, rebuilds navigation and positions the player. Start only picks the music, from the boss
 * flag that Awake kept. A depth counter shared across the runtime bounds maps that hold loaders of
 * their own.
 */
#include "game/core/spawn_level_manager.h"

#include <algorithm>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/content/type_registry.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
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

namespace {

// Map loads under way in this runtime, outermost first (a map's own loader wakes while
// the map is being placed).
struct MapLoadStack {
  int depth = 0;
};

// Counts one map load for as long as the object lives, so every way out of the block lowers the
// depth again. Copying is barred because a second destructor would lower it twice.
class MapLoadScope {
 public:
  MapLoadScope() : stack_(engine::Runtime::Current().Global<MapLoadStack>()) { ++stack_.depth; }
  ~MapLoadScope() { --stack_.depth; }
  MapLoadScope(const MapLoadScope&) = delete;
  MapLoadScope& operator=(const MapLoadScope&) = delete;

 private:
  MapLoadStack& stack_;
};

}  // namespace

std::string SpawnLevelManager::MapPath(int level) { return "Maps/Level " + std::to_string(level); }

SpawnLevelManager::Choice SpawnLevelManager::ChooseLevel(int currentLevel, int levelCount) {
  Choice c{currentLevel, currentLevel};
  // Tested before the corrections below, so that an empty list leaves even a saved 0 unchanged.
  if (levelCount < 1) return Choice{0, currentLevel};
  if (c.storedCurrentLevel < 1) c.storedCurrentLevel = 1;
  // With 30 records, a saved 31 is stored as 21 and plays 21. With 10 records, a saved 11 is
  // stored as 21 while the next line plays 10, and the stored 21 gives the same result on the next
  // load.
  if (c.storedCurrentLevel > levelCount) c.storedCurrentLevel = kLoopLevel;
  c.level = std::min(levelCount, c.storedCurrentLevel);
  return c;
}

void SpawnLevelManager::Awake() {
  GameController* controller = GameController::Instance();
  if (!controller) {
    engine::Log::Error("GameController == null");
    return;
  }
  const std::string catalogue = controller->levelDatabase.path.empty()
                                    ? std::string("(none named)")
                                    : "'" + controller->levelDatabase.path + "'";
  if (!controller->levelDatabase) {
    engine::Log::Error("SpawnLevelManager: the GameController's level catalogue " + catalogue +
                       " is missing or could not be read; no level is loaded and the saved "
                       "level is left as it is");
    return;
  }
  maxLevel = int32_t(controller->levelDatabase->levelDataObjects.size());
  const int saved = DataManager::CurrentLevel();
  const Choice choice = ChooseLevel(saved, maxLevel);
  if (choice.level < 1) {
    engine::Log::Error("SpawnLevelManager: the level catalogue " + catalogue +
                       " lists no levels; no level is loaded and the saved level is left as it is");
    return;
  }
  if (saved < 1)
    engine::Log::Warning("SpawnLevelManager: the saved \"" +
                         std::string(DataManager::kCurrentLevelKey) + "\" is " +
                         std::to_string(saved) + "; level 1 is played and stored instead");
  if (choice.storedCurrentLevel != saved) DataManager::CurrentLevel(choice.storedCurrentLevel);

  const std::string path = MapPath(choice.level);
  // The depth counts loads already running: loaders that see 0 to 3 place their maps, and one that
  // sees 4 stops here.
  if (engine::Runtime::Current().Global<MapLoadStack>().depth >= kMaxMapNesting) {
    engine::Log::Error("SpawnLevelManager on '" + gameObject().name() + "': map '" + path +
                       "' is not loaded: map loads are nested " + std::to_string(kMaxMapNesting) +
                       " deep (a map holds a SpawnLevelManager that places a map)");
    return;
  }
  // A missing map is a content fault (one map per level record); the loader logs it.
  engine::GameObject* placed = nullptr;
  if (engine::TemplatePtr map = engine::Resources::Load(path)) {
    // The scope has to enclose Instantiate, because a loader inside the map reads the depth during
    // that call.
    MapLoadScope scope;
    placed = engine::Instantiate(*map, map->rootPosition(), map->rootRotation());
  }
  // Levels count from 1 and records from 0, so level 7 reads record 6. ChooseLevel has kept the
  // level within 1 to maxLevel.
  fightBoss_ = controller->levelDatabase->levelDataObjects[size_t(choice.level - 1)].fightBoss;

  if (navMeshSurface) navMeshSurface->BuildNavMesh();
  // When the map or its PlayerStart is missing, null is passed: the player keeps its pose, and the
  // camera is still told to follow it.
  PlacePlayer(placed ? placed->transform().Find("PlayerStart") : nullptr);
}

void SpawnLevelManager::PlacePlayer(engine::Transform* start) {
  player = engine::FindObjectOfType<PlayerController>();
  if (!player) return;
  engine::Transform& body = player->transform();
  if (start) body.SetPositionAndRotation(start->position(), start->rotation());
  if (auto* camera = engine::FindObjectOfType<CameraMovement>()) camera->targetFollow = &body;
}

// The flag is still false if Awake returned early, so music is requested even when no level was
// loaded.
void SpawnLevelManager::Start() {
  // The kept manager (a reload's own copy is on its way out by now).
  if (MusicManager* music = MusicManager::instance().get()) music->PlayLevelMusic(fightBoss_);
}
