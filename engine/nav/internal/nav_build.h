#pragma once
// Internal: a Recast build of one single-tile Detour mesh from a triangle soup.

#include <memory>
#include <string>

#include "engine/nav/internal/nav_geometry.h"
#include "engine/nav/nav_mesh_surface.h"

namespace engine {

class NavMeshData;

struct NavBuildSettings {
  float agentRadius = 0.5f;
  float agentHeight = 2.0f;
  float agentClimb = 0.4f;
  float agentSlope = 45.0f;
  float cellSize = 0.25f;
  float cellHeight = 0.2f;
  float minRegionArea = 2.0f;
};

struct NavBuildOutput {
  std::shared_ptr<NavMeshData> data;  // nullptr when nothing walkable came out or on error
  NavMeshBuildStats stats;
  std::string error;  // set when the build failed (not for an empty result)
};

// The largest grid (cells along x times cells along z) one build accepts.
inline constexpr int64_t kMaxNavGridCells = int64_t(4096) * 4096;

NavBuildOutput BuildNavMeshData(const NavGeometry& geometry, const NavBuildSettings& settings);

}  // namespace engine
