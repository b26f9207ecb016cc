// The two further enemy kinds: the roaming chaser (its wander steps, the world origin when
// no point is reachable, the chase and the attack that only logs) and the guard that cannot
// be taken as a host.

#include "game/enemies/enemy_ai.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/physics/rigidbody.h"
#include "game/enemies/enemy_mind_controlled.h"
#include "game/enemies/field_of_view.h"
#include "tests/support/enemy_world.h"

using enemy_test::EnemyWorld;
using enemy_test::Quarry;
using engine::Vector3;

namespace {

// A floor (its top at `floorY`, 30 x 30 around x = z = 10), its navigation mesh, and a log.
class ChaseYard {
 public:
  explicit ChaseYard(float floorY = 0) {
    rt.scenes().SetActiveScene(&rt.scenes().CreateScene("Yard"));
    engine::GameObject* floor = engine::GameObject::Create("Floor");
    floor->transform().SetPosition({10, floorY - 0.5f, 10});
    floor->AddComponent<engine::BoxCollider>()->SetSize({30, 1, 30});
    auto* surface =
        engine::GameObject::Create("Navigation")->AddComponent<engine::NavMeshSurface>();
    surface->cellSize = 0.5f;
    surface->BuildNavMesh();
    rt.logger().AddListener(
        [this](engine::LogLevel, const std::string& text) { lines.push_back(text); });
  }

  // A chaser at `pos` facing +z, with an agent and a ray fan that looks for the Player layer.
  EnemyAI* Chaser(Vector3 pos) {
    engine::GameObject* go = engine::GameObject::Create("Chaser");
    go->transform().SetPosition(pos);
    auto* agent = go->AddComponent<engine::NavMeshAgent>();
    agent->speed = 4;
    agent->acceleration = 20;
    auto* ai = go->AddComponent<EnemyAI>();
    ai->agent = agent;
    ai->lookRadius = 3;
    ai->stoppingDistance = 1.5f;
    // The fan rebuilds its mesh at the world origin, so it lives on an object of its own.
    auto* fan = engine::GameObject::Create("Fan")->AddComponent<FieldOfView>();
    fan->offset = {0, 0.5f, 0};
    fan->distance = 15;
    fan->targetMask = 1 << engine::LayerMask::NameToLayer("Player");
    ai->fieldOfView = fan;
    return ai;
  }

  // Something on the Player layer for the fan to meet.
  Quarry* Target(Vector3 pos) {
    engine::GameObject* go = engine::GameObject::Create("Target");
    go->SetLayer(engine::LayerMask::NameToLayer("Player"));
    go->transform().SetPosition(pos);
    go->AddComponent<engine::BoxCollider>()->SetSize({0.8f, 1.6f, 0.8f});
    return go->AddComponent<Quarry>();
  }

  void Seconds(float s) { rt.RunFrames(int64_t(s * 60 + 0.5f)); }
  int Count(const std::string& line) const {
    int n = 0;
    for (const std::string& l : lines) n += l == line;
    return n;
  }

  engine::Runtime rt{testing_support::QuietOptions()};
  std::vector<std::string> lines;
};

}  // namespace

TEST(EnemyAIWander, EveryTwoToFiveSecondsItHeadsForAReachablePointNearby) {
  ChaseYard y;
  EnemyAI* ai = y.Chaser({10, 0, 10});
  y.rt.Frame();
  EXPECT_TRUE(ai->doMove);
  EXPECT_GE(ai->randomMove, EnemyAI::kWanderDelayMin);
  EXPECT_LE(ai->randomMove, EnemyAI::kWanderDelayMax);
  y.Seconds(1.9f);
  EXPECT_EQ(ai->dir, Vector3::zero()) << "no step before two seconds";
  y.Seconds(3.2f);
  // The candidates lie on the line through the chaser along x, within lookRadius of it.
  ASSERT_NE(ai->dir, Vector3::zero());
  EXPECT_NEAR(ai->dir.z, 10, 0.6f);
  EXPECT_NEAR(ai->dir.x, 10, ai->lookRadius + 0.6f);
  EXPECT_EQ(ai->agent->destination(), ai->dir);
}

