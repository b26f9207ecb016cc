// NavMeshAgent: moving around obstacles, stopping, waiting for a mesh (lazy binding) and
// re-binding after a rebuild, off-mesh agents, partial paths, keeping agents apart, the
// rigid body hand-over, and determinism.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "tests/support/nav_test_level.h"
#include "tests/support/test_runtime.h"

namespace {

using engine::NavMeshAgent;
using engine::NavMeshPathStatus;
using engine::Vector3;
using nav_test::Flat;
using nav_test::RunSeconds;

// Every test starts with a floor, a wall and a surface, but no mesh: each test calls BuildNavMesh
// itself, so it can put agents or extra geometry in place first.
class AgentTest : public ::testing::Test {
 protected:
  AgentTest() {
    nav_test::AddFloor();
    nav_test::AddWall();
    surface = nav_test::AddSurface();
  }
  // As a member it is constructed before the constructor body runs, so the level helpers, which
  // take no runtime argument, already have one to work in.
  engine::Runtime rt{testing_support::QuietOptions()};
  engine::NavMeshSurface* surface = nullptr;

  // The two points face each other across the wall, 10 m apart along z.
  const Vector3 start{0, 0, -5};
  const Vector3 goal{0, 0, 5};
};

// An agent binds to the mesh lazily, waits quietly while there is none, and re-binds after
// every build.
class AgentsBindLazily : public AgentTest {};
// With a rigid body on the same object, the enabled agent owns the position and the body
// follows; disabled, the body owns it.
class EnabledAgentOwnsThePosition : public AgentTest {};

struct StopCase {
  float stoppingDistance;
  bool autoBraking;
  // GoogleTest prints a parameter through this operator, so a failing case shows its settings
  // instead of raw bytes.
  friend std::ostream& operator<<(std::ostream& os, const StopCase& c) {
    return os << "stoppingDistance " << c.stoppingDistance << (c.autoBraking ? ", braking" : "");
  }
};

class AgentStopTest : public AgentTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(AgentStopTest, Agent_DestinationBehindWall_GoesAroundAndStopsAtStoppingDistance) {
  const StopCase c = GetParam();
  // The mesh is built before the agent is added, so SetDestination can plan within the call and
  // the path checks below need no frame in between.
  surface->BuildNavMesh();
  NavMeshAgent* agent = nav_test::AddAgent("Guard", start);
  agent->stoppingDistance = c.stoppingDistance;
  agent->autoBraking = c.autoBraking;
  ASSERT_TRUE(agent->SetDestination(goal));
  EXPECT_FALSE(agent->pathPending());
  EXPECT_TRUE(agent->hasPath());
  EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);
  // The straight line is 10 m; around the wall it is longer.
  EXPECT_GT(agent->remainingDistance(), 12.0f);
  // The first corner to steer for lies beyond an end of the wall. The absolute value accepts
  // either end, as both ways round are equally good from x = 0.
  EXPECT_GT(std::fabs(agent->steeringTarget().x), 6.0f);

  bool enteredWall = false;
  // The position is checked after each of the 720 frames, because a cut through the wall halfway
  // would not show in the final position.
  for (int frame = 0; frame < 60 * 12; ++frame) {
    rt.Frame();
    if (nav_test::InsideWall(agent->transform().position())) enteredWall = true;
  }
  const Vector3 end = agent->transform().position();
  EXPECT_FALSE(enteredWall);
  // The last leg runs straight from a corner more than 6 m to the side, longer than the largest
  // stopping distance of 3, so the straight distance to the goal equals the distance left along
  // the path.
  EXPECT_NEAR(Flat(end, goal), c.stoppingDistance, 0.05f);
  EXPECT_NEAR(end.y, 0.0f, 0.2f);
  EXPECT_LT(agent->velocity().magnitude(), 1e-4f);
  // The path is used up at its very end, and kept when the agent stops short of it.
  EXPECT_EQ(agent->hasPath(), c.stoppingDistance > 0);
  EXPECT_NEAR(agent->remainingDistance(), c.stoppingDistance, 0.05f);
}

