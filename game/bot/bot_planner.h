#pragma once
// The bot's planner: a floor grid of the level seen from above, the cost of being seen on
// each cell, and the ways over it. Everything here is plain data on the floor plane (x
// across the screen, z up it), so the pieces are tested without a running game; BotView
// (bot_view.h) fills it from the scene.
//
// A cell is walkable or not (the navigation mesh says), may hold a shut door or a laser
// beam (the pieces say), and carries a danger: the cost of standing there as the guards'
// cones are now and are about to be. A way is a cheapest path over that cost; a way
// whose cells are all free of danger is "unseen".

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace bot {

struct Vec2 {
  float x = 0, z = 0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.z + b.z}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.z - b.z}; }
inline Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.z * s}; }
float Length(Vec2 v);
float Distance(Vec2 a, Vec2 b);
Vec2 Normalized(Vec2 v);  // (0, 0) stays (0, 0)
// The angle between two directions, degrees in [0, 180].
float AngleBetween(Vec2 a, Vec2 b);
// `v` turned by `degrees` counter-clockwise seen from above (x toward z).
Vec2 Rotated(Vec2 v, float degrees);

// An axis-aligned rectangle of the floor.
struct Box2 {
  Vec2 min, max;
};
// True when the segment a-b passes through none of the boxes (touching an edge counts as
// passing through).
bool LineOfSight(Vec2 a, Vec2 b, const std::vector<Box2>& opaque);

// What a guard sees, as the planner needs it.
struct Sight {
  int id = 0;  // the guard's index in BotView::guards
  Vec2 eye;
  Vec2 forward{0, 1};
  float range = 10;      // far sight distance
  float nearRange = 5;   // within it a sight turns into a chase at once
  float halfAngle = 15;  // degrees either side of forward
  float touch = 1;       // seen whatever the facing
  // Facings the guard is about to take (the way to its next patrol point, a turn at the
  // end of its walk): danger too, a little cheaper than the cone it has now.
  std::vector<Vec2> soon;
};

// A watched circle on the floor (a security camera's).
struct Watch {
  int id = 0;
  Vec2 centre;
  float radius = 3;
};

// Costs the planner puts on cells.
inline constexpr float kSeenCost = 1000;  // inside a cone now, near the guard
// Inside a cone now, but beyond its near range: a glimpse there only alerts the guard,
// which must keep the parasite in sight a while to give chase, so a short dash across
// is a way when there is no other.
inline constexpr float kFarCost = 150;
// The longest dash across far cones a way may hold: under half a second at full speed.
inline constexpr float kLongestDash = 3.0f;
inline constexpr float kSoonCost = 300;  // inside a cone the guard is about to turn to
inline constexpr float kNearCost = 40;   // within a cell or so of a cone's edge
inline constexpr float kLaserCost = 60;  // a laser beam, crossed with a host to spare

class Grid {
 public:
  enum Cell : uint8_t { Blocked = 0, Free = 1, Door = 2, Laser = 3 };

  Grid() = default;
  Grid(Vec2 min, Vec2 max, float cellSize);

  int width() const { return w_; }
  int height() const { return h_; }
  float cellSize() const { return cell_; }
  bool Inside(int cx, int cz) const { return cx >= 0 && cz >= 0 && cx < w_ && cz < h_; }
  int Index(int cx, int cz) const { return cz * w_ + cx; }
  // The cell holding p (clamped to the grid) and a cell's centre.
  void CellOf(Vec2 p, int& cx, int& cz) const;
  Vec2 Centre(int cx, int cz) const;

  Cell At(int cx, int cz) const { return cells_[size_t(Index(cx, cz))]; }
  void Set(int cx, int cz, Cell c) { cells_[size_t(Index(cx, cz))] = c; }
  // Every cell whose centre lies in the box (grown by `grow`) becomes `c`; `tag` names
  // what stands there (the door's description) for a stuck report.
  void Mark(const Box2& box, float grow, Cell c, int tag = -1);
  int TagAt(int cx, int cz) const { return tags_[size_t(Index(cx, cz))]; }

