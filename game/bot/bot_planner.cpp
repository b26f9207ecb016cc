/*
 * Turns a level's floor into a grid of cells, prices the risk of being seen on them, and picks
 * ways and standing places by that price. The grid is the only state shared between calls, so
 * order matters: open the floor with Set, add doors and beams with Mark, stamp dangers, then ask
 * for ways. The stamps write through AddDanger, and their costs stay until ClearDanger. FindPath
 * and FindStandoff share one search, while the choosers filter candidate spots cheaply and let
 * FindPath settle which is best. NearestSafeCell and FindCover run searches of their own that walk
 * over Free cells alone.
 */
#include "game/bot/bot_planner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace bot {

namespace {
// Degrees in one radian (180 / pi): multiply to get degrees, divide to get radians.
constexpr float kDegrees = 57.29578f;
}  // namespace

float Length(Vec2 v) { return std::sqrt(v.x * v.x + v.z * v.z); }
float Distance(Vec2 a, Vec2 b) { return Length(a - b); }
Vec2 Normalized(Vec2 v) {
  const float l = Length(v);
  return l > 1e-6f ? v * (1.0f / l) : Vec2{};
}
float AngleBetween(Vec2 a, Vec2 b) {
  const float la = Length(a), lb = Length(b);
  // A direction too short to have an angle gives 0, which callers read as dead ahead.
  if (la < 1e-6f || lb < 1e-6f) return 0;
  // Rounding can push the cosine of parallel vectors just past 1, where acos returns NaN, hence
  // the clamp.
  const float c = std::clamp((a.x * b.x + a.z * b.z) / (la * lb), -1.0f, 1.0f);
  return std::acos(c) * kDegrees;
}
Vec2 Rotated(Vec2 v, float degrees) {
  const float r = degrees / kDegrees, c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.z * s, v.x * s + v.z * c};
}

// Clips the segment, as a parameter from 0 at `a` to 1 at `b`, against the x and z extents of each
// box; whatever remains lies inside it. From (0, 0) to (10, 0) past a box with x 4 to 6 and z -1
// to 1, x leaves 0.4 to 0.6 and z cuts nothing, so sight is blocked.
bool LineOfSight(Vec2 a, Vec2 b, const std::vector<Box2>& opaque) {
  const Vec2 d = b - a;
  for (const Box2& box : opaque) {
    // Slab test of the segment against the box.
    float t0 = 0, t1 = 1;
    bool miss = false;
    for (int axis = 0; axis < 2 && !miss; ++axis) {
      const float o = axis == 0 ? a.x : a.z, dir = axis == 0 ? d.x : d.z;
      const float lo = axis == 0 ? box.min.x : box.min.z, hi = axis == 0 ? box.max.x : box.max.z;
      // The segment runs along this axis's slab, so dividing by `dir` would blow up. It either
      // starts between the two sides and stays there, or misses the box.
      if (std::fabs(dir) < 1e-9f) {
        if (o < lo || o > hi) miss = true;
        continue;
      }
      float ta = (lo - o) / dir, tb = (hi - o) / dir;
      if (ta > tb) std::swap(ta, tb);
      t0 = std::max(t0, ta);
      t1 = std::min(t1, tb);
      // Strictly greater, so an interval shrunk to a single point, a graze of an edge or corner,
      // still counts as a hit.
      if (t0 > t1) miss = true;
    }
    if (!miss) return false;
  }
  return true;
}

// Partial cells round up, so a floor 10.2 wide with cells of 0.5 gets 21 columns. Every cell
// starts Blocked, and since Mark passes over Blocked cells, the walkable ones have to be opened
// with Set first.
Grid::Grid(Vec2 min, Vec2 max, float cellSize) : min_(min), cell_(cellSize) {
  w_ = std::max(1, int(std::ceil((max.x - min.x) / cellSize)));
  h_ = std::max(1, int(std::ceil((max.z - min.z) / cellSize)));
  const size_t n = size_t(w_) * size_t(h_);
  cells_.assign(n, Blocked);
  tags_.assign(n, -1);
  danger_.assign(n, 0);
  dangerBy_.assign(n, kNoOne);
}

// A point off the grid lands in the nearest border cell, so callers that care must check the
// distance themselves. The inner max keeps the clamp's bounds in order on a default grid of width
// 0.
void Grid::CellOf(Vec2 p, int& cx, int& cz) const {
  cx = std::clamp(int(std::floor((p.x - min_.x) / cell_)), 0, std::max(0, w_ - 1));
  cz = std::clamp(int(std::floor((p.z - min_.z) / cell_)), 0, std::max(0, h_ - 1));
}

