// The bot's planner on small floors of its own: cones kept off the way, the side a guard is
// approached from, doors, lasers and dashes.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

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

// The boss fights the nearest of the player and the allies within its look radius.
struct ReachCase {
  const char* name;
  std::vector<Vec2> allies;
  float radius;  // expected, for a boss at the origin looking 10 out, margin 1.5
};
void PrintTo(const ReachCase& c, std::ostream* os) { *os << c.name; }

class BossReachTest : public ::testing::TestWithParam<ReachCase> {};

TEST_P(BossReachTest, IsItsLookRadiusCutShortOfTheAllyItIsBusyWith) {
  EXPECT_FLOAT_EQ(bot::BossReachRadius({0, 0}, 10, GetParam().allies, 1.5f), GetParam().radius);
}

INSTANTIATE_TEST_SUITE_P(
    Allies, BossReachTest,
    ::testing::Values(ReachCase{"None", {}, 11.5f}, ReachCase{"OneOutOfItsSight", {{0, 12}}, 11.5f},
                      ReachCase{"TheNearestOfTwoInSight", {{6, 0}, {0, -8}}, 4.5f},
                      ReachCase{"OneAtItsSide", {{1, 0}}, 0.0f}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace

TEST(BotPlannerTest, AStandoffIsTheNearestCellOutOfTheBossesReachAndWithinTheFight) {
  Grid g = OpenFloor();
  const Vec2 boss{0, 6};
  bot::StampBoss(g, -900, boss, 5.5f);
  const Path p = bot::FindStandoff(g, Way({0, 3}, {}), boss, 5.5f, 8);
  ASSERT_TRUE(p.found);
  const Vec2 end = p.points.back();
  EXPECT_GE(bot::Distance(end, boss), 5.5f);
  EXPECT_LE(bot::Distance(end, boss), 8.0f);
  EXPECT_LT(p.length, 3.5f) << "straight back, away from the boss";
  EXPECT_LT(end.z, 1.0f);
  // Too far off: it walks in until the allies fight.
  const Path in = bot::FindStandoff(g, Way({0, -9}, {}), boss, 5.5f, 8);
  ASSERT_TRUE(in.found);
  EXPECT_LE(bot::Distance(in.points.back(), boss), 8.0f);
  // A band with no floor in it has no standoff.
  EXPECT_FALSE(bot::FindStandoff(g, Way({0, 3}, {}), boss, 30, 40).found);
}

TEST(BotPlannerTest, TheFloorNextToABeamNearABiteableBodyIsNotWalked) {
  Grid g = OpenFloor();
  g.Mark({{-10, -0.25f}, {-1, 0.25f}}, 0, Grid::Laser);  // a beam with a gap east of x = -1
  g.Mark({{1, -0.25f}, {10, 0.25f}}, 0, Grid::Laser);
  bot::BlockNearLasers(g, {0, 2}, 3.5f, 1.0f);
  int x, z;
  g.CellOf({0.25f, 0.75f}, x, z);
  EXPECT_EQ(g.At(x, z), Grid::Blocked) << "in the gap, near the body";
  g.CellOf({0.25f, 2.25f}, x, z);
  EXPECT_EQ(g.At(x, z), Grid::Free) << "near the body, two units off the beam";
  g.CellOf({-6.25f, 0.75f}, x, z);
  EXPECT_EQ(g.At(x, z), Grid::Free) << "beside the beam, far from the body";
  g.CellOf({-1.25f, -0.25f}, x, z);
  EXPECT_EQ(g.At(x, z), Grid::Laser) << "the beam itself stays a beam";
}