// The 1.5 distance appears with and without braking: turning autoBraking off must not make the
// agent overshoot the 0.05 tolerance.
INSTANTIATE_TEST_SUITE_P(StoppingDistances, AgentStopTest,
                         ::testing::Values(StopCase{0.0f, true}, StopCase{0.5f, true},
                                           StopCase{1.5f, true}, StopCase{1.5f, false},
                                           StopCase{3.0f, true}));

TEST_F(AgentTest, Agent_WhileMoving_KeepsSpeedLimitAndFacesWhereItGoes) {
  surface->BuildNavMesh();
  NavMeshAgent* agent = nav_test::AddAgent("Guard", {-8, 0, 5});
  agent->speed = 2.0f;
  ASSERT_TRUE(agent->SetDestination({8, 0, 5}));
  float fastest = 0;
  // The trip is 16 m and the limit 2 m/s, so after 90 frames the agent is still under way and its
  // facing is that of a walking agent.
  for (int frame = 0; frame < 90; ++frame) {
    rt.Frame();
    fastest = std::max(fastest, agent->velocity().magnitude());
  }
  EXPECT_LE(fastest, 2.0f + 1e-4f);
  // The lower bound shows that the agent really reached its limit; without it an agent that barely
  // moved would pass the check above.
  EXPECT_GT(fastest, 1.9f);
  const Vector3 forward = agent->transform().forward();
  EXPECT_GT(forward.x, 0.95f);  // heading along +x
}

// Walking straight, the agent leaves its facing alone; a rotation by game code is turned
// back at no more than angularSpeed.
TEST_F(AgentTest, Agent_RotatedByCodeWhileWalkingStraight_TurnsBackAtItsTurnRate) {
  surface->BuildNavMesh();
  NavMeshAgent* agent = nav_test::AddAgent("Guard", {-8, 0, 5});
  agent->speed = 2.0f;
  // At 90 degrees a second the half turn forced below takes 2 s, so the later 2.5 s run leaves
  // half a second to spare. Both runs together cover about 9 m of the 16 m way, so the agent is
  // still walking at the end.
  agent->angularSpeed = 90.0f;
  ASSERT_TRUE(agent->SetDestination({8, 0, 5}));
  RunSeconds(rt, 2);
  ASSERT_GT(agent->transform().forward().x, 0.999f);
  agent->transform().SetForward({-1, 0, 0});  // facing backward
  rt.Frame();
  // The angle is measured from the backward facing just set, so it is the turn made in this one
  // frame. With a step of 1/60 s the upper bound is 1.5 degrees plus rounding.
  const float turned = Vector3::Angle(agent->transform().forward(), {-1, 0, 0});
  EXPECT_GT(turned, 0.5f);
  EXPECT_LE(turned, 90.0f * engine::Time::deltaTime() + 0.01f);
  RunSeconds(rt, 2.5f);
  EXPECT_GT(agent->transform().forward().x, 0.999f);
}

TEST_F(AgentTest, Agent_StoppedThenResumed_HoldsThenContinues) {
  surface->BuildNavMesh();
  NavMeshAgent* agent = nav_test::AddAgent("Guard", {-8, 0, 5});
  ASSERT_TRUE(agent->SetDestination({8, 0, 5}));
  RunSeconds(rt, 1);
  agent->isStopped = true;
  RunSeconds(rt, 1);  // brakes, then holds
  const Vector3 held = agent->transform().position();
  RunSeconds(rt, 1);
  // Compared exactly, without a tolerance: a stopped agent must not creep at all. Its path stays,
  // which is why clearing isStopped is enough to continue.
  EXPECT_EQ(agent->transform().position(), held);
  EXPECT_TRUE(agent->hasPath());
  agent->isStopped = false;
  RunSeconds(rt, 8);
  EXPECT_NEAR(Flat(agent->transform().position(), {8, 0, 5}), 0.0f, 0.05f);
}

