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

// Laser beams cut the floor into sections (a host spent on one leaves the parasite bare in
// the next); a locked door does not, since a key opens it, and a beam with a gap beside it
// joins the floor on both sides.
TEST(BotPlannerTest, LaserBeamsCutTheFloorIntoSectionsAndDoorsDoNot) {
  struct Case {
    const char* what;
    float beamFrom;  // the beams run along x from here to 10, at z = -4 and z = 4
    bool door;       // a locked door across z = 0 as well
    int sections;
  } cases[] = {
      {"two beams wall to wall", -10, false, 3},
      {"and a locked door between them", -10, true, 3},
      {"beams with a gap at the west wall", -8, false, 1},
  };
  for (const Case& c : cases) {
    Grid g = OpenFloor();
    g.Mark({{c.beamFrom, -4.25f}, {10, -3.75f}}, 0, Grid::Laser, 1);
    g.Mark({{c.beamFrom, 3.75f}, {10, 4.25f}}, 0, Grid::Laser, 2);
    if (c.door) g.Mark({{-10, -0.25f}, {10, 0.25f}}, 0, Grid::Door, 3);
    const std::vector<int> sections = bot::Sections(g);
    const int below = bot::SectionAt(g, sections, {0, -8});
    const int between = bot::SectionAt(g, sections, {0, 2});
    const int above = bot::SectionAt(g, sections, {0, 8});
    ASSERT_GE(below, 0) << c.what;
    EXPECT_EQ(bot::SectionAt(g, sections, {0, -2}), between) << c.what << ": across the door";
    if (c.sections == 3) {
      EXPECT_NE(below, between) << c.what;
      EXPECT_NE(between, above) << c.what;
      EXPECT_NE(below, above) << c.what;
    } else {
      EXPECT_EQ(below, between) << c.what;
      EXPECT_EQ(between, above) << c.what;
    }
    int x, z;
    g.CellOf({0, 4}, x, z);
    EXPECT_EQ(sections[size_t(g.Index(x, z))], -1) << c.what << ": a beam cell is no section";
    // Standing in the beam, the parasite is in the section of the floor beside it.
    EXPECT_EQ(bot::SectionAt(g, sections, {0, 4.3f}), above) << c.what;
  }
}