TEST(EnemyAIWander, WithNoReachablePointNearTheCandidatesItHeadsForTheWorldOrigin) {
  // A platform 5 above the ground that the candidates (at height 0) lie on: none of them is
  // within lookRadius (3) of the mesh.
  ChaseYard y(5);
  EnemyAI* ai = y.Chaser({10, 5, 10});
  y.rt.Frame();
  ai->agent->SetDestination({12, 5, 12});
  engine::Vector3 found{1, 1, 1};
  EXPECT_FALSE(ai->RandomPoint(ai->transform().position(), ai->lookRadius, found));
  EXPECT_EQ(found, Vector3::zero());
  EXPECT_EQ(ai->agent->destination(), Vector3::zero());

  ai->agent->SetDestination({12, 5, 12});
  y.Seconds(5.1f);  // the wander step has run
  EXPECT_EQ(ai->agent->destination(), Vector3::zero());
  EXPECT_EQ(ai->dir, Vector3::zero());
}

TEST(EnemyAIChase, ItRunsAtItsTargetAndLogsOneHarmlessAtkPerCooldownWithinReach) {
  ChaseYard y;
  EnemyAI* ai = y.Chaser({10, 0, 2});
  Quarry* target = y.Target({10, 0, 12});
  ai->target = &target->transform();
  ASSERT_TRUE([&] {
    for (int i = 0; i < 600 && y.Count("ATK") == 0; ++i) y.rt.Frame();
    return y.Count("ATK") > 0;
  }());
  const Vector3 at = ai->transform().position();
  EXPECT_LE(Vector3::Distance(at, target->transform().position()), ai->stoppingDistance);
  // While chasing, dir points from the target to the chaser.
  EXPECT_LT(Vector3::Distance(ai->dir, at - target->transform().position()), 0.2f);
  y.Seconds(2.5f);
  EXPECT_EQ(y.Count("ATK"), 3) << "at 0, 1 and 2 s";
  EXPECT_EQ(target->taken, 0) << "the attack only logs";
}

TEST(EnemyAIChase, OnceItHasChasedItNoLongerWanders) {
  ChaseYard y;
  EnemyAI* ai = y.Chaser({10, 0, 2});
  Quarry* target = y.Target({10, 0, 9});
  ai->target = &target->transform();
  y.Seconds(1);
  ASSERT_EQ(ai->agent->destination(), target->transform().position());
  target->gameObject().SetActive(false);  // out of the fan
  y.rt.Frame();
  const Vector3 last = ai->agent->destination();
  y.Seconds(8);
  EXPECT_TRUE(ai->doMove) << "the cut-short wander step never cleared its flag";
  EXPECT_EQ(ai->agent->destination(), last);
}

TEST(EnemyAIHost, TakenOverItLogsAndGivesUpItsBody) {
  ChaseYard y;
  EnemyAI* ai = y.Chaser({10, 0, 2});
  auto* rb = ai->gameObject().AddComponent<engine::Rigidbody>();
  ai->rb = rb;
  y.rt.Frame();
  ai->OnChange(nullptr);
  EXPECT_EQ(y.Count("AAAAAA"), 1);
  EXPECT_FALSE(ai->agent->enabled());
  EXPECT_FALSE(ai->enabled());
  y.rt.Frame();
  EXPECT_EQ(ai->gameObject().GetComponent<engine::Rigidbody>(), nullptr);
}

TEST(EnemyMindControlledHost, TakingItAsAHostPublishesNothingAndLeavesItRunning) {
  EnemyWorld w;
  engine::GameObject* go = engine::GameObject::Create("Guard");
  auto* vision = go->AddComponent<EnemyVision>();
  auto* enemy = go->AddComponent<EnemyMindControlled>();
  enemy->characterType = CharacterType::B;
  enemy->enemyVision = vision;
  vision->enemy = enemy;
  w.Frames(2);
  const EnemyState before = enemy->GetState();
  static_cast<IHost*>(enemy)->OnChange(&w.Player({0, 0, -4})->transform());
  w.Frames(2);
  EXPECT_TRUE(w.deaths.empty());
  EXPECT_EQ(enemy->GetState(), before);
  EXPECT_TRUE(enemy->enabled());
  EXPECT_TRUE(vision->enabled());

  // Bitten, it turns ally like any guard.
  enemy->OnControlled(&w.Player({0, 0, -5})->gameObject());
  EXPECT_EQ(enemy->GetState(), EnemyState::MindControl);
  EXPECT_EQ(w.deaths.size(), 1u);
}