TEST_F(AgentTest, Agent_ResetPath_BrakesToAStop) {
  surface->BuildNavMesh();
  NavMeshAgent* agent = nav_test::AddAgent("Guard", {-8, 0, 5});
  ASSERT_TRUE(agent->SetDestination({8, 0, 5}));
  RunSeconds(rt, 1);
  agent->ResetPath();
  // The path is gone at once, before any frame has run, while the speed is only lost over the
  // following frames. Hence the second of running before the resting position is taken.
  EXPECT_FALSE(agent->hasPath());
  EXPECT_FLOAT_EQ(agent->remainingDistance(), 0.0f);
  RunSeconds(rt, 1);
  const Vector3 rest = agent->transform().position();
  RunSeconds(rt, 1);
  EXPECT_EQ(agent->transform().position(), rest);
  EXPECT_LT(rest.x, 0.0f);  // nowhere near the old destination
}

TEST_F(AgentsBindLazily, Agent_EnabledBeforeAnyMesh_WaitsQuietlyThenMovesAfterBuild) {
  // The capture starts before the agent exists, so a warning given while it is being enabled would
  // be counted too.
  engine::LogCapture log;
  NavMeshAgent* agent = nav_test::AddAgent("Guard", start);
  // The call returns false because nothing can be planned yet, but the destination is remembered
  // and is not set again later in this test.
  EXPECT_FALSE(agent->SetDestination(goal));
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_FALSE(agent->hasPath());
  RunSeconds(rt, 1);
  EXPECT_EQ(agent->transform().position(), start);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);

  surface->BuildNavMesh();
  // No frame runs between the build and this query, so asking the agent is enough to make it bind.
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_TRUE(agent->hasPath());  // the kept destination is planned on binding
  RunSeconds(rt, 12);
  EXPECT_NEAR(Flat(agent->transform().position(), goal), 0.0f, 0.05f);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

TEST_F(AgentsBindLazily, Agent_MeshRebuiltWithNewWall_RebindsAndGoesAroundIt) {
  // The first mesh is built with the wall switched off: the way is straight.
  engine::GameObject* wall = engine::GameObject::Find("Wall");
  // The wall is only deactivated, not destroyed, so the same object can come back for the second
  // build.
  wall->SetActive(false);
  surface->BuildNavMesh();
  NavMeshAgent* agent = nav_test::AddAgent("Guard", start);
  ASSERT_TRUE(agent->SetDestination(goal));
  EXPECT_EQ(agent->path().corners.size(), 2u);  // straight there
  // Half a second is short enough to leave the agent in front of the wall, so the rebuilt mesh
  // puts an obstacle between it and the goal.
  RunSeconds(rt, 0.5f);
  const float zBefore = agent->transform().position().z;
  EXPECT_GT(zBefore, -5.0f);
  EXPECT_LT(zBefore, -1.5f);

  wall->SetActive(true);
  surface->BuildNavMesh();
  // The next query binds to the new mesh and re-plans the same destination.
  EXPECT_TRUE(agent->hasPath());
  // Two corners are just the start and the end; a third means that the new path bends.
  EXPECT_GT(agent->path().corners.size(), 2u);
  bool enteredWall = false;
  for (int frame = 0; frame < 60 * 12; ++frame) {
    rt.Frame();
    if (nav_test::InsideWall(agent->transform().position())) enteredWall = true;
  }
  EXPECT_FALSE(enteredWall);
  EXPECT_NEAR(Flat(agent->transform().position(), goal), 0.0f, 0.05f);
}

