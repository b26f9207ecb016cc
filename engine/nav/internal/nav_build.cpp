/*
 * Builds a Detour navigation mesh and its query object from a triangle soup. The triangles are
 * voxelised, filtered, shrunk by the agent's radius, split into regions, outlined and turned into
 * polygons with height detail, then packed into one tile. Each stage reads what the one before it
 * left, so their order is fixed, and intermediate data is dropped once the last stage that reads
 * it is done. Any failing stage sets an error and returns with no mesh.
 */
#include "engine/nav/internal/nav_build.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/nav/internal/detour_util.h"
#include "engine/nav/internal/nav_world.h"

namespace engine {

namespace {

// Recast objects must go back through Recast's own free functions. With these deleters a
// unique_ptr does that on every early return.
struct HeightfieldFree {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactFree {
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContoursFree {
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshFree {
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailFree {
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// Recast's own log is off (it would only say which step failed, as we do).
class QuietContext : public rcContext {
 public:
  QuietContext() : rcContext(false) {}
};

}  // namespace

NavBuildOutput BuildNavMeshData(const NavGeometry& geometry, const NavBuildSettings& s) {
  NavBuildOutput out;
  out.stats.inputTriangles = geometry.triangleCount();
  // Returns before the bounds are computed, as those need at least one vertex.
  if (geometry.triangleCount() == 0) return out;

  QuietContext ctx;
  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentSlope;
  // Recast wants agent sizes in whole cells. Height and radius round up and climb rounds down, so
  // rounding never lets an agent through a tighter gap or up a higher step than asked. The
  // defaults give 2.0 / 0.2 = 10 cells of height, 2 of climb and 0.5 / 0.25 = 2 of radius.
  cfg.walkableHeight = int(std::ceil(s.agentHeight / s.cellHeight));
  cfg.walkableClimb = int(std::floor(s.agentClimb / s.cellHeight));
  cfg.walkableRadius = int(std::ceil(s.agentRadius / s.cellSize));
  // Outline edges are split at 12 world units, which is 48 cells at a cell size of 0.25.
  cfg.maxEdgeLen = int(12.0f / s.cellSize);
  cfg.maxSimplificationError = 1.3f;
  // An area in world units becomes a count of cells: 2.0 / (0.25 * 0.25) = 32.
  cfg.minRegionArea = int(std::ceil(s.minRegionArea / (s.cellSize * s.cellSize)));
  cfg.mergeRegionArea = 400;  // cells: small regions merge into their neighbours
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = s.cellSize * 6.0f;
  cfg.detailSampleMaxError = s.cellHeight;

  rcCalcBounds(geometry.verts.data(), geometry.vertexCount(), cfg.bmin, cfg.bmax);
  out.stats.boundsMin = nav::FromDt(cfg.bmin);
  out.stats.boundsMax = nav::FromDt(cfg.bmax);
  // The grid's size in 64 bits (as Recast rounds it) before Recast's own int arithmetic
  // sees it: a huge extent at a small cell would wrap around.
  const auto cells = [&](int axis) {
    // Adding a half and truncating rounds to the nearest cell: an extent of 100 at 0.25 gives
    // 400.5, so 400 cells.
    const float n = (cfg.bmax[axis] - cfg.bmin[axis]) / cfg.cs + 0.5f;
    return n < 1e15f ? int64_t(n) : kMaxNavGridCells + 1;  // inf and NaN are too large
  };
  const int64_t width = cells(0), height = cells(2);
  // Each side is tested before the product. With both at most 2^24, the product stays within 2^48
  // and cannot overflow.
  if (width > kMaxNavGridCells || height > kMaxNavGridCells || width * height > kMaxNavGridCells) {
    char size[32];
    std::snprintf(size, sizeof size, "%g", double(s.cellSize));
    out.error = "the level is " + std::to_string(width) + " x " + std::to_string(height) +
                " cells at cellSize " + size + ", more than one build takes (4096 x 4096); " +
                "raise cellSize";
    return out;
  }
  cfg.width = int(width);
  cfg.height = int(height);
  out.stats.gridWidth = cfg.width;
  out.stats.gridHeight = cfg.height;

  std::unique_ptr<rcHeightfield, HeightfieldFree> hf(rcAllocHeightfield());
  if (!hf ||
      !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
    out.error = "out of memory for the voxel grid";
    return out;
  }
  // Every triangle starts as not walkable and the marking step raises only those within the slope
  // limit. The steep ones are still voxelised, so they block the way as solid matter.
  std::vector<unsigned char> areas(size_t(geometry.triangleCount()), RC_NULL_AREA);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, geometry.verts.data(),
                          geometry.vertexCount(), geometry.tris.data(), geometry.triangleCount(),
                          areas.data());
  if (!rcRasterizeTriangles(&ctx, geometry.verts.data(), geometry.vertexCount(),
                            geometry.tris.data(), areas.data(), geometry.triangleCount(), *hf,
                            cfg.walkableClimb)) {
    out.error = "could not voxelise the geometry";
    return out;
  }
  // This filter has to come first: it makes low obstacles walkable again, and would undo the ledge
  // filter's work if it ran after it.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

  std::unique_ptr<rcCompactHeightfield, CompactFree> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf)) {
    out.error = "out of memory for the walkable spans";
    return out;
  }
  // The compact form replaces the voxel grid from here on, so the grid's memory is released before
  // the next stages allocate theirs.
  hf.reset();
  // Pulls the walkable area back from its borders by the agent's radius, so an agent whose centre
  // stays on the mesh keeps its body clear of walls.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
    out.error = "could not keep the walkable area clear of walls";
    return out;
  }
  // Watershed regions: the best-shaped polygons, and within the time budget for a level.
  if (!rcBuildDistanceField(&ctx, *chf) ||
      !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    out.error = "could not split the walkable area into regions";
    return out;
  }
  std::unique_ptr<rcContourSet, ContoursFree> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
    out.error = "could not trace the region outlines";
    return out;
  }
  std::unique_ptr<rcPolyMesh, PolyMeshFree> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
    out.error = "could not build polygons (too many vertices for one mesh: raise cellSize)";
    return out;
  }
  std::unique_ptr<rcPolyMeshDetail, DetailFree> dmesh(rcAllocPolyMeshDetail());
  // The detail samples heights from the compact field, which is why that field lives until this
  // step is over.
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                       cfg.detailSampleMaxError, *dmesh)) {
    out.error = "could not build the height detail";
    return out;
  }
  chf.reset();
  cset.reset();
  // Heights come out high: a flat face is voxelised one cell above its own cell, and the
  // height detail is lifted one cell more. Lower both so that a floor whose top lies on a
  // cell boundary gets its mesh exactly on it (and any other at most one cell below).
  for (int i = 0; i < dmesh->nverts; ++i) dmesh->verts[i * 3 + 1] -= 2.0f * cfg.ch;

  if (pmesh->npolys == 0) return out;  // nothing walkable: an empty result, not an error
  // Detour stores vertex indices in 16 bits and keeps 0xffff as a marker, so a tile must stay
  // below that count.
  if (pmesh->nverts >= 0xffff) {
    out.error = "too many vertices for one mesh: raise cellSize";
    return out;
  }
  // Translates Recast's area code into the area and flag that the engine's filters look for. A
  // polygon with flags 0 matches no include mask, so no query would accept it.
  for (int i = 0; i < pmesh->npolys; ++i) {
    if (pmesh->areas[i] == RC_WALKABLE_AREA) {
      pmesh->areas[i] = nav::kWalkableArea;
      pmesh->flags[i] = nav::kWalkableFlag;
    } else {
      pmesh->flags[i] = 0;
    }
  }

  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  // These three are in world units, unlike the cell counts in `cfg`.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentClimb;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  // Detail vertices hold absolute heights and were lowered above, while the corners move only with
  // the origin. With cells 0.2 high and an origin at 0, a corner stored as 11 drops from 2.2 to
  // 2.0.
  params.bmin[1] -= cfg.ch;  // the polygon corners are heights over bmin
  params.bmax[1] -= cfg.ch;
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;

  unsigned char* navData = nullptr;
  int navDataSize = 0;
  if (!dtCreateNavMeshData(&params, &navData, &navDataSize)) {
    out.error = "could not pack the navigation mesh";
    return out;
  }
  dtNavMesh* mesh = dtAllocNavMesh();
  // With DT_TILE_FREE_DATA the mesh owns the buffer once init succeeds. If init fails, the buffer
  // is still ours and is freed here separately.
  if (!mesh || dtStatusFailed(mesh->init(navData, navDataSize, DT_TILE_FREE_DATA))) {
    dtFree(navData);
    dtFreeNavMesh(mesh);
    out.error = "could not load the navigation mesh";
    return out;
  }
  dtNavMeshQuery* query = dtAllocNavMeshQuery();
  // The mesh now owns the tile data, so freeing the mesh covers both. The query refers to the mesh
  // and goes first.
  if (!query || dtStatusFailed(query->init(mesh, nav::kQueryNodes))) {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
    out.error = "could not set up path queries";
    return out;
  }
  out.data = std::make_shared<NavMeshData>(mesh, query);
  // These are the lowered bounds of the finished mesh; the ones in `stats` are those of the input
  // triangles.
  out.data->boundsMin = nav::FromDt(params.bmin);
  out.data->boundsMax = nav::FromDt(params.bmax);
  out.data->polygonCount = pmesh->npolys;
  out.data->vertexCount = pmesh->nverts;
  out.stats.polygons = pmesh->npolys;
  out.stats.vertices = pmesh->nverts;
  return out;
}

}  // namespace engine
