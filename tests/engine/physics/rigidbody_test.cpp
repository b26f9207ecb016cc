// Rigid bodies: gravity and kinematic flags, forces, frozen axes, characters driven by
// velocity sliding along walls, compounds of child colliders, bodies removed, and the
// layer matrix.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "tests/support/physics_fixture.h"
#include "tests/support/test_runtime.h"

namespace {

using engine::ForceMode;
using engine::GameObject;
using engine::Quaternion;
using engine::Rigidbody;
using engine::RigidbodyConstraints;
using engine::Vector3;
using physics_test::AddBody;
using physics_test::Box;

// Counts fixed steps so a test can run an exact number of them.
class StepCounter : public engine::Behaviour {
 public:
  int steps = 0;
  void FixedUpdate() override { ++steps; }
};

class RigidbodyTest : public ::testing::Test {
 protected:
  void SetUp() override { counter = GameObject::Create("Clock")->AddComponent<StepCounter>(); }
  void Steps(int n) {
    int target = counter->steps + n;
    for (int guard = 0; counter->steps < target && guard < 10 * n + 10; ++guard) rt.Frame();
  }
  GameObject* Floor() { return Box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }

  engine::Runtime rt{testing_support::QuietOptions()};
  StepCounter* counter = nullptr;
};
// The engine-semantics rules these tests hold the code to.
using CollidersBelongToTheNearestBodyAbove = RigidbodyTest;
using BulletStepsWithTheEnginesFixedStep = RigidbodyTest;
using AnEnabledAgentOwnsItsBodysPosition = RigidbodyTest;

TEST_F(RigidbodyTest, GravityAndKinematicFlags_DecideWhetherABodyFalls) {
  struct Case {
    const char* what;
    bool gravity;
    bool kinematic;
    bool falls;
  } cases[] = {
      {"simulated with gravity", true, false, true},
      {"simulated without gravity", false, false, false},
      {"kinematic with gravity", true, true, false},
      {"kinematic without gravity", false, true, false},
  };
  std::vector<Rigidbody*> bodies;
  for (size_t i = 0; i < std::size(cases); ++i) {
    GameObject* go = Box(cases[i].what, {float(i) * 3, 10, 0});
    bodies.push_back(AddBody(go, cases[i].kinematic, cases[i].gravity));
  }
  Steps(50);  // one second
  for (size_t i = 0; i < std::size(cases); ++i) {
    float y = bodies[i]->transform().position().y;
    if (cases[i].falls) {
      // Free fall for 1 s: about half of g, stepped.
      EXPECT_NEAR(y, 10 - 0.5f * 9.81f, 0.15f) << cases[i].what;
      EXPECT_NEAR(bodies[i]->velocity().y, -9.81f, 0.05f) << cases[i].what;
    } else {
      EXPECT_EQ(y, 10) << cases[i].what;
    }
  }
  // Switching a flag at run time takes effect at the next step.
  bodies[1]->useGravity = true;
  bodies[2]->isKinematic = false;
  Steps(10);
  EXPECT_LT(bodies[1]->transform().position().y, 9.9f);
  EXPECT_LT(bodies[2]->transform().position().y, 9.9f);
}

// One Bullet step per fixed step of exactly 0.02 s, no sub-steps of Bullet's own: free
// fall follows the stepped sums v = g dt n, y = y0 - g dt^2 n (n + 1) / 2 to the float.
TEST_F(BulletStepsWithTheEnginesFixedStep, FreeFall_MatchesFiftyStepsOfTwentyMilliseconds) {
  GameObject* go = Box("Stone", {0, 10, 0});
  Rigidbody* rb = AddBody(go);
  Steps(50);
  const float g = 9.81f, dt = 0.02f;
  EXPECT_NEAR(rb->velocity().y, -g * dt * 50, 1e-4f);
  EXPECT_NEAR(go->transform().position().y, 10 - g * dt * dt * 50 * 51 / 2, 2e-4f);
  // With time stopped no step runs and nothing moves.
  engine::Time::SetTimeScale(0);
  Vector3 at = go->transform().position();
  for (int i = 0; i < 10; ++i) rt.Frame();
  EXPECT_EQ(go->transform().position(), at);
}

TEST_F(RigidbodyTest, FallingBox_RestsOnTheFloor) {
  Floor();
  GameObject* crate = Box("Crate", {0, 3, 0}, {1, 1, 1});
  AddBody(crate);
  Steps(150);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.03f);
}