TEST_F(AgentsBindLazily, Agent_MeshRemovedThenRebuilt_WaitsThenCarriesOn) {
  surface->BuildNavMesh();
  NavMeshAgent* agent = nav_test::AddAgent("Guard", {-8, 0, 5});
  ASSERT_TRUE(agent->SetDestination({8, 0, 5}));
  RunSeconds(rt, 1);
  surface->RemoveData();
  EXPECT_FALSE(engine::NavMesh::HasData());
  EXPECT_FALSE(agent->isOnNavMesh());
  // Taken straight after the removal, with no braking time allowed: unlike an agent stopped by
  // isStopped, one that loses its mesh must not coast on.
  const Vector3 held = agent->transform().position();
  RunSeconds(rt, 1);
  EXPECT_EQ(agent->transform().position(), held);

  // SetDestination is not called again, so arriving shows that the destination outlived the
  // missing mesh.
  surface->BuildNavMesh();
  RunSeconds(rt, 8);
  EXPECT_NEAR(Flat(agent->transform().position(), {8, 0, 5}), 0.0f, 0.05f);
}

TEST_F(AgentTest, Agent_FarFromMesh_WarnsOnceRefusesDestinationsAndCanBeWarped) {
  surface->BuildNavMesh();
  engine::LogCapture log;
  // The main floor ends at x = 10, so this agent stands 30 m away from it.
  NavMeshAgent* agent = nav_test::AddAgent("Stray", {40, 0, 0});
  EXPECT_FALSE(agent->isOnNavMesh());
  // Three refused calls and three frames must still add up to a single warning.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(agent->SetDestination(goal));
    rt.Frame();
  }
  EXPECT_EQ(agent->transform().position(), Vector3(40, 0, 0));
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                           "Stray (engine::NavMeshAgent): not on the navigation mesh at "
                           "(40.00, 0.00, 0.00); it stays where it is"));
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);

  // A warp to a point away from the mesh fails. The next one lands on the mesh and binds the
  // agent, after which destinations are accepted again.
  EXPECT_FALSE(agent->Warp({50, 0, 0}));  // still nowhere near
  ASSERT_TRUE(agent->Warp({-8, 0, 5}));
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_NEAR(Flat(agent->transform().position(), {-8, 0, 5}), 0.0f, 0.01f);
  EXPECT_TRUE(agent->SetDestination({8, 0, 5}));
}

TEST_F(AgentTest, Agent_UnreachableDestination_GoesToNearestReachablePoint) {
  nav_test::AddIsland();
  surface->BuildNavMesh();
  NavMeshAgent* agent = nav_test::AddAgent("Guard", {5, 0, 5});
  // The island has mesh of its own but no way to it, so the call succeeds with a partial path. A
  // destination with no mesh near it is refused instead.
  ASSERT_TRUE(agent->SetDestination({30, 0, 0}));
  EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathPartial);
  RunSeconds(rt, 8);
  const Vector3 end = agent->transform().position();
  // The edge of the main floor nearest to the island: x = 10 less the agent radius.
  EXPECT_NEAR(end.x, 9.5f, 0.3f);
  EXPECT_NEAR(end.z, 0.0f, 0.5f);
  EXPECT_LT(agent->velocity().magnitude(), 1e-4f);
  // The status stays partial after arrival, so a caller can tell the end of a partial path from
  // having reached the destination.
  EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathPartial);
}

TEST_F(AgentTest, Agent_DestinationFarFromAnyMesh_IsRefusedAndAgentStops) {
  surface->BuildNavMesh();
  NavMeshAgent* agent = nav_test::AddAgent("Guard", {-8, 0, 5});
  ASSERT_TRUE(agent->SetDestination({8, 0, 5}));
  RunSeconds(rt, 0.5f);
  // A refused destination also replaces the old one: the path to {8, 0, 5} is dropped and the
  // agent brakes, rather than carrying on with its earlier order.
  EXPECT_FALSE(agent->SetDestination({100, 0, 100}));
  EXPECT_FALSE(agent->hasPath());
  EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathInvalid);
  RunSeconds(rt, 1);
  const Vector3 rest = agent->transform().position();
  RunSeconds(rt, 0.5f);
  EXPECT_EQ(agent->transform().position(), rest);
}

