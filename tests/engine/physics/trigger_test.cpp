// Trigger events: enter on the first step two colliders touch, stay on every later step,
// exit when they part or when the one inside is switched off; both sides (and the body's
// object above a collider) receive them in instance-id order; receivers switched off
// during a delivery get nothing more.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "tests/support/physics_fixture.h"
#include "tests/support/test_runtime.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using physics_test::Box;
using physics_test::Lines;
using physics_test::TriggerProbe;

// Notes each fixed step in the trigger log, before that step's physics runs.
class StepMarker : public engine::Behaviour {
 public:
  int steps = 0;
  void FixedUpdate() override { Lines().push_back("step " + std::to_string(++steps)); }
};

void RunSteps(engine::Runtime& rt, StepMarker& marker, int steps) {
  for (int guard = 0; marker.steps < steps && guard < 10 * steps + 10; ++guard) rt.Frame();
}

std::vector<std::string> Without(const std::vector<std::string>& lines, const char* prefix) {
  std::vector<std::string> out;
  for (auto& l : lines)
    if (l.rfind(prefix, 0) != 0) out.push_back(l);
  return out;
}

class TriggerTest : public ::testing::Test {
 protected:
  engine::Runtime rt{testing_support::QuietOptions()};
};
// The engine-semantics rules these tests hold the code to.
using TriggersNeedABodyAndCollidingLayers = TriggerTest;
using BothSidesHearInInstanceOrderUntilSwitchedOff = TriggerTest;
using BodiesDrivenByCodeNeverSleep = TriggerTest;
using SwitchingOffAColliderInsideDeliversExit = TriggerTest;

// A small box travels along x through a 2 m trigger box at the origin, 0.5 m per step,
// starting at x = -3: it overlaps at steps 4 to 8 (x = -1 ... 1).
TEST_F(TriggersNeedABodyAndCollidingLayers,
       MovingThroughATriggerBox_EntersStaysAndExitsOnTheRightSteps) {
  struct Case {
    const char* what;
    bool body;
    bool moverIsTrigger;
    bool zoneIgnoresMover;
    bool events;
  } cases[] = {
      {"kinematic body", true, false, false, true},
      {"two triggers meet", true, true, false, true},
      {"no body on either side", false, false, false, false},
      {"no body, two triggers", false, true, false, false},
      {"layers that do not collide", true, false, true, false},
  };
  for (const Case& c : cases) {
    engine::Runtime local(testing_support::QuietOptions());
    engine::LayerMask::SetLayerName(12, "Ghost");
    GameObject* zone = physics_test::TriggerBox("Zone", {0, 0, 0}, {2, 2, 2});
    zone->AddComponent<TriggerProbe>();
    GameObject* mover = Box("Mover", {-3, 0, 0}, {0.5f, 0.5f, 0.5f}, c.zoneIgnoresMover ? 12 : 0);
    mover->GetComponent<engine::Collider>()->SetIsTrigger(c.moverIsTrigger);
    if (c.body) physics_test::AddBody(mover, /*kinematic=*/true);
    mover->AddComponent<TriggerProbe>();
    auto* move = mover->AddComponent<physics_test::FixedMover>();
    move->step = {0.5f, 0, 0};
    auto* marker = mover->AddComponent<StepMarker>();
    if (c.zoneIgnoresMover) engine::Physics::IgnoreLayerCollision(0, 12);
    RunSteps(local, *marker, 11);

    std::vector<std::string> expected;
    for (int k = 1; k <= 11; ++k) {
      expected.push_back("step " + std::to_string(k));
      if (!c.events) continue;
      const char* phase = k == 4 ? "Enter" : (k >= 5 && k <= 8 ? "Stay" : (k == 9 ? "Exit" : ""));
      if (*phase == 0) continue;
      // Zone was made first: it has the smaller instance id and hears first.
      expected.push_back(std::string(phase) + " Zone <- Mover");
      expected.push_back(std::string(phase) + " Mover <- Zone");
    }
    EXPECT_EQ(Lines(), expected) << c.what;
  }
}