TEST_F(RigidbodyTest, AddForce_EachModeChangesTheVelocityByItsRule) {
  struct Case {
    ForceMode mode;
    float expected;  // velocity along x after one step, for 10 on a 2 kg body
  } cases[] = {
      {ForceMode::Force, 10.0f / 2 * 0.02f},
      {ForceMode::Acceleration, 10.0f * 0.02f},
      {ForceMode::Impulse, 10.0f / 2},
      {ForceMode::VelocityChange, 10.0f},
  };
  for (const Case& c : cases) {
    GameObject* go = Box("Puck", {0, 0, float(int(c.mode)) * 3});
    Rigidbody* rb = AddBody(go, false, /*gravity=*/false);
    rb->mass = 2;
    rb->angularDrag = 0;
    Steps(1);
    rb->AddForce({10, 0, 0}, c.mode);
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, c.expected, 1e-4f) << int(c.mode);
    Steps(1);  // forces last one step, impulses are not repeated
    EXPECT_NEAR(rb->velocity().x, c.expected, 1e-4f) << int(c.mode);
  }
}

TEST_F(RigidbodyTest, AddForceAtPosition_OffCentre_AlsoSpinsTheBody) {
  GameObject* go = Box("Plank", {0, 5, 0}, {2, 0.2f, 0.2f});
  Rigidbody* rb = AddBody(go, false, false);
  Steps(1);
  rb->AddForceAtPosition({0, 1, 0}, {1, 5, 0}, ForceMode::Impulse);
  EXPECT_GT(rb->velocity().y, 0.9f);
  EXPECT_GT(rb->angularVelocity().z, 0.5f);  // pushed up at its +x end: turns about +z
}

TEST_F(RigidbodyTest, FrozenAxes_StayStillWhateverMovesThem) {
  GameObject* go = Box("Elevator", {0, 5, 0});
  Rigidbody* rb = AddBody(go);
  rb->constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation;
  rb->SetVelocity({1, 3, 0});
  rb->SetAngularVelocity({0, 2, 0});
  Steps(50);
  Vector3 p = go->transform().position();
  EXPECT_EQ(p.y, 5);
  EXPECT_NEAR(p.x, 1, 0.02f);
  EXPECT_LT(Quaternion::Angle(go->transform().rotation(), Quaternion::identity()), 1e-3f);
}

TEST_F(RigidbodyTest, VelocityDrivenCharacter_SlidesAlongADiagonalWallWithoutPassingIt) {
  Floor();
  // A wall across the path turned 45 degrees: its face looks back along -(1, 0, 1).
  GameObject* wall = Box("Wall", {0, 1, 5}, {20, 2, 1});
  wall->transform().SetRotation(Quaternion::Euler(0, 45, 0));
  const Vector3 across = wall->transform().forward();  // the wall's thickness direction
  const Vector3 along = wall->transform().right();

  GameObject* hero = GameObject::Create("Hero");
  auto* capsule = hero->AddComponent<engine::CapsuleCollider>();
  capsule->SetCenter({0, 1, 0});  // feet at the object's origin
  capsule->SetRadius(0.5f);
  capsule->SetHeight(2);
  Rigidbody* rb = AddBody(hero);
  rb->constraints = RigidbodyConstraints::FreezeRotation;
  hero->AddComponent<physics_test::VelocityDriver>()->target = {0, 0, 5};

  float deepest = -1e9f;
  for (int i = 0; i < 150; ++i) {
    Steps(1);
    Vector3 rel = hero->transform().position() - Vector3{0, 0, 5};
    deepest = std::max(deepest, Vector3::Dot(rel, across));
  }
  Vector3 rel = hero->transform().position() - Vector3{0, 0, 5};
  // Never past the near face (half the wall plus the capsule's radius), a little slop.
  EXPECT_LT(deepest, -1.0f + 0.05f);
  EXPECT_GT(deepest, -1.0f - 0.1f);  // and it did reach the wall
  // Slid a good way along the wall (the part of its push along the face).
  EXPECT_GT(std::fabs(Vector3::Dot(rel, along)), 3.0f);
  // Upright and on the floor the whole time.
  EXPECT_LT(Quaternion::Angle(hero->transform().rotation(), Quaternion::identity()), 1e-3f);
  EXPECT_NEAR(hero->transform().position().y, 0, 0.05f);
}

