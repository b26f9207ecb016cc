// The bot's planner on small floors of its own: cones kept off the way, the side a guard is
// approached from, doors, lasers and dashes.

#include <gtest/gtest.h>

#include <cmath>

#include "game/bot/bot_planner.h"

namespace {

using bot::Approach;
using bot::Box2;
using bot::Grid;
using bot::Path;
using bot::PathRequest;
using bot::Sight;
using bot::Vec2;

// An open floor 20 x 20 units round the origin, in half-unit cells.
Grid OpenFloor() {
  Grid g({-10, -10}, {10, 10}, 0.5f);
  for (int z = 0; z < g.height(); ++z)
    for (int x = 0; x < g.width(); ++x) g.Set(x, z, Grid::Free);
  return g;
}

Sight GuardAt(Vec2 eye, Vec2 forward, int id = 0) {
  Sight s;
  s.id = id;
  s.eye = eye;
  s.forward = forward;
  s.range = 6;
  s.nearRange = 6;
  s.halfAngle = 30;
  s.touch = 1;
  return s;
}

// True when p lies in the guard's cone as the game tests it (no walls here).
bool InCone(const Sight& s, Vec2 p) {
  const Vec2 d = p - s.eye;
  return bot::Length(d) < s.range && bot::AngleBetween(s.forward, d) < s.halfAngle;
}

PathRequest Way(Vec2 from, Vec2 to) {
  PathRequest r;
  r.from = from;
  r.to = to;
  return r;
}

TEST(BotPlannerTest, AWayAcrossAConeGoesRoundItAndStaysOutOfSight) {
  Grid g = OpenFloor();
  const Sight guard = GuardAt({0, 0}, {0, 1});  // looking up the screen
  bot::StampSight(g, guard, {});
  // Straight from west to east passes four units in front of it.
  const Path p = bot::FindPath(g, Way({-8, 4}, {8, 4}));
  ASSERT_TRUE(p.found);
  EXPECT_TRUE(p.Unseen());
  EXPECT_EQ(p.firstSeenBy, bot::kNoOne);
  for (Vec2 pt : p.points) EXPECT_FALSE(InCone(guard, pt)) << pt.x << ", " << pt.z;
  EXPECT_GT(p.length, 16.5f) << "the way bends round the cone";
}

TEST(BotPlannerTest, AGuardLookingAwayLeavesTheStraightWay) {
  Grid g = OpenFloor();
  bot::StampSight(g, GuardAt({0, 0}, {0, -1}), {});  // looking down, away from the way
  const Path p = bot::FindPath(g, Way({-8, 4}, {8, 4}));
  ASSERT_TRUE(p.Unseen());
  EXPECT_NEAR(p.length, 16.0f, 0.6f);
}

TEST(BotPlannerTest, AWallCutsTheConeAsItCutsTheGuardsSight) {
  Grid g = OpenFloor();
  const std::vector<Box2> wall = {{{-3, 2}, {3, 2.5f}}};  // across the cone, two units out
  bot::StampSight(g, GuardAt({0, 0}, {0, 1}), wall);
  int x, z;
  g.CellOf({0, 1.2f}, x, z);
  EXPECT_GE(g.Danger(x, z), bot::kSeenCost) << "in front of the wall: seen";
  g.CellOf({0, 4}, x, z);
  EXPECT_EQ(g.Danger(x, z), 0.0f) << "behind the wall: hidden";
}

TEST(BotPlannerTest, AConeThatFillsTheOnlyCorridorNamesItsGuard) {
  Grid g = OpenFloor();
  // Walls leave a corridor two units wide along x = 0; the guard looks down it.
  for (int z = 0; z < g.height(); ++z)
    for (int x = 0; x < g.width(); ++x)
      if (std::fabs(g.Centre(x, z).x) > 1) g.Set(x, z, Grid::Blocked);
  bot::StampSight(g, GuardAt({0, 8}, {0, -1}, 7), {});
  const Path p = bot::FindPath(g, Way({0, -8}, {0, 7}));
  ASSERT_TRUE(p.found) << "a way exists, seen";
  EXPECT_FALSE(p.Unseen());
  EXPECT_GT(p.seenCells, 0);
  EXPECT_EQ(p.firstSeenBy, 7);
  ASSERT_GE(p.firstSeenAt, 0);
  // Where the cone starts, with the unit of margin the planner keeps.
  EXPECT_NEAR(bot::Distance(p.points[size_t(p.firstSeenAt)], {0, 8}), 6 + 1, 0.5f);
}

TEST(BotPlannerTest, AFarConeIsCrossedInADashButANearOneIsNot) {
  struct Case {
    float nearRange;
    bool unseen, dashable;
  } cases[] = {{2, false, true}, {20, false, false}};
  for (const Case& c : cases) {
    Grid g = OpenFloor();
    for (int z = 0; z < g.height(); ++z)
      for (int x = 0; x < g.width(); ++x)
        if (std::fabs(g.Centre(x, z).z) > 1) g.Set(x, z, Grid::Blocked);
    Sight s = GuardAt({0, -9}, {0, 1});
    s.range = 20;
    s.halfAngle = 5;
    s.nearRange = c.nearRange;
    // The corridor runs along z = 0, the cone crosses it eight units from the guard.
    bot::StampSight(g, s, {}, 0.5f, 2);
    const Path p = bot::FindPath(g, Way({-8, 0}, {8, 0}));
    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.Unseen(), c.unseen) << "near range " << c.nearRange;
    EXPECT_EQ(p.Dashable(), c.dashable) << "near range " << c.nearRange;
  }
}