TEST_F(AgentTest, Agent_Disabled_IgnoresDestinationAndDoesNotMove) {
  surface->BuildNavMesh();
  NavMeshAgent* agent = nav_test::AddAgent("Guard", {-8, 0, 5});
  // The mesh is already built, so the refusals below come from the agent being disabled and not
  // from a missing mesh.
  agent->SetEnabled(false);
  EXPECT_FALSE(agent->SetDestination({8, 0, 5}));
  EXPECT_FALSE(agent->isOnNavMesh());
  RunSeconds(rt, 1);
  EXPECT_EQ(agent->transform().position(), Vector3(-8, 0, 5));
}

TEST_F(AgentTest, Agent_ObjectMovedByCode_CarriesOnFromThere) {
  surface->BuildNavMesh();
  NavMeshAgent* agent = nav_test::AddAgent("Guard", {-8, 0, 5});
  ASSERT_TRUE(agent->SetDestination({8, 0, 5}));
  RunSeconds(rt, 0.5f);
  // This puts the agent on the far side of the wall, so the old path no longer fits and it has to
  // find a way round from its new place.
  agent->transform().SetPosition({-8, 0, -8});
  rt.Frame();
  EXPECT_LT(agent->transform().position().z, -7.5f);  // not snapped back
  RunSeconds(rt, 10);
  EXPECT_NEAR(Flat(agent->transform().position(), {8, 0, 5}), 0.0f, 0.05f);
}

TEST_F(AgentTest, Agent_TimeScaleZero_HoldsUntilTimeRunsAgain) {
  surface->BuildNavMesh();
  NavMeshAgent* agent = nav_test::AddAgent("Guard", {-8, 0, 5});
  ASSERT_TRUE(agent->SetDestination({8, 0, 5}));
  // The destination is set first, so the checks show that an existing path survives the pause and
  // is taken up again without a new call.
  engine::Time::SetTimeScale(0);
  RunSeconds(rt, 1);
  EXPECT_EQ(agent->transform().position(), Vector3(-8, 0, 5));
  EXPECT_TRUE(agent->hasPath());
  engine::Time::SetTimeScale(1);
  RunSeconds(rt, 8);
  EXPECT_NEAR(Flat(agent->transform().position(), {8, 0, 5}), 0.0f, 0.05f);
}

TEST_F(AgentTest, Agent_UpdatePositionOff_SimulatesWithoutMovingTheObject) {
  surface->BuildNavMesh();
  NavMeshAgent* agent = nav_test::AddAgent("Guard", {-8, 0, 5});
  agent->updatePosition = false;
  ASSERT_TRUE(agent->SetDestination({8, 0, 5}));
  RunSeconds(rt, 1);
  EXPECT_EQ(agent->transform().position(), Vector3(-8, 0, 5));
  // The simulated position has advanced more than 2 m from x = -8 while the object has not moved.
  // Game code that turns updatePosition off can read its progress here.
  EXPECT_GT(agent->nextPosition().x, -6.0f);
}

TEST_F(AgentTest, Agents_SharingADestination_DoNotOverlap) {
  surface->BuildNavMesh();
  std::vector<NavMeshAgent*> agents;
  // The starts are 4 m apart at x = -6, -2, 2 and 6, so nobody overlaps before the agents
  // converge.
  for (int i = 0; i < 4; ++i) {
    agents.push_back(
        nav_test::AddAgent("Guard" + std::to_string(i), {-6.0f + 4.0f * float(i), 0, 6}));
    ASSERT_TRUE(agents.back()->SetDestination({0, 0, 8}));
  }
  float closest = 100;
  for (int frame = 0; frame < 60 * 6; ++frame) {
    rt.Frame();
    for (size_t a = 0; a < agents.size(); ++a)
      for (size_t b = a + 1; b < agents.size(); ++b)
        closest = std::min(
            closest, Flat(agents[a]->transform().position(), agents[b]->transform().position()));
  }
  // Radii 0.5 each: they may press together a little, never walk through each other.
  EXPECT_GT(closest, 0.8f);
  // With a radius of 0.5 each they cannot all stand on the same point, so being within 2 m counts
  // as arriving.
  for (NavMeshAgent* a : agents) EXPECT_LT(Flat(a->transform().position(), {0, 0, 8}), 2.0f);
}