Vec2 Grid::Centre(int cx, int cz) const {
  return {min_.x + (float(cx) + 0.5f) * cell_, min_.z + (float(cz) + 0.5f) * cell_};
}

// Blocked cells are left alone, so a door or beam box that overlaps a wall opens no way through
// it. Where two marks overlap, the later one wins, both the cell kind and the tag.
void Grid::Mark(const Box2& box, float grow, Cell c, int tag) {
  for (int cz = 0; cz < h_; ++cz)
    for (int cx = 0; cx < w_; ++cx) {
      const Vec2 p = Centre(cx, cz);
      if (p.x >= box.min.x - grow && p.x <= box.max.x + grow && p.z >= box.min.z - grow &&
          p.z <= box.max.z + grow && At(cx, cz) != Blocked) {
        Set(cx, cz, c);
        tags_[size_t(Index(cx, cz))] = tag;
      }
    }
}

// Needed before stamping a new situation, because AddDanger can raise a cell's cost but not lower
// it.
void Grid::ClearDanger() {
  std::fill(danger_.begin(), danger_.end(), 0.0f);
  std::fill(dangerBy_.begin(), dangerBy_.end(), kNoOne);
}

// A cell holds one cost, the highest stamped, and the one who caused it; costs do not add up.
// Stamping 300 and then 150 leaves 300, and on a tie the first to stamp keeps the cell.
void Grid::AddDanger(int cx, int cz, float cost, int by) {
  const size_t i = size_t(Index(cx, cz));
  if (cost > danger_[i]) {
    danger_[i] = cost;
    dangerBy_[i] = by;
  }
}

namespace {

// Calls f(cx, cz, centre) for every cell within `radius` of `at` that is not blocked.
template <class F>
void ForCellsNear(const Grid& grid, Vec2 at, float radius, F f) {
  int x0, z0, x1, z1;
  // The two corners give a square of cells clamped to the grid; the distance test on each centre
  // then trims it to the circle. That test also drops the border cells a circle lying off the grid
  // is clamped to.
  grid.CellOf(at - Vec2{radius, radius}, x0, z0);
  grid.CellOf(at + Vec2{radius, radius}, x1, z1);
  for (int cz = z0; cz <= z1; ++cz)
    for (int cx = x0; cx <= x1; ++cx) {
      if (grid.At(cx, cz) == Grid::Blocked) continue;
      const Vec2 c = grid.Centre(cx, cz);
      if (Distance(c, at) <= radius) f(cx, cz, c);
    }
}

// The boxes that can cut sight within `radius` of `at`.
std::vector<Box2> BoxesNear(const std::vector<Box2>& boxes, Vec2 at, float radius) {
  // Compares against the square around the circle, so it may keep a box the circle misses but does
  // not drop one it touches. It is here to shorten the list that LineOfSight walks for each cell.
  std::vector<Box2> near;
  for (const Box2& b : boxes)
    if (b.max.x >= at.x - radius && b.min.x <= at.x + radius && b.max.z >= at.z - radius &&
        b.min.z <= at.z + radius)
      near.push_back(b);
  return near;
}

}  // namespace

// Prices each cell near the guard by its distance and its angle from the facings. With the default
// sight and margins the cone is 15 + 12 = 27 degrees wide to either side: a cell 20 degrees off
// costs kSeenCost at distance 5.5, kFarCost at 8, and kNearCost at 11.5, which is past the range
// of 11 but inside the reach of 12.
void StampSight(Grid& grid, const Sight& s, const std::vector<Box2>& opaque, float margin,
                float marginDegrees) {
  const float reach = s.range + margin + 1.0f;
  const std::vector<Box2> boxes = BoxesNear(opaque, s.eye, reach);
  const float touch = s.touch + 0.3f;
  ForCellsNear(grid, s.eye, reach, [&](int cx, int cz, Vec2 c) {
    const Vec2 d = c - s.eye;
    const float dist = Length(d);
    // Touch is settled before any angle or sight test, so walls do not shield a cell this close.
    if (dist < touch) {
      grid.AddDanger(cx, cz, kSeenCost, s.id);
      return;
    }
    const float now = AngleBetween(s.forward, d);
    // With no coming facings this stays at 180, and `now` alone decides the edge band below.
    float soon = 180;
    for (Vec2 f : s.soon) soon = std::min(soon, AngleBetween(f, d));
    const float cone = s.halfAngle + marginDegrees;
    const bool inRange = dist < s.range + margin;
    float cost = 0;
    // The order of the tests matters: the cone held now is judged first, so a coming facing sets
    // the cost only where the present one does not reach.
    if (inRange && now < cone)
      cost = dist < s.nearRange + margin ? kSeenCost : kFarCost;
    else if (inRange && soon < cone)
      cost = kSoonCost;
    else if (std::min(now, soon) < cone + 15)
      cost = kNearCost;
    // The wall test is the dear one, so it runs last and only for cells that would cost something.
    if (cost > 0 && LineOfSight(s.eye, c, boxes)) grid.AddDanger(cx, cz, cost, s.id);
  });
}