  float Danger(int cx, int cz) const { return danger_[size_t(Index(cx, cz))]; }
  // The guard (or -1 - the camera) whose danger that is; -1000 for none.
  int DangerBy(int cx, int cz) const { return dangerBy_[size_t(Index(cx, cz))]; }
  void ClearDanger();
  void AddDanger(int cx, int cz, float cost, int by);

 private:
  Vec2 min_;
  float cell_ = 0.5f;
  int w_ = 0, h_ = 0;
  std::vector<Cell> cells_;
  std::vector<int> tags_;
  std::vector<float> danger_;
  std::vector<int> dangerBy_;
};

inline constexpr int kNoOne = -1000;

// Puts a guard's cones on the grid: the cone it has now (its range and half angle grown
// by `margin` units and `marginDegrees`), cells within touch range, the cones it is about
// to turn to, and a thin band of kNearCost around the cone. Walls and crates (`opaque`)
// cut the cones as they cut the guard's sight.
void StampSight(Grid& grid, const Sight& s, const std::vector<Box2>& opaque, float margin = 1.0f,
                float marginDegrees = 12);
// A guard that already hunts the player: the reach of its weapon (plus a step) is danger.
void StampReach(Grid& grid, int id, Vec2 at, float reach);
void StampWatch(Grid& grid, const Watch& w, float margin = 0.75f);

struct PathRequest {
  Vec2 from, to;
  bool doorsOpen = false;  // shut doors may be walked through (the player holds a key)
  bool lasersOk = false;   // laser beams may be crossed (a host to spare)
  float arriveWithin = 0;  // any cell this near the goal ends the search
};

struct Path {
  bool found = false;
  std::vector<Vec2> points;  // cell centres from the start's cell to the goal's
  float cost = 0;            // length plus danger
  float length = 0;
  int seenCells = 0;         // cells at kSeenCost or more on the way
  float dashLength = 0;      // units of the way inside far cones
  int firstSeenBy = kNoOne;  // whose cone (near or far) the way crosses first
  int firstSeenAt = -1;      // the index in points of that cell
  bool crossesLaser = false;
  // True when every cell of the way is out of the cones as they are now.
  bool Unseen() const { return found && seenCells == 0 && dashLength == 0; }
  // Out of the near cones, and across far ones only in a short dash.
  bool Dashable() const { return found && seenCells == 0 && dashLength <= kLongestDash; }
};

// The cheapest way (8 neighbours, no corner cutting past blocked cells), or found false
// when the goal cannot be reached at all.
Path FindPath(const Grid& grid, const PathRequest& request);

// Where to stand to reach a guard from behind: of the points `reach` from it straight
// behind, behind-left and behind-right, and to either side, the walkable one out of every
// cone whose way from `from` is cheapest, the ones further round to its front paying more.
// nullopt when none can be reached unseen.
struct Approach {
  Vec2 point;
  float angleFromBack = 0;  // degrees: 0 straight behind, 90 beside it
  Path path;
};
// A strike from a host needs more than a way there: the shot must see the guard past the
// walls, and no other guard may stand nearer (the host fires at the nearest one).
struct ApproachRules {
  const std::vector<Box2>* opaque = nullptr;
  std::vector<Vec2> rivals;
};
std::optional<Approach> ChooseApproach(const Grid& grid, const Sight& guard, Vec2 guardPos,
                                       Vec2 from, float reach, const PathRequest& base,
                                       const ApproachRules& rules = {});

// A boss fights the nearest of the player and the player's allies within its look radius.
// The radius round the boss inside which the player would be that nearest one: the look
// radius and `margin`, cut to `margin` short of the nearest ally in it (the one it is busy
// with), never below zero.
float BossReachRadius(Vec2 boss, float lookRadius, const std::vector<Vec2>& allies, float margin);
// Every cell within `radius` of a boss costs kSeenCost.
void StampBoss(Grid& grid, int id, Vec2 boss, float radius);
// Cells within `margin` of a laser beam and within `radius` of `around` are not walked.
void BlockNearLasers(Grid& grid, Vec2 around, float radius, float margin);
// Where to wait while the allies fight a boss: the cheapest way to a walkable cell at
// least `keepOut` and at most `within` from `centre` (out of its reach, near enough for
// the allies to fight it) and free of danger. found false when none can be reached.
Path FindStandoff(const Grid& grid, const PathRequest& request, Vec2 centre, float keepOut,
                  float within);