// Agents pushed about by a crowd around the wall's end keep the shortest way: each frame
// the remaining distance is the length of the path found afresh from where they are.
TEST_F(AgentTest, Agents_PushedByACrowd_RemainingDistanceIsTheFreshPathsLength) {
  surface->BuildNavMesh();
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 12; ++i) {
    const bool north = i % 2 == 0;
    // The integer division gives agents i and i + 1 of each pair the same column, one on each side
    // of the wall: 0 and 1 stand at x = -3, 10 and 11 at x = 0. Columns are 0.6 apart, less than
    // two radii, so the crowd is pressed together from the start.
    const float x = -3.0f + 0.6f * float(i / 2);
    agents.push_back(nav_test::AddAgent("Guard" + std::to_string(i), {x, 0, north ? -3.0f : 3.0f}));
    // Stopping distances cycle through 0, 0.5 and 1, so agents that use up their path mix with
    // agents that keep it.
    agents.back()->stoppingDistance = float(i % 3) * 0.5f;
    ASSERT_TRUE(agents.back()->SetDestination({north ? 2.0f : -2.0f, 0, north ? 5.0f : -5.0f}));
  }
  float closest = 100, worst = 0;
  int checked = 0;
  for (int frame = 0; frame < 60 * 12; ++frame) {
    rt.Frame();
    for (size_t a = 0; a < agents.size(); ++a) {
      const Vector3 at = agents[a]->transform().position();
      ASSERT_FALSE(nav_test::InsideWall(at)) << "agent " << a << " frame " << frame;
      for (size_t b = a + 1; b < agents.size(); ++b)
        closest = std::min(closest, Flat(at, agents[b]->transform().position()));
      // An agent that has used up its path has no length to compare, so it drops out of the
      // distance check but still counts for wall and spacing checks.
      if (!agents[a]->hasPath()) continue;
      const engine::NavMeshPath fresh = agents[a]->path();
      // The length is the sum of the legs between neighbouring corners, so a path with fewer than
      // two corners gives 0.
      float length = 0;
      for (size_t k = 1; k < fresh.corners.size(); ++k)
        length += Vector3::Distance(fresh.corners[k - 1], fresh.corners[k]);
      worst = std::max(worst, std::fabs(agents[a]->remainingDistance() - length));
      ++checked;
    }
  }
  // Within 1 cm: Detour's corner search leaves out a corner closer than that to the agent.
  EXPECT_LT(worst, 0.01f);
  // The worst error starts at 0, so it would also pass if no agent ever had a path. At most 12
  // agents times 720 frames, 8640 samples, are possible.
  EXPECT_GT(checked, 1000);
  EXPECT_LT(closest, 0.9f);  // they did press against each other
  for (size_t a = 0; a < agents.size(); ++a) {
    // This local goal hides the fixture's member. It must mirror the destinations set above: even
    // agents head for positive z, odd ones for negative z.
    const Vector3 goal = a % 2 == 0 ? Vector3{2, 0, 5} : Vector3{-2, 0, -5};
    EXPECT_LT(Flat(agents[a]->transform().position(), goal), 3.0f) << "agent " << a;
  }
}