struct SwitchOff {
  const char* what;
  void (*act)(GameObject& mover);
  bool atOnce;          // delivered inside the call, not at the end-of-frame flush
  bool moverHearsExit;  // the mover's own behaviours are still live to hear it
};

TEST_F(SwitchingOffAColliderInsideDeliversExit,
       SwitchingOffTheColliderInside_DeliversExitOnce) {
  const SwitchOff cases[] = {
      {"collider disabled",
       [](GameObject& m) { m.GetComponent<engine::Collider>()->SetEnabled(false); }, true, true},
      {"object deactivated", [](GameObject& m) { m.SetActive(false); }, true, false},
      {"object destroyed", [](GameObject& m) { engine::Destroy(m); }, false, false},
      {"collider destroyed",
       [](GameObject& m) { engine::Destroy(m.GetComponent<engine::Collider>()); }, false, true},
  };
  for (const SwitchOff& c : cases) {
    engine::Runtime local(testing_support::QuietOptions());
    GameObject* zone = physics_test::TriggerBox("Zone", {0, 0, 0}, {2, 2, 2});
    zone->AddComponent<TriggerProbe>();
    GameObject* mover = Box("Mover", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    physics_test::AddBody(mover, /*kinematic=*/true);
    mover->AddComponent<TriggerProbe>();
    auto* marker = zone->AddComponent<StepMarker>();
    RunSteps(local, *marker, 3);
    ASSERT_EQ(Without(Lines(), "step"),
              (std::vector<std::string>{"Enter Zone <- Mover", "Enter Mover <- Zone",
                                        "Stay Zone <- Mover", "Stay Mover <- Zone",
                                        "Stay Zone <- Mover", "Stay Mover <- Zone"}))
        << c.what;
    Lines().clear();
    c.act(*mover);
    std::vector<std::string> exits{"Exit Zone <- Mover"};
    if (c.moverHearsExit) exits.push_back("Exit Mover <- Zone");
    EXPECT_EQ(Lines(), c.atOnce ? exits : std::vector<std::string>{}) << c.what;
    local.Frame();
    local.Frame();
    // Destruction waits for the end-of-frame flush: the step before it still has the pair.
    std::vector<std::string> after = Without(Lines(), "step");
    while (!c.atOnce && !after.empty() && after.front().rfind("Stay", 0) == 0)
      after.erase(after.begin());
    EXPECT_EQ(after, exits) << c.what << ": exactly once, nothing after";
  }
}

// A pooled bullet: a trigger that goes back to the pool (deactivates) on its first hit.
class PooledBullet : public engine::Behaviour {
 public:
  int hits = 0;
  void OnTriggerEnter(engine::Collider& other) override {
    ++hits;
    Lines().push_back("Hit " + other.name());
    gameObject().SetActive(false);
  }
};

TEST_F(BothSidesHearInInstanceOrderUntilSwitchedOff,
       ReceiverDeactivatedDuringDelivery_GetsNoMoreEvents) {
  GameObject* bullet = GameObject::Create("Bullet");
  bullet->AddComponent<engine::SphereCollider>()->SetIsTrigger(true);
  physics_test::AddBody(bullet, /*kinematic=*/true, /*gravity=*/false);
  auto* pooled = bullet->AddComponent<PooledBullet>();
  // Two enemies the bullet touches on the same step.
  Box("EnemyA", {0.6f, 0, 0}, {1, 1, 1})->AddComponent<TriggerProbe>();
  Box("EnemyB", {-0.6f, 0, 0}, {1, 1, 1})->AddComponent<TriggerProbe>();
  for (int i = 0; i < 10; ++i) rt.Frame();
  EXPECT_EQ(pooled->hits, 1);
  // A still hears the enter it was being given, then the exit; B never hears of it.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Hit EnemyA", "Enter EnemyA <- Bullet",
                                               "Exit EnemyA <- Bullet"}));
  // Back from the pool, still touching both: it hits again, once.
  Lines().clear();
  bullet->SetActive(true);
  for (int i = 0; i < 10; ++i) rt.Frame();
  EXPECT_EQ(pooled->hits, 2);
}