TEST(BotPlannerTest, AShutDoorOpensTheWayOnlyWithAKeyAndALaserOnlyWithAHost) {
  Grid g = OpenFloor();
  const Box2 across = {{-10, -0.25f}, {10, 0.25f}};
  for (Grid::Cell piece : {Grid::Door, Grid::Laser}) {
    Grid h = g;
    h.Mark(across, 0.1f, piece, 3);
    PathRequest r = Way({0, -6}, {0, 6});
    EXPECT_FALSE(bot::FindPath(h, r).found);
    (piece == Grid::Door ? r.doorsOpen : r.lasersOk) = true;
    const Path p = bot::FindPath(h, r);
    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.crossesLaser, piece == Grid::Laser);
    int x, z;
    h.CellOf({0, 0}, x, z);
    EXPECT_EQ(h.TagAt(x, z), 3) << "the cell knows the piece, for the stuck report";
  }
}

TEST(BotPlannerTest, AGuardIsApproachedFromBehindWhenItsBackIsOpen) {
  Grid g = OpenFloor();
  const Sight guard = GuardAt({0, 0}, {0, 1});
  bot::StampSight(g, guard, {});
  const std::optional<Approach> a = bot::ChooseApproach(g, guard, {0, 0}, {0, -8}, 1.6f, {});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->angleFromBack, 0.0f);
  EXPECT_NEAR(a->point.x, 0, 0.01f);
  EXPECT_NEAR(a->point.z, -1.6f, 0.01f);
  EXPECT_TRUE(a->path.Unseen());
  // From its front, the way to its back goes round the cone.
  const std::optional<Approach> b = bot::ChooseApproach(g, guard, {0, 0}, {0, 8}, 1.6f, {});
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->path.Unseen());
  for (Vec2 pt : b->path.points) EXPECT_FALSE(InCone(guard, pt));
}

TEST(BotPlannerTest, AGuardWithAWallAtItsBackIsApproachedFromTheSide) {
  Grid g = OpenFloor();
  for (int z = 0; z < g.height(); ++z)
    for (int x = 0; x < g.width(); ++x)
      if (g.Centre(x, z).z < -1) g.Set(x, z, Grid::Blocked);  // the wall just behind it
  const Sight guard = GuardAt({0, 0}, {0, 1});
  bot::StampSight(g, guard, {});
  const std::optional<Approach> a = bot::ChooseApproach(g, guard, {0, 0}, {-8, 0}, 1.6f, {});
  ASSERT_TRUE(a);
  EXPECT_GT(a->angleFromBack, 0.0f);
  EXPECT_LT(a->point.x, 0.0f) << "the nearer side";
}

TEST(BotPlannerTest, NoApproachWhenAnotherGuardWatchesItsBackAndSides) {
  Grid g = OpenFloor();
  const Sight guard = GuardAt({0, 0}, {0, 1});
  Sight watcher = GuardAt({0, -4}, {0, 1}, 1);  // right behind it, looking at its back
  watcher.halfAngle = 80;
  bot::StampSight(g, guard, {});
  bot::StampSight(g, watcher, {});
  EXPECT_FALSE(bot::ChooseApproach(g, guard, {0, 0}, {-8, -8}, 1.6f, {}));
}

TEST(BotPlannerTest, AStrikeNeedsASightLineAndNoNearerGuard) {
  Grid g = OpenFloor();
  const Sight guard = GuardAt({0, 0}, {0, 1});
  bot::ApproachRules walled;
  const std::vector<Box2> wall = {{{-10, -1.2f}, {10, -1}}};  // between the guard and its back
  walled.opaque = &wall;
  const std::optional<Approach> a =
      bot::ChooseApproach(g, guard, {0, 0}, {0, -8}, 1.6f, {}, walled);
  ASSERT_TRUE(a);
  EXPECT_GT(a->angleFromBack, 0.0f) << "not through the wall";
  bot::ApproachRules crowded;
  crowded.rivals = {{0, -2.5f}};  // another guard nearer the point behind
  const std::optional<Approach> b =
      bot::ChooseApproach(g, guard, {0, 0}, {0, -8}, 1.6f, {}, crowded);
  ASSERT_TRUE(b);
  EXPECT_GT(b->angleFromBack, 0.0f);
}

TEST(BotPlannerTest, RangedWeaponsOutscoreMelee) {
  EXPECT_GT(bot::WeaponScore("ShootAttack", 8), bot::WeaponScore("MeleeAttack", 2));
  EXPECT_GT(bot::WeaponScore("ShootAttack", 14), bot::WeaponScore("ShootAttack", 8));
  EXPECT_GT(bot::WeaponScore("RocketAttack", 2), bot::WeaponScore("MeleeAttack", 3));
}

