#pragma once
// NavMeshSurface: builds the navigation mesh at run time from the level's static solid
// geometry, with the agent size and the voxel size of its settings.
//
// What goes in: every enabled, solid (not trigger) collider with no rigid body, and every
// enabled NavMeshSource, on active objects of the loaded scenes whose layer is in
// layerMask. Colliders on objects that carry a NavMeshAgent are left out. Colliders of
// rigid bodies are left out too, kinematic ones included: those are moved by code (doors,
// lifts, possessed characters) and a hole carved where one stood at build time would
// outlive it.
//
// Building is synchronous and replaces the live mesh; every agent re-binds to the new
// one at its next query or frame. One mesh is live at a time: the last one built.

#include <cstdint>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class NavMeshData;

// What the last build produced (for tools, tests and the benchmark).
struct NavMeshBuildStats {
  int32_t inputTriangles = 0;
  int32_t polygons = 0;
  int32_t vertices = 0;
  int32_t gridWidth = 0;   // cells along x
  int32_t gridHeight = 0;  // cells along z
  Vector3 boundsMin;
  Vector3 boundsMax;
};

class NavMeshSurface final : public Component {
 public:
  NavMeshSurface();
  ~NavMeshSurface() override;

  // ---- settings (declared for content) ----
  float agentRadius = 0.5f;    // walls are kept this far from the walkable area
  float agentHeight = 2.0f;    // minimum headroom
  float agentClimb = 0.4f;     // highest step an agent walks up
  float agentSlope = 45.0f;    // steepest walkable slope, degrees, in [0, 90)
  float cellSize = 0.25f;      // horizontal voxel size; smaller is finer and slower
  float cellHeight = 0.2f;     // vertical voxel size
  float minRegionArea = 2.0f;  // walkable islands smaller than this (m²) are dropped
  int32_t layerMask = -1;      // layers whose geometry is collected

  // Builds the mesh now and makes it the live one (a disabled surface keeps it until it
  // is enabled). Bad settings log an error naming the field and keep the previous mesh; a
  // level with no walkable geometry logs a warning and leaves no mesh (agents wait).
  void BuildNavMesh();
  // Removes this surface's mesh; agents lose their binding and wait.
  void RemoveData();
  bool hasData() const { return data_ != nullptr; }
  const NavMeshBuildStats& lastBuild() const { return stats_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  bool ValidateSettings() const;

  std::shared_ptr<NavMeshData> data_;
  NavMeshBuildStats stats_;
};

}  // namespace engine