// Agents are found through a dense grid over a crowd and through a hash of occupied cells
// when they are spread thinly; a crowd moves the same either way.
TEST(AgentSeparation, Agents_CrowdFarFromOthers_MovesAsItWouldAlone) {
  // Each call builds its own runtime and level, and that runtime is gone before the next call
  // starts, so the two runs share no scene.
  const auto crowd = [](bool withFarAgent) {
    engine::Runtime rt{testing_support::QuietOptions()};
    nav_test::AddFloor();
    // The box is centred at y = -0.5 and 1 high, so its top is at 0. It spans 180 to 200 in x and
    // z, far from the crowd.
    nav_test::AddBox("FarFloor", {190, -0.5f, 190}, {20, 1, 20});
    nav_test::AddSurface()->BuildNavMesh();
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 5; ++i) {
      // Neighbours start about 0.36 apart, well inside each other's radius, so separation is at
      // work from the first frame.
      agents.push_back(nav_test::AddAgent("Guard" + std::to_string(i),
                                          {-1.0f + 0.3f * float(i), 0, float(i % 2) * 0.2f}));
      agents.back()->SetDestination({0, 0, 6});
    }
    // The far agent is added last, and the far floor is present in both runs, so the crowd has the
    // same mesh and the same creation order either way.
    if (withFarAgent) nav_test::AddAgent("Far", {190, 0, 190})->SetDestination({195, 0, 190});
    rt.RunFrames(90);
    std::vector<Vector3> out;
    for (NavMeshAgent* a : agents) out.push_back(a->transform().position());
    return out;
  };
  const std::vector<Vector3> alone = crowd(false), withFar = crowd(true);
  ASSERT_EQ(alone.size(), withFar.size());
  for (size_t i = 0; i < alone.size(); ++i) {
    // Exact equality is intended: a different search structure may not change even the rounding of
    // the crowd's movement.
    EXPECT_EQ(alone[i], withFar[i]) << "agent " << i;
    for (size_t j = i + 1; j < alone.size(); ++j) EXPECT_GT(Flat(alone[i], alone[j]), 0.5f);
  }
}

TEST_F(AgentTest, Agents_MeetingHeadOn_PassEachOther) {
  surface->BuildNavMesh();
  // Both agents walk the same line at z = 5 in opposite directions, so at least one has to step
  // aside and then return to reach its end.
  NavMeshAgent* a = nav_test::AddAgent("A", {-8, 0, 5});
  NavMeshAgent* b = nav_test::AddAgent("B", {8, 0, 5});
  ASSERT_TRUE(a->SetDestination({8, 0, 5}));
  ASSERT_TRUE(b->SetDestination({-8, 0, 5}));
  float closest = 100;
  for (int frame = 0; frame < 60 * 10; ++frame) {
    rt.Frame();
    closest = std::min(closest, Flat(a->transform().position(), b->transform().position()));
  }
  EXPECT_GT(closest, 0.8f);
  EXPECT_NEAR(Flat(a->transform().position(), {8, 0, 5}), 0.0f, 0.1f);
  EXPECT_NEAR(Flat(b->transform().position(), {-8, 0, 5}), 0.0f, 0.1f);
}

