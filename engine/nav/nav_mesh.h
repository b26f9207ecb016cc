#pragma once
// Queries on the navigation mesh of the current runtime: the nearest point on the mesh
// and paths between two points. The mesh is the one the last NavMeshSurface built (see
// NavMeshSurface::BuildNavMesh); with no mesh every query fails cleanly.
//
// Area masks: bit i selects area i. Every surface builds area 0 ("Walkable"), so any
// mask with bit 0 set finds the whole mesh; AllAreas is the usual choice.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class NavMeshPathStatus : int32_t {
  PathComplete = 0,  // reaches the requested end point
  PathPartial = 1,   // ends at the reachable point nearest to the requested end point
  PathInvalid = 2,   // no path
};

struct NavMeshHit {
  Vector3 position;    // the point on the mesh (the query point when nothing was found)
  Vector3 normal;      // up, for the flat polygons this engine builds
  float distance = 0;  // from the query point; infinity when nothing was found
  int32_t mask = 0;    // area mask of the polygon that was hit
  bool hit = false;
};

class NavMeshPath {
 public:
  // Start point first, end point last. Empty when the status is PathInvalid.
  std::vector<Vector3> corners;
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;

  void ClearCorners() {
    corners.clear();
    status = NavMeshPathStatus::PathInvalid;
  }
  // Sum of the corner-to-corner distances.
  float Length() const;
};

namespace NavMesh {
inline constexpr int32_t AllAreas = -1;

// The nearest point of the mesh within maxDistance of `point` (a sphere), restricted to
// the areas in areaMask. False, with hit.hit false, when there is none, when no mesh
// exists, or when maxDistance is not positive.
bool SamplePosition(Vector3 point, NavMeshHit& hit, float maxDistance, int32_t areaMask);

// A path over the mesh. Both points are first moved to the mesh (within 3 m horizontally
// and 4 m vertically). True for a complete or a partial path (see path.status); false,
// with an empty PathInvalid path, when either point is too far from the mesh or no mesh
// exists.
bool CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int32_t areaMask,
                   NavMeshPath& path);

// True while a navigation mesh is loaded.
bool HasData();

// Every polygon edge of the loaded mesh once (an edge two polygons share appears once), as
// world-space end points: for debug drawing. Empty without a mesh.
std::vector<std::pair<Vector3, Vector3>> PolygonEdges();
}  // namespace NavMesh

}  // namespace engine
