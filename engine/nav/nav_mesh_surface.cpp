/*
 * Checks a surface's settings, gathers the level's geometry, turns it into mesh data and hands
 * that to the NavWorld. The surface holds its own reference in data_, so the mesh lasts while the
 * component is disabled; enabling and disabling only put it into the world and take it out. A
 * build that fails at the settings or in the builder returns before the old mesh, the world or the
 * statistics are touched.
 */
#include "engine/nav/nav_mesh_surface.h"

#include <cmath>
#include <string>

#include "engine/content/type_registry.h"
#include "engine/core/log.h"
#include "engine/nav/internal/nav_build.h"
#include "engine/nav/internal/nav_geometry.h"
#include "engine/nav/internal/nav_world.h"

namespace engine {

namespace {

std::string Num(float v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%g", double(v));
  return buf;
}

}  // namespace

NavMeshSurface::NavMeshSurface() = default;
NavMeshSurface::~NavMeshSurface() = default;

// Runs every check before returning, so one call logs each bad field. The isfinite tests turn away
// infinity and NaN; a slope of 90 fails its half-open range and is logged as "agentSlope must be
// in [0, 90) (it is 90)".
bool NavMeshSurface::ValidateSettings() const {
  struct Check {
    const char* field;
    float value;
    bool ok;
    const char* rule;
  };
  const Check checks[] = {
      {"agentRadius", agentRadius, std::isfinite(agentRadius) && agentRadius >= 0, "0 or more"},
      {"agentHeight", agentHeight, std::isfinite(agentHeight) && agentHeight > 0, "more than 0"},
      {"agentClimb", agentClimb, std::isfinite(agentClimb) && agentClimb >= 0, "0 or more"},
      {"agentSlope", agentSlope, std::isfinite(agentSlope) && agentSlope >= 0 && agentSlope < 90,
       "in [0, 90)"},
      {"cellSize", cellSize, std::isfinite(cellSize) && cellSize >= 0.01f, "0.01 or more"},
      {"cellHeight", cellHeight, std::isfinite(cellHeight) && cellHeight >= 0.01f, "0.01 or more"},
      {"minRegionArea", minRegionArea, std::isfinite(minRegionArea) && minRegionArea >= 0,
       "0 or more"},
  };
  bool ok = true;
  for (const Check& c : checks) {
    if (c.ok) continue;
    Log::Error(ToString() + ": " + c.field + " must be " + c.rule + " (it is " + Num(c.value) +
               "); the navigation mesh was not rebuilt");
    ok = false;
  }
  return ok;
}

void NavMeshSurface::BuildNavMesh() {
  if (!ValidateSettings()) return;
  NavGeometry geometry;
  CollectNavGeometry(layerMask, geometry);
  if (geometry.skippedTriangles > 0)
    Log::Warning(ToString() + ": left out broken triangles (bad index or coordinate): " +
                 std::to_string(geometry.skippedTriangles));
  // Rejected geometry is only logged; the build goes on with what was collected.
  for (const std::string& why : geometry.rejected) Log::Error(ToString() + ": " + why);

  NavBuildSettings settings;
  settings.agentRadius = agentRadius;
  settings.agentHeight = agentHeight;
  settings.agentClimb = agentClimb;
  settings.agentSlope = agentSlope;
  settings.cellSize = cellSize;
  settings.cellHeight = cellHeight;
  settings.minRegionArea = minRegionArea;
  NavBuildOutput out = BuildNavMeshData(geometry, settings);
  if (!out.error.empty()) {
    Log::Error(ToString() + ": " + out.error + "; the navigation mesh was not rebuilt");
    return;
  }
  // Stored even when nothing walkable was found, so the numbers describe that build too.
  stats_ = out.stats;
  if (!out.data)
    Log::Warning(ToString() + ": no walkable geometry was found; there is no navigation mesh");

  NavWorld& world = NavWorld::Get();
  // The old mesh leaves the world first, also when there is no new one to take its place.
  world.RemoveData(this);
  data_ = std::move(out.data);
  if (data_ && isActiveAndEnabled()) world.SetData(data_, this);
}

// Dropping data_ as well means a later OnEnable has nothing to put back, unlike after OnDisable.
void NavMeshSurface::RemoveData() {
  NavWorld::Get().RemoveData(this);
  data_.reset();
}

void NavMeshSurface::OnEnable() {
  if (data_) NavWorld::Get().SetData(data_, this);
}

void NavMeshSurface::OnDisable() { NavWorld::Get().RemoveData(this); }

ENGINE_REGISTER_COMPONENT(NavMeshSurface) {
  t.Field("agentRadius", &NavMeshSurface::agentRadius);
  t.Field("agentHeight", &NavMeshSurface::agentHeight);
  t.Field("agentClimb", &NavMeshSurface::agentClimb);
  t.Field("agentSlope", &NavMeshSurface::agentSlope);
  t.Field("cellSize", &NavMeshSurface::cellSize);
  t.Field("cellHeight", &NavMeshSurface::cellHeight);
  t.Field("minRegionArea", &NavMeshSurface::minRegionArea);
  t.Field("layerMask", &NavMeshSurface::layerMask);
  t.Method("BuildNavMesh", &NavMeshSurface::BuildNavMesh);
  t.Method("RemoveData", &NavMeshSurface::RemoveData);
}

}  // namespace engine