// Walls do not cut this circle: cells behind one are priced too.
void StampReach(Grid& grid, int id, Vec2 at, float reach) {
  ForCellsNear(grid, at, reach + 1.0f,
               [&](int cx, int cz, Vec2) { grid.AddDanger(cx, cz, kSeenCost, id); });
}

// Cameras are stored as negative numbers so they cannot be mistaken for guards: camera 0 becomes
// -1 and camera 2 becomes -3. Ids must stay below 999, which would come out as kNoOne.
void StampWatch(Grid& grid, const Watch& w, float margin) {
  ForCellsNear(grid, w.centre, w.radius + margin,
               [&](int cx, int cz, Vec2) { grid.AddDanger(cx, cz, kSeenCost, -1 - w.id); });
}

namespace {

// The one rule for which cells a request may enter, shared by the start cell, the search and
// ReachableFrom, so that they agree on doors and beams.
bool Passable(const Grid& g, int cx, int cz, const PathRequest& r) {
  switch (g.At(cx, cz)) {
    case Grid::Free:
      return true;
    case Grid::Door:
      return r.doorsOpen;
    case Grid::Laser:
      return r.lasersOk;
    case Grid::Blocked:
      return false;
  }
  return false;
}

// Charged once on entering a cell, whatever the length of the step. It is never negative, as
// danger starts at 0 and is only raised, and the searches rely on that.
float StepCost(const Grid& g, int cx, int cz) {
  float c = g.Danger(cx, cz);
  if (g.At(cx, cz) == Grid::Laser) c += kLaserCost;
  return c;
}

}  // namespace

namespace {

// The cell a way starts from: the one under `from`, or, pushed off the grid's floor
// (against a wall, by a guard), the nearest walkable cell within a unit.
void StartCell(const Grid& g, const PathRequest& r, int& sx, int& sz) {
  // Looks at most two cells away in each direction. If none of those can be walked either, the
  // start stays where it was.
  g.CellOf(r.from, sx, sz);
  if (Passable(g, sx, sz, r)) return;
  float nearest = std::numeric_limits<float>::infinity();
  int bx = sx, bz = sz;
  for (int dz = -2; dz <= 2; ++dz)
    for (int dx = -2; dx <= 2; ++dx) {
      const int nx = sx + dx, nz = sz + dz;
      if (!g.Inside(nx, nz) || !Passable(g, nx, nz, r)) continue;
      const float d = Distance(g.Centre(nx, nz), r.from);
      if (d < nearest) {
        nearest = d;
        bx = nx;
        bz = nz;
      }
    }
  sx = bx;
  sz = bz;
}

// The cheapest way from the request's start to the first cell `done` accepts, searched
// best first by cost plus `estimate` (zero for a plain cheapest-first search). Fills
// `best` and `from` and returns the cell reached, or -1.
template <class Done, class Estimate>
int Search(const Grid& g, const PathRequest& r, Done done, Estimate estimate,
           std::vector<float>& best, std::vector<int>& from) {
  // A cell is accepted when it leaves the queue, not when it is first touched, since a cheaper way
  // to it may still turn up in between. The result is the cheapest as long as `estimate` does not
  // exceed what is left to pay.
  int sx, sz;
  StartCell(g, r, sx, sz);
  const size_t n = size_t(g.width()) * size_t(g.height());
  best.assign(n, std::numeric_limits<float>::infinity());
  from.assign(n, -1);
  using Entry = std::pair<float, int>;  // estimate, cell
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
  const int start = g.Index(sx, sz);
  // The start is free: its own danger is not charged, because standing there is not a choice.
  best[size_t(start)] = 0;
  open.push({estimate(g.Centre(sx, sz)), start});
  while (!open.empty()) {
    const auto [guess, at] = open.top();
    open.pop();
    const int cx = at % g.width(), cz = at / g.width();
    const float here = best[size_t(at)];
    // The queue cannot lower an entry, so an improved cell is pushed again and its old entry stays
    // behind. Taking the estimate off gives the cost at the time of the push; if that is above the
    // best known now, the entry is outdated. The slack absorbs float rounding.
    if (guess - estimate(g.Centre(cx, cz)) > here + 1e-3f) continue;  // stale
    if (done(cx, cz)) return at;
    for (int dz = -1; dz <= 1; ++dz)
      for (int dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dz == 0) continue;
        const int nx = cx + dx, nz = cz + dz;
        if (!g.Inside(nx, nz) || !Passable(g, nx, nz, r)) continue;
        // No corner cutting: a diagonal step needs both of its sides open.
        if (dx != 0 && dz != 0 && (!Passable(g, cx + dx, cz, r) || !Passable(g, cx, cz + dz, r)))
          continue;
        const float step = (dx != 0 && dz != 0 ? 1.41421356f : 1.0f) * g.cellSize();
        const float cost = here + step + StepCost(g, nx, nz);
        const int ni = g.Index(nx, nz);
        // Gains as small as rounding noise are ignored, so equal ways do not keep requeueing each
        // other.
        if (cost + 1e-4f < best[size_t(ni)]) {
          best[size_t(ni)] = cost;
          from[size_t(ni)] = at;
          open.push({cost + estimate(g.Centre(nx, nz)), ni});
        }
      }
  }
  return -1;
}

