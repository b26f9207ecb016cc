#pragma once
// Internal: small helpers over Detour shared by the navigation .cpp files (this header
// pulls in Detour, so only engine/nav/*.cpp include it).

#include <DetourCommon.h>
#include <DetourMath.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdint>

#include "engine/core/math.h"

namespace engine::nav {

// Every surface marks its polygons with area 0 and flag bit 0 ("Walkable"); a query
// filter takes the area mask as the set of flags it accepts.
inline constexpr unsigned char kWalkableArea = 0;
inline constexpr unsigned short kWalkableFlag = 1;

// Detour finds at most this many polygons on one path; longer paths come back partial.
inline constexpr int kMaxPathPolys = 256;
inline constexpr int kQueryNodes = 2048;

// How far a requested end point (destination, path end) may be from the mesh.
inline constexpr float kPointExtents[3] = {3.0f, 4.0f, 3.0f};

inline dtQueryFilter MakeFilter(int32_t areaMask) {
  dtQueryFilter f;
  f.setIncludeFlags(static_cast<unsigned short>(static_cast<uint32_t>(areaMask) & 0xffffu));
  f.setExcludeFlags(0);
  return f;
}

inline void ToDt(Vector3 v, float out[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
inline Vector3 FromDt(const float* v) { return {v[0], v[1], v[2]}; }

// The polygon nearest to `point` inside the box, by true distance to each polygon (Detour's
// own nearest-polygon search favours polygons straight below the point). 0 when none.
dtPolyRef NearestPoly(const dtNavMeshQuery& query, const dtQueryFilter& filter, Vector3 point,
                      const float halfExtents[3], Vector3& nearest, float& distance);

// A polygon path from `startRef` toward the mesh point nearest to `target` (within
// kPointExtents). Fills `polys` (up to kMaxPathPolys) and the end point on the last
// polygon; `partial` is set when the path stops short of the target's polygon. False
// when the target is too far from the mesh or the search fails.
bool FindPolyPath(dtNavMeshQuery& query, const dtQueryFilter& filter, dtPolyRef startRef,
                  const float startPos[3], Vector3 target, dtPolyRef* polys, int& count,
                  float endPos[3], bool& partial);

}  // namespace engine::nav
