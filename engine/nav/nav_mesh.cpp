/*
 * Answers point, path and debug-edge queries against the live mesh that NavWorld holds for the
 * current runtime. Each query fetches the mesh afresh, so nothing is cached here and a rebuilt
 * mesh is picked up by the next call. Both spatial queries reset their output before any check,
 * then build a filter from the area mask and snap the input to a polygon. Path finding goes on to
 * a polygon corridor and then to the corners through it.
 */
#include "engine/nav/nav_mesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <limits>

#include "engine/nav/internal/detour_util.h"
#include "engine/nav/internal/nav_world.h"

namespace engine {

float NavMeshPath::Length() const {
  float total = 0;
  // Starting at 1 makes an empty or single-corner path measure 0.
  for (size_t i = 1; i < corners.size(); ++i)
    total += Vector3::Distance(corners[i - 1], corners[i]);
  return total;
}

namespace NavMesh {

bool HasData() { return NavWorld::Get().data() != nullptr; }

std::vector<std::pair<Vector3, Vector3>> PolygonEdges() {
  std::vector<std::pair<Vector3, Vector3>> edges;
  NavMeshData* data = NavWorld::Get().data();
  if (!data) return edges;
  const dtNavMesh& mesh = data->mesh();
  for (int ti = 0; ti < mesh.getMaxTiles(); ++ti) {
    const dtMeshTile* tile = mesh.getTile(ti);
    // getMaxTiles counts slots, not loaded tiles; an unused slot has no header.
    if (!tile || !tile->header) continue;
    for (int pi = 0; pi < tile->header->polyCount; ++pi) {
      const dtPoly& poly = tile->polys[pi];
      if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
      for (int j = 0; j < poly.vertCount; ++j) {
        // An inner edge is kept from the polygon of the lower index only.
        const unsigned short nei = poly.neis[j];
        // A neighbour is stored as its index plus one, with 0 for a border. If polygons 2 and 5
        // share an edge, polygon 2 holds 6 and keeps it (5 < 2 fails), while polygon 5 holds 3 and
        // skips it (2 < 5).
        if (nei != 0 && !(nei & DT_EXT_LINK) && int(nei) - 1 < pi) continue;
        const float* a = &tile->verts[poly.verts[j] * 3];
        const float* b = &tile->verts[poly.verts[(j + 1) % poly.vertCount] * 3];
        edges.push_back({Vector3(a[0], a[1], a[2]), Vector3(b[0], b[1], b[2])});
      }
    }
  }
  return edges;
}

bool SamplePosition(Vector3 point, NavMeshHit& hit, float maxDistance, int32_t areaMask) {
  hit = NavMeshHit{};
  hit.position = point;
  hit.distance = std::numeric_limits<float>::infinity();
  NavMeshData* data = NavWorld::Get().data();
  // Written as a negation so that a NaN maxDistance is rejected too; one NaN or infinite
  // coordinate makes the sum non-finite.
  if (!data || !(maxDistance > 0) || !std::isfinite(maxDistance) ||
      !std::isfinite(point.x + point.y + point.z))
    return false;
  const dtQueryFilter filter = nav::MakeFilter(areaMask);
  const float ext[3] = {maxDistance, maxDistance, maxDistance};
  Vector3 nearest;
  float dist = 0;
  const dtPolyRef ref = nav::NearestPoly(data->query(), filter, point, ext, nearest, dist);
  // The extents describe a box, whose corners lie beyond maxDistance: with 2, up to about 3.46
  // away. This test trims it to a sphere.
  if (!ref || dist > maxDistance) return false;
  hit.position = nearest;
  hit.normal = Vector3::up();
  hit.distance = dist;
  hit.mask = 1 << nav::kWalkableArea;
  hit.hit = true;
  return true;
}

bool CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int32_t areaMask,
                   NavMeshPath& path) {
  path.ClearCorners();
  NavMeshData* data = NavWorld::Get().data();
  if (!data) return false;
  dtNavMeshQuery& query = data->query();
  const dtQueryFilter filter = nav::MakeFilter(areaMask);
  Vector3 start;
  float dist = 0;
  const dtPolyRef startRef =
      nav::NearestPoly(query, filter, sourcePosition, nav::kPointExtents, start, dist);
  if (!startRef) return false;
  float startPos[3], endPos[3];
  nav::ToDt(start, startPos);
  dtPolyRef polys[nav::kMaxPathPolys];
  int count = 0;
  bool partial = false;
  if (!nav::FindPolyPath(query, filter, startRef, startPos, targetPosition, polys, count, endPos,
                         partial))
    return false;
  float straight[nav::kMaxPathPolys * 3];
  int straightCount = 0;
  // Only corner positions are wanted, so the flag and polygon outputs are null. Zero corners
  // counts as failure, so success always comes with at least one corner.
  if (dtStatusFailed(query.findStraightPath(startPos, endPos, polys, count, straight, nullptr,
                                            nullptr, &straightCount, nav::kMaxPathPolys)) ||
      straightCount == 0)
    return false;
  path.corners.reserve(size_t(straightCount));
  for (int i = 0; i < straightCount; ++i) path.corners.push_back(nav::FromDt(&straight[i * 3]));
  path.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
  return true;
}

}  // namespace NavMesh

}  // namespace engine