// The way that ends at `reached`, walked back through `from`, with what it crosses.
Path WayTo(const Grid& g, int reached, const std::vector<float>& best,
           const std::vector<int>& from) {
  Path out;
  // A failed search hands in -1, and the default Path already says not found.
  if (reached < 0) return out;
  std::vector<int> cells;
  // The start's `from` is -1, which ends the walk. The cells come out goal first and are then
  // reversed.
  for (int c = reached; c >= 0; c = from[size_t(c)]) cells.push_back(c);
  std::reverse(cells.begin(), cells.end());
  out.found = true;
  out.cost = best[size_t(reached)];
  for (size_t i = 0; i < cells.size(); ++i) {
    const int cx = cells[i] % g.width(), cz = cells[i] / g.width();
    out.points.push_back(g.Centre(cx, cz));
    if (i > 0) out.length += Distance(out.points[i - 1], out.points[i]);
    if (g.At(cx, cz) == Grid::Laser) out.crossesLaser = true;
    const float danger = g.Danger(cx, cz);
    // A coming cone at kSoonCost passes this test too, so firstSeenBy can name a guard that is
    // only about to turn this way.
    if (danger >= kFarCost && out.firstSeenAt < 0) {
      out.firstSeenBy = g.DangerBy(cx, cz);
      out.firstSeenAt = int(i);
    }
    // Only costs from kFarCost up to just below kSoonCost count as a dash, one cell size per cell:
    // three such cells of 0.5 make 1.5. A coming cone at 300 is neither dash nor seen, so Unseen()
    // still holds across it.
    if (danger >= kFarCost && danger < kSoonCost) out.dashLength += g.cellSize();
    if (danger >= kSeenCost) ++out.seenCells;
  }
  return out;
}

}  // namespace

Path FindPath(const Grid& g, const PathRequest& r) {
  if (g.width() == 0) return Path{};
  int gx, gz;
  g.CellOf(r.to, gx, gz);
  float within = r.arriveWithin;
  // A goal in a wall or behind a shut door could not be entered, so any cell within two and a half
  // cells of it will do: 1.25 units with cells of 0.5.
  if (!Passable(g, gx, gz, r)) within = std::max(within, g.cellSize() * 2.5f);
  const Vec2 goal = r.to;
  std::vector<float> best;
  std::vector<int> from;
  const int reached = Search(
      g, r,
      [&](int cx, int cz) {
        // The goal's own cell is accepted outright, as its centre may lie further from the goal
        // point than `within`.
        return (cx == gx && cz == gz) || (within > 0 && Distance(g.Centre(cx, cz), goal) <= within);
      },
      [&](Vec2 c) { return Distance(c, goal); }, best, from);
  return WayTo(g, reached, best, from);
}