// The floor cut into sections by the laser beams: cells joined by walkable neighbours
// (shut doors count as floor: a key opens them) without crossing a beam get one number,
// counted from 0; blocked and beam cells get -1. A host spent on a beam leaves the parasite
// bare in the next section, so the bot plans its hosts section by section.
std::vector<int> Sections(const Grid& grid);
// The section of the cell holding p (or of the nearest floor within a cell of it); -1 for none.
int SectionAt(const Grid& grid, const std::vector<int>& sections, Vec2 p);

// The nearest walkable cell out of every cone and camera circle (no danger at all) that a
// way reaches within `maxLength` units, as the goal of a step out of sight; nullopt when
// none.
std::optional<Vec2> NearestSafeCell(const Grid& grid, Vec2 from, float maxLength);

// Every cell a walk from `base.from` reaches (doors and lasers as the request allows),
// indexed as Grid::Index; by default whatever the danger, else only over cells whose danger
// is below `below` (the danger of guard `ignoring` left out). A guard standing outside it
// (behind glass, in a sealed room) cannot come to the parasite, though it may still see it
// and shoot.
std::vector<bool> ReachableFrom(const Grid& grid, const PathRequest& base,
                                float below = std::numeric_limits<float>::infinity(),
                                int ignoring = kNoOne);
// True when a reachable cell lies within `within` of p.
bool Reaches(const Grid& grid, const std::vector<bool>& reachable, Vec2 p, float within);

// Where a host's weapon fires at a guard from: a walkable cell within `reach` of it, with a
// clear line past the walls (`opaque`, grown by `clearance` for the shot's girth; glass is
// not among them: the shot breaks it), where the guard is the nearest of all (`rivals`: the
// host fires at the nearest guard in reach, and not at all when a wall hides that one),
// whose danger is at most `maxDanger` (a far cone only alerts) and whose way from `from` is
// out of every near cone. Of those, the cheapest way plus the spot's own danger, which is
// paid for as long as the shooting takes. nullopt when there is none.
struct ShotRules {
  const std::vector<Box2>* opaque = nullptr;
  std::vector<Vec2> rivals;
  float clearance = 0.35f;
  float maxDanger = kFarCost;
  // A guard whose danger does not count (one that already hunts the parasite and sees it
  // wherever it stands: only its fall helps).
  int ignoreDangerOf = kNoOne;
  // Spots already fired from in vain (what the map does not show stood in the line: the
  // shards of a broken window); no spot is taken whose line to the guard runs within
  // `shunDegrees` of one of theirs.
  std::vector<Vec2> shunned;
  float shunDegrees = 20;
};
std::optional<Approach> ChooseShotSpot(const Grid& grid, Vec2 target, Vec2 from, float reach,
                                       const PathRequest& base, const ShotRules& rules);

// How much a host's weapon is worth: the longer its reach, the more guards it clears
// before they close in.
float WeaponScore(const std::string& weapon, float range);

}  // namespace bot

namespace bot {

// Cover from guards that are onto the parasite: the cheapest way (length plus danger, as
// FindPath counts it) from `request.from` to a cell that none of `eyes` can see past the
// walls (`opaque`), with its neighbours half a cell round it hidden too so the body does
// not stick out, and that is itself out of the cones as they are now. The search goes no
// further than `maxLength` units; nullopt when there is no cover that near.
std::optional<Path> FindCover(const Grid& grid, const std::vector<Vec2>& eyes,
                              const std::vector<Box2>& opaque, const PathRequest& request,
                              float maxLength);

}  // namespace bot