TEST_F(CollidersBelongToTheNearestBodyAbove,
       ColliderOnAChild_IsPartOfTheBodyAndMovesWithIt) {
  Floor();
  // The body has no collider of its own: only its child's box stops it on the floor.
  GameObject* player = GameObject::Create("Player");
  player->transform().SetPosition({0, 5, 0});
  GameObject* host = Box("Host", {0, 4, 0}, {1, 1, 1}, 0, &player->transform());
  Rigidbody* rb = AddBody(player);
  rb->constraints = RigidbodyConstraints::FreezeRotation;
  auto* hostCollider = host->GetComponent<engine::Collider>();
  EXPECT_EQ(hostCollider->attachedRigidbody(), rb);
  Steps(150);
  EXPECT_NEAR(host->transform().position().y, 0.5f, 0.03f);
  EXPECT_NEAR(player->transform().position().y, 1.5f, 0.03f);

  // Driven sideways, the child's shape goes along: queries find it where the body is.
  rb->SetVelocity({4, 0, 0});
  Steps(25);
  engine::RaycastHit hit;
  float x = host->transform().position().x;
  EXPECT_GT(x, 1.0f);
  ASSERT_TRUE(engine::Physics::Raycast({x, 0.5f, -5}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider, hostCollider);
  EXPECT_EQ(hit.rigidbody(), rb);
}

TEST_F(CollidersBelongToTheNearestBodyAbove,
       HostParentedUnderTheBody_JoinsItAndLeavesWhenUnparented) {
  Floor();
  GameObject* player = Box("Player", {0, 0.5f, 0}, {1, 1, 1});
  Rigidbody* playerBody = AddBody(player);
  playerBody->constraints = RigidbodyConstraints::FreezeRotation;
  // The host has its own (kinematic) body until it is taken.
  GameObject* host = Box("Host", {3, 0.5f, 0}, {1, 1, 1});
  Rigidbody* hostBody = AddBody(host, /*kinematic=*/true);
  Steps(5);
  auto* hostCollider = host->GetComponent<engine::Collider>();
  EXPECT_EQ(hostCollider->attachedRigidbody(), hostBody);

  engine::Destroy(hostBody);
  host->transform().SetParent(&player->transform(), false);
  host->transform().SetLocalPosition({0, 0, 1.5f});
  rt.Frame();  // the flush removes the host's body
  EXPECT_EQ(hostCollider->attachedRigidbody(), playerBody);
  auto* driver = player->AddComponent<physics_test::VelocityDriver>();
  driver->target = {0, 0, -3};
  Steps(25);
  float z = player->transform().position().z;
  EXPECT_LT(z, -1.2f);
  engine::RaycastHit hit;
  ASSERT_TRUE(engine::Physics::Raycast({5, 0.5f, z + 1.5f}, {-1, 0, 0}, hit));
  EXPECT_EQ(hit.collider, hostCollider);
  EXPECT_EQ(hit.rigidbody(), playerBody);

  // Let go: the host stays where it was dropped, as a static collider.
  host->transform().SetParent(nullptr, true);
  Vector3 dropped = host->transform().position();
  Steps(25);
  EXPECT_EQ(hostCollider->attachedRigidbody(), nullptr);
  EXPECT_EQ(host->transform().position(), dropped);
  ASSERT_TRUE(engine::Physics::Raycast({5, 0.5f, dropped.z}, {-1, 0, 0}, hit));
  EXPECT_EQ(hit.collider, hostCollider);
  EXPECT_EQ(hit.rigidbody(), nullptr);
}

TEST_F(RigidbodyTest, DestroyingTheBody_LeavesAStaticCollider) {
  GameObject* go = Box("Rock", {0, 10, 0});
  Rigidbody* rb = AddBody(go);
  Steps(10);
  float y = go->transform().position().y;
  EXPECT_LT(y, 10);
  engine::Destroy(rb);
  rt.Frame();
  EXPECT_EQ(go->GetComponent<Rigidbody>(), nullptr);
  y = go->transform().position().y;
  Steps(20);
  EXPECT_EQ(go->transform().position().y, y);
  EXPECT_EQ(go->GetComponent<engine::Collider>()->attachedRigidbody(), nullptr);
  EXPECT_TRUE(engine::Physics::Raycast({0, y, -5}, {0, 0, 1}));
}

TEST_F(RigidbodyTest, SleepAndWake_ASetVelocityWakesTheBody) {
  GameObject* go = Box("Ball", {0, 10, 0});
  Rigidbody* rb = AddBody(go, false, false);
  Steps(1);
  rb->Sleep();
  EXPECT_TRUE(rb->IsSleeping());
  rb->SetVelocity({0, 0, 2});
  EXPECT_FALSE(rb->IsSleeping());
  Steps(50);
  EXPECT_NEAR(go->transform().position().z, 2, 0.03f);
}

TEST_F(RigidbodyTest, KinematicMovePosition_PushesASimulatedBody) {
  Floor();
  GameObject* crate = Box("Crate", {2, 0.5f, 0}, {1, 1, 1});
  AddBody(crate);
  GameObject* pusher = Box("Pusher", {0, 0.5f, 0}, {1, 1, 1});
  Rigidbody* rb = AddBody(pusher, /*kinematic=*/true);
  for (int i = 1; i <= 50; ++i) {
    rb->MovePosition({0.04f * float(i), 0.5f, 0});
    Steps(1);
  }
  EXPECT_NEAR(pusher->transform().position().x, 2.0f, 1e-4f);
  EXPECT_GT(crate->transform().position().x, 2.9f);  // shoved ahead of the pusher
}

TEST_F(AnEnabledAgentOwnsItsBodysPosition,
       DrivenExternally_FollowsItsTransformAndIgnoresGravity) {
  GameObject* go = Box("Agent", {0, 2, 0});
  Rigidbody* rb = AddBody(go);
  rb->SetDrivenExternally(true);
  for (int i = 1; i <= 20; ++i) {
    go->transform().SetPosition({0.1f * float(i), 2, 0});
    Steps(1);
  }
  EXPECT_EQ(go->transform().position().y, 2);
  EXPECT_NEAR(go->transform().position().x, 2.0f, 1e-5f);
  rb->SetDrivenExternally(false);  // the agent let go: the body owns it again and falls
  Steps(10);
  EXPECT_LT(go->transform().position().y, 1.9f);
}

TEST_F(RigidbodyTest, LayerMatrix_IgnoredLayersPassThroughEachOther) {
  engine::LayerMask::SetLayerName(8, "Player");
  engine::LayerMask::SetLayerName(9, "PlayerBullet");
  Box("Floor", {0, -0.5f, 0}, {40, 1, 40}, /*layer=*/9);
  engine::Physics::IgnoreLayerCollision(8, 9);
  EXPECT_TRUE(engine::Physics::GetIgnoreLayerCollision(9, 8));
  EXPECT_FALSE(engine::Physics::GetIgnoreLayerCollision(8, 8));
  GameObject* ghost = Box("Ghost", {0, 2, 0}, {1, 1, 1}, /*layer=*/8);
  GameObject* crate = Box("Crate", {3, 2, 0}, {1, 1, 1}, /*layer=*/0);
  AddBody(ghost);
  AddBody(crate);
  Steps(100);
  EXPECT_LT(ghost->transform().position().y, -5);  // fell through
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.03f);
  // Colliding again from the next step on: a new ghost lands.
  engine::Physics::IgnoreLayerCollision(8, 9, false);
  GameObject* second = Box("Ghost2", {6, 2, 0}, {1, 1, 1}, 8);
  AddBody(second);
  Steps(100);
  EXPECT_NEAR(second->transform().position().y, 0.5f, 0.03f);
}

// Two runs of the same scene give the same poses, bit for bit.
TEST_F(RigidbodyTest, SameScene_TwoRuns_GiveIdenticalPoses) {
  auto run = [] {
    engine::Runtime local(testing_support::QuietOptions());
    auto* clock = GameObject::Create("Clock")->AddComponent<StepCounter>();
    Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    std::vector<GameObject*> crates;
    for (int i = 0; i < 12; ++i) {
      GameObject* go =
          Box("Crate", {float(i % 3) * 0.7f, 1.0f + float(i) * 1.1f, float(i % 2) * 0.4f});
      go->transform().SetRotation(Quaternion::Euler(float(i) * 7, float(i) * 13, 0));
      AddBody(go);
      crates.push_back(go);
    }
    for (int guard = 0; clock->steps < 200 && guard < 400; ++guard) local.Frame();
    std::vector<float> out;
    for (auto* go : crates) {
      Vector3 p = go->transform().position();
      Quaternion q = go->transform().rotation();
      out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return out;
  };
  std::vector<float> a = run(), b = run();
  EXPECT_EQ(a, b);
}

}  // namespace