// Tries five points on the circle round the guard and runs a full search for each that passes the
// cheap tests. For a guard at (5, 5) facing (0, 1) with reach 2, the point straight behind is (5,
// 3) and the one at 80 degrees is about (6.97, 4.65).
std::optional<Approach> ChooseApproach(const Grid& grid, const Sight& guard, Vec2 guardPos,
                                       Vec2 from, float reach, const PathRequest& base,
                                       const ApproachRules& rules) {
  std::optional<Approach> chosen;
  float chosenScore = std::numeric_limits<float>::infinity();
  const Vec2 back = Normalized(guard.forward) * -1.0f;
  for (float a : {0.0f, 40.0f, -40.0f, 80.0f, -80.0f}) {
    const Vec2 p = guardPos + Rotated(back, a) * reach;
    int cx, cz;
    grid.CellOf(p, cx, cz);
    if (grid.At(cx, cz) != Grid::Free || grid.Danger(cx, cz) >= kSoonCost) continue;
    if (rules.opaque && !LineOfSight(p, guardPos, *rules.opaque)) continue;
    bool rivalNearer = false;
    // A rival up to 0.3 further away than the guard still counts as nearer, so a near tie does not
    // decide who gets hit.
    for (Vec2 r : rules.rivals)
      if (Distance(p, r) <= Distance(p, guardPos) + 0.3f) rivalNearer = true;
    if (rivalNearer) continue;
    PathRequest r = base;
    r.from = from;
    r.to = p;
    Path path = FindPath(grid, r);
    // Unseen() looks at the whole way including the starting cell, so there is no approach while
    // the start itself lies in a near or far cone.
    if (!path.Unseen()) continue;
    // Further round to the guard's front is where it looks first when it turns.
    const float score = path.cost + std::fabs(a) * 0.1f;
    // The angle adds a tenth of a unit per degree, so a point at 80 degrees must have a way more
    // than 8 cheaper to beat one straight behind. On a tie the earlier angle, nearer the back,
    // stays.
    if (score < chosenScore) {
      chosenScore = score;
      chosen = Approach{p, std::fabs(a), std::move(path)};
    }
  }
  return chosen;
}

// With a look radius of 10 and a margin of 1 the answer is 11 when no ally is in range, 5 with an
// ally at 6, and 0 with one at 0.5. Allies beyond the look radius do not hold the boss and are
// skipped.
float BossReachRadius(Vec2 boss, float lookRadius, const std::vector<Vec2>& allies, float margin) {
  float radius = lookRadius + margin;
  for (Vec2 a : allies) {
    const float d = Distance(a, boss);
    if (d <= lookRadius) radius = std::min(radius, d - margin);
  }
  return std::max(0.0f, radius);
}

// Adds nothing to the radius, unlike StampReach, so any margin must already be in it.
void StampBoss(Grid& grid, int id, Vec2 boss, float radius) {
  ForCellsNear(grid, boss, radius,
               [&](int cx, int cz, Vec2) { grid.AddDanger(cx, cz, kSeenCost, id); });
}

// Turns Free cells near a beam into Blocked; beams and doors keep their kind. ClearDanger and Mark
// do not undo this, only Set does.
void BlockNearLasers(Grid& grid, Vec2 around, float radius, float margin) {
  // Enough rings to cover the limit tested below, which is half a cell more than `margin` because
  // distances run between centres. With margin 0.6 and cells of 0.5 that is two rings and a limit
  // of 0.85: a diagonal neighbour at 0.71 counts, a cell two away at 1.0 does not.
  const int steps = int(std::ceil(margin / grid.cellSize()));
  std::vector<std::pair<int, int>> near;
  ForCellsNear(grid, around, radius, [&](int cx, int cz, Vec2 c) {
    if (grid.At(cx, cz) != Grid::Free) return;
    for (int dz = -steps; dz <= steps; ++dz)
      for (int dx = -steps; dx <= steps; ++dx) {
        const int nx = cx + dx, nz = cz + dz;
        if (grid.Inside(nx, nz) && grid.At(nx, nz) == Grid::Laser &&
            Distance(grid.Centre(nx, nz), c) <= margin + grid.cellSize() / 2) {
          near.emplace_back(cx, cz);
          return;
        }
      }
  });
  for (auto [cx, cz] : near) grid.Set(cx, cz, Grid::Blocked);
}

Path FindStandoff(const Grid& g, const PathRequest& r, Vec2 centre, float keepOut, float within) {
  if (g.width() == 0) return Path{};
  std::vector<float> best;
  std::vector<int> from;
  // There is no single goal to aim at, so the estimate is zero and the search spreads by cost
  // alone. Only the final cell has to be free of danger; the way there may cross some and pays for
  // it. A start that already fits gives a way of one point.
  const int reached = Search(
      g, r,
      [&](int cx, int cz) {
        const float d = Distance(g.Centre(cx, cz), centre);
        return d >= keepOut && d <= within && g.At(cx, cz) == Grid::Free &&
               g.Danger(cx, cz) < kNearCost;
      },
      [](Vec2) { return 0.0f; }, best, from);
  return WayTo(g, reached, best, from);
}

