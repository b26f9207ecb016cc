#pragma once
// SpawnLevelManager: the main scene's level loader. When the scene is built it picks the
// level from the saved progress, places that level's map ("Maps/Level <n>") at the map's
// own pose and rebuilds the navigation mesh over it, synchronously, so that everything the
// map brings can path from its first frame. Then it puts the scene's player on the map's
// "PlayerStart" and hands it to the camera rig. Each level start, retry or next level is a new
// load of the main scene, so this runs once per attempt.
//
// After the last level the game carries on from level 21: a saved level past the end of
// the level list is stored back as 21 (a fixed number, whatever the length of the list),
// and with fewer than 21 levels the last level is loaded again and again. A saved level
// of 0 or below (no build writes one; a hand-edited or damaged save may hold it) plays
// level 1 and is stored back as 1. Without a level list (missing, unreadable or empty)
// nothing is loaded and the saved level is left as it is: the save must not pay for a
// content fault.
//
// A map may itself hold a loader (a map that places maps); each nested load is one level
// deeper, and past kMaxMapNesting the load is refused with an error instead of recursing
// until the stack runs out.

#include <cstdint>
#include <string>

#include "engine/core/object.h"
#include "engine/nav/nav_mesh_surface.h"
#include "game/frame/singleton_component.h"

class PlayerController;

class SpawnLevelManager : public SingletonComponent<SpawnLevelManager> {
 public:
  // Where the game goes on after its last level.
  static constexpr int kLoopLevel = 21;
  // How many map loads may run inside one another.
  static constexpr int kMaxMapNesting = 4;

  // Rebuilt over the loaded map (set in the scene; usually on the loader's own object).
  engine::Ref<engine::NavMeshSurface> navMeshSurface;
  // The number of level records in the game controller's level catalogue.
  int32_t maxLevel = 0;
  // The scene's player, found at load, placed at the map's start and handed to the camera
  // rig; other parts reach the player through it.
  engine::Ref<PlayerController> player;

  // The resource path of a level's map: "Maps/Level 7".
  static std::string MapPath(int level);
  // The level that a saved CurrentLevel plays with `levelCount` level records, and the
  // value CurrentLevel is stored back as (they differ once the game has looped, or when
  // the saved value is below 1). With no level records, level is 0 (load nothing) and
  // the saved value is kept.
  struct Choice {
    int level;
    int storedCurrentLevel;
  };
  static Choice ChooseLevel(int currentLevel, int levelCount);

  void Awake() override;
  // Starts the level's music (boss music on a boss level, otherwise the background music
  // unless it already plays).
  void Start() override;

 private:
  // Puts the scene's player on `start` (if any) and makes the camera follow it.
  void PlacePlayer(engine::Transform* start);
  bool fightBoss_ = false;
};