TEST_F(BothSidesHearInInstanceOrderUntilSwitchedOff,
       ColliderBelowABody_BodyObjectHearsTooInInstanceOrder) {
  GameObject* player = GameObject::Create("Player");
  player->AddComponent<TriggerProbe>();
  GameObject* feet = Box("Feet", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 0, &player->transform());
  feet->AddComponent<TriggerProbe>();
  physics_test::AddBody(player, /*kinematic=*/true);
  player->transform().SetPosition({10, 0, 0});
  GameObject* zone = physics_test::TriggerBox("Zone", {0, 0, 0});
  zone->AddComponent<TriggerProbe>();
  auto* marker = zone->AddComponent<StepMarker>();
  RunSteps(rt, *marker, 2);
  EXPECT_TRUE(Without(Lines(), "step").empty());
  player->transform().SetPosition({0, 0, 0});
  Lines().clear();
  RunSteps(rt, *marker, 3);
  EXPECT_EQ(Without(Lines(), "step"),
            (std::vector<std::string>{"Enter Player <- Zone", "Enter Feet <- Zone",
                                      "Enter Zone <- Feet"}));
}

TEST_F(BodiesDrivenByCodeNeverSleep, CharacterStandingStillInAVolume_KeepsGettingStay) {
  Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
  GameObject* zone = physics_test::TriggerBox("Zone", {0, 1, 0}, {4, 2, 4});
  zone->AddComponent<TriggerProbe>();
  auto* marker = zone->AddComponent<StepMarker>();
  GameObject* hero = Box("Hero", {0, 0.5f, 0}, {1, 1, 1});
  auto* heroBody = physics_test::AddBody(hero);
  heroBody->constraints = engine::RigidbodyConstraints::FreezeRotation;
  hero->AddComponent<physics_test::VelocityDriver>();  // sets zero every step
  // Stopped by code once, then left alone: still a body code drives.
  GameObject* guard = Box("Guard", {1.2f, 0.5f, 0}, {0.5f, 1, 0.5f});
  auto* guardBody = physics_test::AddBody(guard);
  guardBody->SetVelocity({0, 0, 0});
  GameObject* crate = Box("Crate", {5, 0.5f, 0}, {1, 1, 1});
  auto* crateBody = physics_test::AddBody(crate);
  RunSteps(rt, *marker, 300);  // 6 s: well past the time a resting body falls asleep
  int heroStays = 0, guardStays = 0;
  for (auto& l : Lines()) {
    heroStays += l == "Stay Zone <- Hero";
    guardStays += l == "Stay Zone <- Guard";
  }
  EXPECT_EQ(heroStays, 299);
  EXPECT_EQ(guardStays, 299);
  EXPECT_FALSE(heroBody->IsSleeping());
  EXPECT_FALSE(guardBody->IsSleeping());
  EXPECT_TRUE(crateBody->IsSleeping());  // left to itself, it sleeps
}

class Thrower : public engine::Behaviour {
 public:
  void OnTriggerEnter(engine::Collider&) override { throw std::runtime_error("boom"); }
};

TEST_F(TriggerTest, ThrowingReceiver_IsLoggedAndOthersStillHear) {
  engine::LogCapture cap;
  GameObject* zone = physics_test::TriggerBox("Zone", {0, 0, 0});
  zone->AddComponent<Thrower>();
  zone->AddComponent<TriggerProbe>();
  GameObject* mover = Box("Mover", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
  physics_test::AddBody(mover, /*kinematic=*/true);
  mover->AddComponent<TriggerProbe>();
  for (int i = 0; i < 3; ++i) rt.Frame();
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "std::runtime_error: boom"));
  ASSERT_GE(Lines().size(), 2u);
  EXPECT_EQ(Lines()[0], "Enter Zone <- Mover");
  EXPECT_EQ(Lines()[1], "Enter Mover <- Zone");
}

}  // namespace