// Flood fill from each floor cell not yet numbered, in row order. The numbers hold only for the
// grid as it is now: a beam set or cleared later calls for a new run.
std::vector<int> Sections(const Grid& grid) {
  std::vector<int> section(size_t(grid.width()) * size_t(grid.height()), -1);
  auto floor = [&](int cx, int cz) {
    return grid.Inside(cx, cz) && grid.At(cx, cz) != Grid::Blocked &&
           grid.At(cx, cz) != Grid::Laser;
  };
  int next = 0;
  std::vector<int> stack;
  for (int cz = 0; cz < grid.height(); ++cz)
    for (int cx = 0; cx < grid.width(); ++cx) {
      if (!floor(cx, cz) || section[size_t(grid.Index(cx, cz))] >= 0) continue;
      stack.assign(1, grid.Index(cx, cz));
      // Cells are numbered when pushed, not when popped, so each enters the stack once.
      section[size_t(stack.back())] = next;
      while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        const int x = at % grid.width(), z = at / grid.width();
        // Four neighbours only: a diagonal step could slip between two beam cells that touch at a
        // corner and join sections the beam divides.
        for (const auto& [dx, dz] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          if (!floor(x + dx, z + dz)) continue;
          const size_t i = size_t(grid.Index(x + dx, z + dz));
          if (section[i] >= 0) continue;
          section[i] = next;
          stack.push_back(int(i));
        }
      }
      ++next;
    }
  return section;
}

// `sections` must come from Sections on a grid of the same size, since it is indexed by this
// grid's cells.
int SectionAt(const Grid& grid, const std::vector<int>& sections, Vec2 p) {
  int cx, cz;
  grid.CellOf(p, cx, cz);
  int best = -1;
  float nearest = std::numeric_limits<float>::infinity();
  for (int dz = -1; dz <= 1; ++dz)
    for (int dx = -1; dx <= 1; ++dx) {
      const int x = cx + dx, z = cz + dz;
      if (!grid.Inside(x, z) || sections[size_t(grid.Index(x, z))] < 0) continue;
      const float d = Distance(grid.Centre(x, z), p);
      if (d < nearest) {
        nearest = d;
        best = sections[size_t(grid.Index(x, z))];
      }
    }
  return best;
}

std::optional<Vec2> NearestSafeCell(const Grid& grid, Vec2 from, float maxLength) {
  // Nearest by the length of the way over the floor (through the danger: it is the way out).
  if (grid.width() == 0) return std::nullopt;
  int sx, sz;
  // The start is not shifted to a walkable cell as in FindPath; the search leaves from wherever
  // `from` stands, as only the cells stepped into have to be Free.
  grid.CellOf(from, sx, sz);
  std::vector<float> best(size_t(grid.width()) * size_t(grid.height()),
                          std::numeric_limits<float>::infinity());
  using Entry = std::pair<float, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
  best[size_t(grid.Index(sx, sz))] = 0;
  open.push({0.0f, grid.Index(sx, sz)});
  while (!open.empty()) {
    const auto [length, at] = open.top();
    open.pop();
    if (length > best[size_t(at)] + 1e-4f) continue;
    const int cx = at % grid.width(), cz = at / grid.width();
    // Cells leave the queue in order of length, so the first safe one is the nearest. If the start
    // is already safe, its own centre comes back.
    if (grid.At(cx, cz) == Grid::Free && grid.Danger(cx, cz) <= 0) return grid.Centre(cx, cz);
    for (int dz = -1; dz <= 1; ++dz)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = cx + dx, nz = cz + dz;
        if ((dx == 0 && dz == 0) || !grid.Inside(nx, nz) || grid.At(nx, nz) != Grid::Free) continue;
        if (dx != 0 && dz != 0 &&
            (grid.At(cx + dx, cz) != Grid::Free || grid.At(cx, cz + dz) != Grid::Free))
          continue;
        const float next = length + (dx != 0 && dz != 0 ? 1.41421356f : 1.0f) * grid.cellSize();
        const size_t i = size_t(grid.Index(nx, nz));
        // Steps beyond `maxLength` are not queued, which also bounds the work when no safe cell is
        // near.
        if (next > maxLength || next + 1e-4f >= best[i]) continue;
        best[i] = next;
        open.push({next, int(i)});
      }
  }
  return std::nullopt;
}