TEST(BotPlannerTest, TheWayOutOfSightIsTheNearestCellFreeOfDangerOnThisSideOfABeam) {
  Grid g = OpenFloor();
  g.Mark({{-10, -2.25f}, {10, -1.75f}}, 0, Grid::Laser);  // a beam just behind the parasite
  Sight guard = GuardAt({0, 6}, {0, -1});                 // looking down at it
  guard.halfAngle = 20;
  bot::StampSight(g, guard, {});
  const Vec2 from{0, 0};
  int x, z;
  g.CellOf(from, x, z);
  ASSERT_GE(g.Danger(x, z), bot::kSeenCost) << "the parasite stands in the cone";
  const std::optional<Vec2> safe = bot::NearestSafeCell(g, from, 8);
  ASSERT_TRUE(safe);
  g.CellOf(*safe, x, z);
  EXPECT_EQ(g.Danger(x, z), 0.0f);
  EXPECT_GT(safe->z, -1.75f) << "not across the beam";
  // The nearest such cell on this side (the way over open floor is near the straight line).
  for (int cz = 0; cz < g.height(); ++cz)
    for (int cx = 0; cx < g.width(); ++cx) {
      const Vec2 c = g.Centre(cx, cz);
      if (g.At(cx, cz) == Grid::Free && g.Danger(cx, cz) == 0 && c.z > -1.75f) {
        EXPECT_GT(bot::Distance(c, from), bot::Distance(*safe, from) * 0.9f) << c.x << ", " << c.z;
      }
    }
  EXPECT_FALSE(bot::NearestSafeCell(g, from, 1.0f)) << "none within a unit";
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

// A sealed room: a pane of glass (blocked cells, but no wall for sight or shots) along
// x = 4 shuts the east side of the open floor off.
Grid GlassRoom() {
  Grid g = OpenFloor();
  g.Mark({{3.7f, -10}, {4.3f, 10}}, 0, Grid::Blocked);
  return g;
}

TEST(BotPlannerTest, AGuardBehindGlassIsOutOfReachOfAWalkAndADoorOnlyWithAKey) {
  Grid g = GlassRoom();
  PathRequest r;
  r.from = {-6, 0};
  const std::vector<bool> reach = bot::ReachableFrom(g, r);
  EXPECT_TRUE(bot::Reaches(g, reach, {2, 5}, 0.75f)) << "the same side of the glass";
  EXPECT_FALSE(bot::Reaches(g, reach, {7, 0}, 0.75f)) << "behind the glass";
  // A locked door across the west side: beyond it only with a key.
  g.Mark({{-10, 2.6f}, {3.7f, 3.4f}}, 0, Grid::Door);
  EXPECT_FALSE(bot::Reaches(g, bot::ReachableFrom(g, r), {-6, 6}, 0.75f));
  r.doorsOpen = true;
  EXPECT_TRUE(bot::Reaches(g, bot::ReachableFrom(g, r), {-6, 6}, 0.75f));
}

TEST(BotPlannerTest, AWalkOutOfTheNearConesStopsAtOneThatFillsTheWayUnlessItsGuardIsLeftOut) {
  Grid g = OpenFloor();
  for (int z = 0; z < g.height(); ++z)
    for (int x = 0; x < g.width(); ++x)
      if (std::fabs(g.Centre(x, z).x) > 1) g.Set(x, z, Grid::Blocked);  // a corridor along z
  bot::StampSight(g, GuardAt({0, 8}, {0, -1}, 4), {});                  // looking down it
  PathRequest r;
  r.from = {0, -8};
  EXPECT_TRUE(bot::Reaches(g, bot::ReachableFrom(g, r), {0, 6}, 0.5f)) << "whatever the danger";
  EXPECT_FALSE(bot::Reaches(g, bot::ReachableFrom(g, r, bot::kSeenCost), {0, 6}, 0.5f));
  EXPECT_TRUE(bot::Reaches(g, bot::ReachableFrom(g, r, bot::kSeenCost), {0, -4}, 0.5f))
      << "short of the cone";
  EXPECT_TRUE(bot::Reaches(g, bot::ReachableFrom(g, r, bot::kSeenCost, 4), {0, 6}, 0.5f))
      << "the guard's own cone left out";
}

TEST(BotPlannerTest, AShotIsFiredPastTheWallsOutOfTheNearConeWithTheGuardTheNearest) {
  const Vec2 guard = {7, 0}, from = {-8, -8};
  Sight s = GuardAt({6.7f, 0}, {-1, 0});  // behind the glass, looking west across it
  s.range = 12;
  s.halfAngle = 15;
  const std::vector<Box2> none;
  // A wall west of the glass with one gap (z in [-1, 1]) the shot must pass.
  const std::vector<Box2> gap = {{{2.5f, -10}, {3, -1}}, {{2.5f, 1}, {3, 10}}};
  struct Case {
    const char* what;
    const std::vector<Box2>* walls;
    std::vector<Vec2> rivals;
    bool found;
  } cases[] = {
      {"open", &none, {}, true},
      {"through the gap in the wall", &gap, {}, true},
      {"another guard nearer wherever it stands", &none, {{3.2f, 0}}, false},
  };
  for (const Case& c : cases) {
    Grid g = GlassRoom();
    for (int z = 0; z < g.height(); ++z)
      for (int x = 0; x < g.width(); ++x)
        for (const Box2& b : *c.walls)
          if (const Vec2 p = g.Centre(x, z);
              p.x >= b.min.x && p.x <= b.max.x && p.z >= b.min.z && p.z <= b.max.z)
            g.Set(x, z, Grid::Blocked);
    bot::StampSight(g, s, *c.walls, 0.5f, 5);
    bot::ShotRules rules;
    rules.opaque = c.walls;
    rules.rivals = c.rivals;
    PathRequest base;
    const std::optional<Approach> a = bot::ChooseShotSpot(g, guard, from, 7.5f, base, rules);
    ASSERT_EQ(a.has_value(), c.found) << c.what;
    if (!a) continue;
    EXPECT_LE(bot::Distance(a->point, guard), 7.5f) << c.what;
    EXPECT_LT(a->point.x, 3.8f) << c.what << ": on the parasite's side of the glass";
    int sx, sz;
    g.CellOf(a->point, sx, sz);
    EXPECT_LE(g.Danger(sx, sz), bot::kFarCost) << c.what << ": out of the near cone";
    if (c.walls == &none) {
      EXPECT_FALSE(InCone(s, a->point)) << c.what << ": out of the cone where it can be";
    }
    EXPECT_TRUE(bot::LineOfSight(a->point, guard, *c.walls)) << c.what;
    ASSERT_TRUE(a->path.found);
    EXPECT_NEAR(bot::Distance(a->path.points.back(), a->point), 0, 0.01f) << c.what;
    for (Vec2 pt : a->path.points) {
      int x, z;
      g.CellOf(pt, x, z);
      EXPECT_LT(g.Danger(x, z), bot::kSeenCost) << c.what << ": " << pt.x << ", " << pt.z;
    }
  }
}

TEST(BotPlannerTest, AShotSpotMayLieInAFarConeButNeverInANearOne) {
  // A corridor along z = 0 that the guard looks straight down: every spot within reach is
  // in its cone, near up to 3 units, far beyond.
  const Vec2 guard = {8, 0};
  for (float nearRange : {3.0f, 12.0f}) {
    Grid g = OpenFloor();
    for (int z = 0; z < g.height(); ++z)
      for (int x = 0; x < g.width(); ++x)
        if (std::fabs(g.Centre(x, z).z) > 1) g.Set(x, z, Grid::Blocked);
    Sight s = GuardAt({7.7f, 0}, {-1, 0});
    s.range = 12;
    s.nearRange = nearRange;
    s.halfAngle = 30;
    bot::StampSight(g, s, {}, 0.5f, 5);
    const std::optional<Approach> a =
        bot::ChooseShotSpot(g, guard, {-9, 0}, 7.5f, PathRequest{}, bot::ShotRules{});
    ASSERT_EQ(a.has_value(), nearRange < 5) << "near range " << nearRange;
    if (!a) continue;
    int x, z;
    g.CellOf(a->point, x, z);
    EXPECT_EQ(g.Danger(x, z), bot::kFarCost);
    EXPECT_GT(bot::Distance(a->point, guard), nearRange);
  }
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

TEST(BotPlannerTest, ASpotFiredFromInVainIsNotTakenAgainNorOneOnTheSameLine) {
  // The guard behind the glass, no cones: the nearest spot is straight west of it.
  const Vec2 guard = {7, 0}, from = {-2, 0};
  const Grid g = GlassRoom();
  const std::optional<Approach> first =
      bot::ChooseShotSpot(g, guard, from, 7.5f, PathRequest{}, bot::ShotRules{});
  ASSERT_TRUE(first.has_value());
  bot::ShotRules rules;
  rules.shunned = {first->point};
  const std::optional<Approach> next =
      bot::ChooseShotSpot(g, guard, from, 7.5f, PathRequest{}, rules);
  ASSERT_TRUE(next.has_value()) << "the window is wide: other lines cross it";
  EXPECT_GE(bot::AngleBetween(next->point - guard, first->point - guard), rules.shunDegrees)
      << "a spot nearer or farther along the same line fires into the same shards";
  // Every line shunned: no spot at all.
  rules.shunDegrees = 181;
  EXPECT_FALSE(bot::ChooseShotSpot(g, guard, from, 7.5f, PathRequest{}, rules).has_value());
}
