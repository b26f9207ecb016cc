#pragma once
// Turns a checked level source into the level's map template ("Maps/Level <n>", the
// engine's template JSON). Everything a map holds is decided here, so a change to what
// maps carry is a change to this file, not to thirty sources.
//
// The map's root is "Level <n>" at the origin, unrotated. x runs across the phone screen
// (centred on 0), z up it: the grid's bottom row touches z = 0, its top row is the far
// end. Under the root:
//   Floor/, Walls/, Cover/   merged boxes with solid colliders and meshes (walls and
//                            cover on the "Wall" layer, the floor on "Ground", when the
//                            layer table has them)
//   PlayerStart, WinPoint, EndPoint   empty named points (the two points carry a pad)
//   Arrow                    the guide to the exit, hidden until no enemy is left
//   BossCamera               boss levels: the boss fight's camera rig, inactive
//   BossRetreat/Point 1, 2   boss levels: the boss's retreat waypoints, in order
//   Enemies/                 "Enemy <kind>": the guard of its kind, facing its first way,
//                            with "Path <mode>/Point n"; "Boss <kind>": the boss of its
//                            kind (content/Bosses)
//   Pieces/                  Key, LockDoor, Door, LaserDoor, GlassWall, TNT,
//                            SecurityCamera (StartPoint, EndPoint, Head/CircleCheck),
//                            CameraTurn (StartRotate, EndRotate: their y angles are the
//                            camera angles), "Hint <name>"
//   Tutorial                 when the level has one: TargetEnemy, HandTutorial, ...
// Markers carry a "Body" child with a stand-in mesh until their own components exist.

#include <string>

#include "tools/levelc/level_source.h"

namespace levelc {

// Layers the compiled geometry goes on, when content/Settings/Layers.json names them.
inline constexpr const char* kFloorLayer = "Ground";
inline constexpr const char* kWallLayer = "Wall";

struct CompileOptions {
  // Layer names written into the map; empty leaves that geometry on the Default layer (a
  // map naming a layer the game does not know would fail to load).
  std::string floorLayer = kFloorLayer;
  std::string wallLayer = kWallLayer;
  // Guards come from their templates (content/Enemies), which carry their own layer.
};

inline constexpr float kWallHeight = 3.0f;
inline constexpr float kCoverHeight = 1.2f;
inline constexpr float kFloorThickness = 0.5f;

// The map template of level `number` as JSON text. `level` must have passed CheckLevel.
std::string CompileLevel(const LevelSource& level, int number,
                         const CompileOptions& options = CompileOptions());

// World position (x, z) of a grid cell's centre.
struct Point2 {
  float x = 0, z = 0;
};
Point2 CellCentre(const LevelSource& level, Cell cell);

}  // namespace levelc