std::vector<bool> ReachableFrom(const Grid& grid, const PathRequest& base, float below,
                                int ignoring) {
  std::vector<bool> seen(size_t(grid.width()) * size_t(grid.height()), false);
  if (grid.width() == 0) return seen;
  // The walk starts where FindPath starts it: the nearest walkable cell within a unit.
  PathRequest here = base;
  // A request from the start to itself makes FindPath pick the start cell, and the first point of
  // its way is that cell.
  here.to = base.from;
  const Path start = FindPath(grid, here);
  if (!start.found) return seen;
  int sx, sz;
  grid.CellOf(start.points.front(), sx, sz);
  std::vector<int> open = {grid.Index(sx, sz)};
  // The start is counted whatever its danger; the limit applies to the cells entered after it.
  seen[size_t(open.front())] = true;
  while (!open.empty()) {
    const int at = open.back();
    open.pop_back();
    const int cx = at % grid.width(), cz = at / grid.width();
    for (int dz = -1; dz <= 1; ++dz)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = cx + dx, nz = cz + dz;
        if (!grid.Inside(nx, nz) || !Passable(grid, nx, nz, base)) continue;
        // With the default `below` of infinity no danger reaches the limit, so only Passable
        // decides.
        if (grid.Danger(nx, nz) >= below &&
            (ignoring == kNoOne || grid.DangerBy(nx, nz) != ignoring))
          continue;
        const int ni = grid.Index(nx, nz);
        if (seen[size_t(ni)]) continue;
        seen[size_t(ni)] = true;
        open.push_back(ni);
      }
  }
  return seen;
}

bool Reaches(const Grid& grid, const std::vector<bool>& reachable, Vec2 p, float within) {
  bool found = false;
  // A map made for a grid of another size would be indexed wrongly, so it counts as reaching
  // nothing.
  if (reachable.size() != size_t(grid.width()) * size_t(grid.height())) return false;
  ForCellsNear(grid, p, within, [&](int cx, int cz, Vec2) {
    if (reachable[size_t(grid.Index(cx, cz))]) found = true;
  });
  return found;
}

// Works in three passes: collect the cells that could fire at the target, sort them by a cheap
// guess, and run real searches for the first few.
std::optional<Approach> ChooseShotSpot(const Grid& grid, Vec2 target, Vec2 from, float reach,
                                       const PathRequest& base, const ShotRules& rules) {
  // The walls the shot must clear, grown by its girth; one the guard itself stands in
  // (grown) would hide it from everywhere and is taken as it is.
  std::vector<Box2> walls;
  if (rules.opaque)
    for (Box2 b : BoxesNear(*rules.opaque, target, reach + 1)) {
      const Box2 grown = {b.min - Vec2{rules.clearance, rules.clearance},
                          b.max + Vec2{rules.clearance, rules.clearance}};
      const bool holdsTarget = target.x >= grown.min.x && target.x <= grown.max.x &&
                               target.z >= grown.min.z && target.z <= grown.max.z;
      walls.push_back(holdsTarget ? b : grown);
    }
  // The danger of a cell as this shot counts it.
  const auto DangerOf = [&](int cx, int cz) {
    return grid.DangerBy(cx, cz) == rules.ignoreDangerOf && rules.ignoreDangerOf != kNoOne
               ? 0.0f
               : grid.Danger(cx, cz);
  };
  struct Spot {
    float guess;
    Vec2 at;
    float danger;
  };
  std::vector<Spot> spots;
  PathRequest walk = base;
  walk.from = from;
  // Only spots a way out of the near cones leads to.
  const std::vector<bool> reachable = ReachableFrom(grid, walk, kSeenCost, rules.ignoreDangerOf);
  ForCellsNear(grid, target, reach, [&](int cx, int cz, Vec2 c) {
    // The cheap tests come first and the wall test last, as this runs for every open cell within
    // reach.
    if (grid.At(cx, cz) != Grid::Free || !reachable[size_t(grid.Index(cx, cz))]) return;
    const float danger = DangerOf(cx, cz);
    if (danger > rules.maxDanger) return;
    // Angles are measured at the target, so with shunDegrees at 20 each failed spot closes a wedge
    // of 40 degrees around its line, at any distance.
    for (Vec2 shun : rules.shunned)
      if (AngleBetween(c - target, shun - target) < rules.shunDegrees) return;
    const float toTarget = Distance(c, target);
    for (Vec2 r : rules.rivals)
      if (Distance(c, r) <= toTarget + 0.3f) return;
    if (!LineOfSight(c, target, walls)) return;
    // The straight distance stands in for the way's length here, so that no search is needed just
    // to rank the spots.
    spots.push_back({Distance(c, from) + danger, c, danger});  // out of the cones first
  });
  std::sort(spots.begin(), spots.end(),
            [](const Spot& a, const Spot& b) { return a.guess < b.guess; });
  // The ways to the likeliest few decide.
  constexpr size_t kTried = 6;
  std::optional<Approach> chosen;
  float chosenScore = std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < spots.size() && i < kTried; ++i) {
    PathRequest r = base;
    r.from = from;
    r.to = spots[i].at;
    Path path = FindPath(grid, r);
    if (!path.found) continue;
    // Out of the near cones all the way, but for the cell it starts on (there is no
    // stepping out of where it stands).
    bool seen = false;
    // Checked cell by cell rather than through seenCells, which would count the starting cell and
    // the ignored guard's danger as well.
    for (size_t k = 1; k < path.points.size() && !seen; ++k) {
      int cx, cz;
      grid.CellOf(path.points[k], cx, cz);
      seen = DangerOf(cx, cz) >= kSeenCost;
    }
    if (seen) continue;
    // The way has already paid the spot's danger once on entering it, so a spot in a far cone at
    // 150 weighs 450 in all.
    const float score = path.cost + spots[i].danger * 2;
    if (score < chosenScore) {
      chosenScore = score;
      chosen = Approach{spots[i].at, 0, std::move(path)};
    }
  }
  return chosen;
}