// Pushed against a wall, the parasite may stand on a cell the grid calls blocked: the way
// starts from the nearest walkable cell, not from nowhere.
TEST(BotPlannerTest, AWayStartsFromTheNearestFloorWhenTheStartIsOffIt) {
  Grid g = OpenFloor();
  g.Mark({{-10, -10}, {10, -8}}, 0, Grid::Blocked);  // a wall along the bottom edge
  PathRequest r;
  r.from = {0, -8.3f};  // inside the wall's cells, just below the floor
  r.to = {0, 5};
  const Path p = bot::FindPath(g, r);
  ASSERT_TRUE(p.found);
  EXPECT_GT(p.points.front().z, -8.0f) << "the way starts on the floor";
  EXPECT_LT(bot::Distance(p.points.front(), r.from), 1.0f);

  PathRequest far = r;
  far.from = {0, -9.8f};  // more than a unit from any floor
  EXPECT_FALSE(bot::FindPath(g, far).found);
}

}  // namespace

namespace {

// True when none of the eyes sees p past the boxes.
bool HiddenFrom(const std::vector<Vec2>& eyes, Vec2 p, const std::vector<Box2>& boxes) {
  for (Vec2 eye : eyes)
    if (bot::LineOfSight(eye, p, boxes)) return false;
  return true;
}

// A crate four units long, two units east of the parasite's start at the origin.
const std::vector<Box2> kCrate = {{{2, -2}, {3, 2}}};

}  // namespace

TEST(BotPlannerCoverTest, CoverIsTheNearestPlaceBehindAWallFromTheHunter) {
  Grid g = OpenFloor();
  for (const Box2& b : kCrate) g.Mark(b, 0, Grid::Blocked);
  const std::vector<Vec2> hunter = {{-6, 0}};  // west of the parasite, the crate east of it
  const std::optional<Path> cover = bot::FindCover(g, hunter, kCrate, Way({0, 0}, {}), 12);
  ASSERT_TRUE(cover);
  ASSERT_TRUE(cover->found);
  const Vec2 end = cover->points.back();
  EXPECT_TRUE(HiddenFrom(hunter, end, kCrate)) << end.x << ", " << end.z;
  EXPECT_GT(end.x, 3) << "behind the crate, seen from the hunter";
  EXPECT_LT(cover->length, 6.5f) << "round the crate's end, not across the floor";
  // The whole body is out of sight, not only its centre.
  EXPECT_TRUE(HiddenFrom(hunter, end + Vec2{0, 0.25f}, kCrate));
  EXPECT_TRUE(HiddenFrom(hunter, end - Vec2{0, 0.25f}, kCrate));
}

TEST(BotPlannerCoverTest, CoverMustHideFromEveryHunter) {
  Grid g = OpenFloor();
  for (const Box2& b : kCrate) g.Mark(b, 0, Grid::Blocked);
  // A second hunter east of the crate sees behind it: no cover near enough.
  const std::vector<Vec2> both = {{-6, 0}, {9, 0}};
  EXPECT_FALSE(bot::FindCover(g, both, kCrate, Way({0, 0}, {}), 8));
  // With a wall of its own in front of the second hunter, behind the crate is cover again.
  std::vector<Box2> walls = kCrate;
  walls.push_back({{6, -4}, {6.5f, 4}});
  for (const Box2& b : walls) g.Mark(b, 0, Grid::Blocked);
  const std::optional<Path> cover = bot::FindCover(g, both, walls, Way({0, 0}, {}), 8);
  ASSERT_TRUE(cover);
  EXPECT_TRUE(HiddenFrom(both, cover->points.back(), walls));
}

TEST(BotPlannerCoverTest, CoverIsNeitherInAConeNorFurtherThanTheWalk) {
  Grid g = OpenFloor();
  for (const Box2& b : kCrate) g.Mark(b, 0, Grid::Blocked);
  // Another guard looks down along the back of the crate from the north: the north end
  // and the back of the crate are in its cone, so the cover is round the south end.
  bot::StampSight(g, GuardAt({3, 8}, {0, -1}, 3), {});
  const std::vector<Vec2> hunter = {{-6, 0}};
  const std::optional<Path> cover = bot::FindCover(g, hunter, kCrate, Way({0, 0}, {}), 12);
  ASSERT_TRUE(cover);
  const Vec2 end = cover->points.back();
  int x, z;
  g.CellOf(end, x, z);
  EXPECT_LT(g.Danger(x, z), bot::kFarCost) << end.x << ", " << end.z;
  EXPECT_TRUE(HiddenFrom(hunter, end, kCrate));
  EXPECT_EQ(cover->seenCells, 0) << "the way there keeps out of the cone";
  EXPECT_LT(end.z, 1.0f);
  // Too short a walk to get round the crate: none.
  EXPECT_FALSE(bot::FindCover(g, hunter, kCrate, Way({0, 0}, {}), 2));
  // And nobody to hide from: none asked for.
  EXPECT_FALSE(bot::FindCover(g, {}, kCrate, Way({0, 0}, {}), 12));
}