TEST_F(EnabledAgentOwnsThePosition, Agent_WithRigidbody_OwnsPositionWhileEnabledAndHandsItBack) {
  surface->BuildNavMesh();
  engine::GameObject* go = engine::GameObject::Create("Guard");
  go->transform().SetPosition({-8, 0, 5});
  // Raising the centre to y = 1 puts the capsule above the object's origin, which the agent keeps
  // on the floor.
  go->AddComponent<engine::CapsuleCollider>()->SetCenter({0, 1, 0});
  auto* body = go->AddComponent<engine::Rigidbody>();
  body->constraints = engine::RigidbodyConstraints::FreezeRotation;
  auto* agent = go->AddComponent<NavMeshAgent>();
  // Adding the agent takes over a body that is already there, with no frame needed.
  EXPECT_TRUE(body->drivenExternally());

  ASSERT_TRUE(agent->SetDestination({8, 0, 5}));
  float lowest = 0;
  for (int frame = 0; frame < 60 * 8; ++frame) {
    rt.Frame();
    lowest = std::min(lowest, go->transform().position().y);
  }
  EXPECT_NEAR(Flat(go->transform().position(), {8, 0, 5}), 0.0f, 0.05f);
  EXPECT_GT(lowest, -0.01f);  // gravity never pulled it off the mesh
  // The body went along: the physics world finds its capsule where the agent is.
  engine::RaycastHit hit;
  // The ray starts at z = 0 and runs along +z at height 1, so it meets the capsule near z = 5,
  // within its length of 10.
  ASSERT_TRUE(engine::Physics::Raycast({8, 1, 0}, {0, 0, 1}, hit, 10));
  EXPECT_EQ(hit.rigidbody(), body);

  // With gravity off, the velocity set below is the only thing that moves the body after the
  // hand-over.
  body->useGravity = false;
  agent->SetEnabled(false);
  EXPECT_FALSE(body->drivenExternally());
  RunSeconds(rt, 0.1f);  // the body takes over, at rest, at its next physics step
  const Vector3 handedOver = go->transform().position();
  body->SetVelocity({0, 0, -2});
  RunSeconds(rt, 1);
  // The body moved the object; nothing pulled it back onto the old spot.
  EXPECT_NEAR(go->transform().position().z, handedOver.z - 2.0f, 0.1f);

  // The velocity is cleared before the agent returns, so the body brings no motion of its own into
  // the second walk.
  body->SetVelocity({});
  agent->SetEnabled(true);
  EXPECT_TRUE(body->drivenExternally());
  ASSERT_TRUE(agent->SetDestination({-8, 0, 5}));
  RunSeconds(rt, 10);
  EXPECT_NEAR(Flat(go->transform().position(), {-8, 0, 5}), 0.0f, 0.05f);
}

TEST_F(EnabledAgentOwnsThePosition, Agent_BodyAddedAfterAgent_IsTakenOverToo) {
  surface->BuildNavMesh();
  NavMeshAgent* agent = nav_test::AddAgent("Guard", {-8, 0, 5});
  auto* body = agent->gameObject().AddComponent<engine::Rigidbody>();
  // A body added after the agent is only checked once a frame has run, unlike one that was there
  // before it.
  rt.Frame();
  EXPECT_TRUE(body->drivenExternally());
}

// Positions of a few agents crossing the level, frame by frame.
std::vector<Vector3> RunCrossingScenario() {
  engine::Runtime rt{testing_support::QuietOptions()};
  nav_test::AddFloor();
  nav_test::AddWall();
  nav_test::AddSurface()->BuildNavMesh();
  std::vector<NavMeshAgent*> agents;
  // Destinations mirror the starts in x: agent 0 goes from -5 to 5 and agent 5 from 5 to -5. All
  // routes cross at the wall, which brings both path finding and separation into the trace.
  for (int i = 0; i < 6; ++i) {
    agents.push_back(
        nav_test::AddAgent("Guard" + std::to_string(i), {-5.0f + 2.0f * float(i), 0, -6}));
    agents.back()->SetDestination({5.0f - 2.0f * float(i), 0, 6});
  }
  // Samples lie frame by frame, six per frame: index 13 is agent 1 in the third frame. The entry
  // six from the end is therefore agent 0 in the last frame, the same agent as the very first
  // entry.
  std::vector<Vector3> trace;
  for (int frame = 0; frame < 60 * 4; ++frame) {
    rt.Frame();
    for (NavMeshAgent* a : agents) trace.push_back(a->transform().position());
  }
  return trace;
}

TEST(AgentDeterminism, Agents_SameSceneAndInputs_MoveIdentically) {
  const std::vector<Vector3> first = RunCrossingScenario();
  const std::vector<Vector3> second = RunCrossingScenario();
  ASSERT_EQ(first.size(), second.size());
  // Asserting stops at the first difference, which is where the runs part; later samples would
  // only repeat the consequences.
  for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "sample " << i;
  // And they did move.
  EXPECT_GT(Flat(first.front(), first[first.size() - 6]), 3.0f);
}

}  // namespace