// Any named weapon but MeleeAttack gets 4 on top of its range, so at range 3 it scores 7 against 3
// for melee or an empty name.
float WeaponScore(const std::string& weapon, float range) {
  const bool ranged = weapon != "MeleeAttack" && !weapon.empty();
  return range + (ranged ? 4.0f : 0.0f);
}

}  // namespace bot

namespace bot {

std::optional<Path> FindCover(const Grid& g, const std::vector<Vec2>& eyes,
                              const std::vector<Box2>& opaque, const PathRequest& r,
                              float maxLength) {
  // With no eyes there is nothing to hide from, and the answer is none rather than the present
  // cell.
  if (g.width() == 0 || eyes.empty()) return std::nullopt;
  const float half = g.cellSize() * 0.5f;
  // Tests the cell's centre and four points half a cell out against each eye; one clear line to
  // any of them rules the cell out.
  auto hidden = [&](Vec2 c) {
    for (Vec2 eye : eyes)
      for (Vec2 d : {Vec2{0, 0}, Vec2{half, 0}, Vec2{-half, 0}, Vec2{0, half}, Vec2{0, -half}})
        if (LineOfSight(eye, c + d, opaque)) return false;
    return true;
  };
  int sx, sz;
  g.CellOf(r.from, sx, sz);
  const size_t n = size_t(g.width()) * size_t(g.height());
  std::vector<float> best(n, std::numeric_limits<float>::infinity());
  // Kept apart from `best`, which mixes in danger: two straight steps of 0.5 through danger 40
  // cost 81 but are 1 unit long, and `maxLength` limits the latter.
  std::vector<float> length(n, 0);
  using Entry = std::pair<float, int>;  // cost, cell
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
  const int start = g.Index(sx, sz);
  best[size_t(start)] = 0;
  open.push({0, start});
  while (!open.empty()) {
    const auto [cost, at] = open.top();
    open.pop();
    if (cost > best[size_t(at)] + 1e-3f) continue;  // stale
    const int cx = at % g.width(), cz = at / g.width();
    // The danger test comes first because `hidden` may need five sight lines per eye. The start is
    // tested too, so cover can be where it already stands.
    if (g.Danger(cx, cz) < kFarCost && hidden(g.Centre(cx, cz))) {
      PathRequest to = r;
      to.to = g.Centre(cx, cz);
      // An arrival distance left in the request could end the way in a neighbouring cell that is
      // in plain view.
      to.arriveWithin = 0;
      Path path = FindPath(g, to);
      // If FindPath finds no way to this cell, the search goes on to the next cheapest one.
      if (path.found) return path;
    }
    for (int dz = -1; dz <= 1; ++dz)
      for (int dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dz == 0) continue;
        const int nx = cx + dx, nz = cz + dz;
        if (!g.Inside(nx, nz) || g.At(nx, nz) != Grid::Free) continue;
        if (dx != 0 && dz != 0 &&
            (g.At(cx + dx, cz) != Grid::Free || g.At(cx, cz + dz) != Grid::Free))
          continue;
        const float step = (dx != 0 && dz != 0 ? 1.41421356f : 1.0f) * g.cellSize();
        const int ni = g.Index(nx, nz);
        const float walked = length[size_t(at)] + step;
        if (walked > maxLength) continue;
        const float next = cost + step + g.Danger(nx, nz);
        if (next + 1e-4f < best[size_t(ni)]) {
          best[size_t(ni)] = next;
          length[size_t(ni)] = walked;
          open.push({next, ni});
        }
      }
  }
  return std::nullopt;
}

}  // namespace bot
