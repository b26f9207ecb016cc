/*
 * Snaps points to the navigation mesh and searches polygon paths over it. FindPolyPath first uses
 * NearestPoly to turn the target into a polygon and a point on it, then runs Detour's search from
 * the given start polygon. NearestPoly in turn lets Detour feed candidate polygons to a collector
 * that measures each one.
 */
#include "engine/nav/internal/detour_util.h"

#include <limits>

namespace engine::nav {

namespace {

// Keeps the polygon whose closest point is nearest to the centre.
class NearestCollector final : public dtPolyQuery {
 public:
  NearestCollector(const dtNavMeshQuery& query, const float* center)
      : query_(query), center_(center) {}
  // Detour may deliver the polygons in several batches, so the best one so far lives in the
  // members and carries over between calls.
  void process(const dtMeshTile* /*tile*/, dtPoly** /*polys*/, dtPolyRef* refs,
               int count) override {
    for (int i = 0; i < count; ++i) {
      float closest[3];
      if (dtStatusFailed(query_.closestPointOnPoly(refs[i], center_, closest, nullptr))) continue;
      const float d = dtVdistSqr(closest, center_);
      // The strict comparison keeps the first polygon found when two are equally near.
      if (d < bestDistSqr) {
        bestDistSqr = d;
        best = refs[i];
        dtVcopy(bestPoint, closest);
      }
    }
  }
  dtPolyRef best = 0;
  float bestPoint[3] = {0, 0, 0};
  float bestDistSqr = std::numeric_limits<float>::max();

 private:
  const dtNavMeshQuery& query_;
  const float* center_;
};

}  // namespace

dtPolyRef NearestPoly(const dtNavMeshQuery& query, const dtQueryFilter& filter, Vector3 point,
                      const float halfExtents[3], Vector3& nearest, float& distance) {
  float center[3];
  ToDt(point, center);
  NearestCollector collector(query, center);
  // On a return of 0, Detour's null reference, `nearest` and `distance` are left unwritten.
  if (dtStatusFailed(query.queryPolygons(center, halfExtents, &filter, &collector)) ||
      collector.best == 0)
    return 0;
  nearest = FromDt(collector.bestPoint);
  distance = dtMathSqrtf(collector.bestDistSqr);
  return collector.best;
}

bool FindPolyPath(dtNavMeshQuery& query, const dtQueryFilter& filter, dtPolyRef startRef,
                  const float startPos[3], Vector3 target, dtPolyRef* polys, int& count,
                  float endPos[3], bool& partial) {
  count = 0;
  partial = false;
  Vector3 endPoint;
  float dist = 0;
  const dtPolyRef endRef = NearestPoly(query, filter, target, kPointExtents, endPoint, dist);
  if (!startRef || !endRef) return false;
  ToDt(endPoint, endPos);
  const dtStatus status =
      query.findPath(startRef, endRef, startPos, endPos, &filter, polys, &count, kMaxPathPolys);
  if (dtStatusFailed(status) || count == 0) {
    count = 0;
    return false;
  }
  // A path that ends early still succeeds. Its end point is then moved from the target onto the
  // last polygon reached, so that `endPos` and `polys` agree.
  if (polys[count - 1] != endRef || dtStatusDetail(status, DT_PARTIAL_RESULT)) {
    partial = true;
    float closest[3];
    if (dtStatusSucceed(query.closestPointOnPoly(polys[count - 1], endPos, closest, nullptr)))
      dtVcopy(endPos, closest);
  }
  return true;
}

}  // namespace engine::nav
