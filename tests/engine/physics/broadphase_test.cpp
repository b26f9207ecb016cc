// The broadphase: colliders without a body (walls, floors, static trigger volumes) never
// pair with each other, so they are never even offered as a pair, however many overlap;
// a body among them still meets every one.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/physics/internal/raw_bullet_probe.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "tests/support/physics_fixture.h"
#include "tests/support/test_runtime.h"

namespace {

using engine::Vector3;

class BroadphaseTest : public ::testing::Test {
 protected:
  engine::Runtime rt{testing_support::QuietOptions()};

  static uint64_t Offered() {
    return engine::detail::PairFilterCalls(engine::PhysicsWorld::Current());
  }
};

TEST_F(BroadphaseTest, StaticCollidersInOnePlaceAreNeverOfferedAsPairs) {
  constexpr int kWalls = 300;  // tested against each other: 44850 pairs
  for (int i = 0; i < kWalls; ++i) physics_test::Box("Wall " + std::to_string(i), {0, 0, 0});
  physics_test::TriggerBox("Static zone", {0, 0, 0});
  rt.RunFrames(3);
  EXPECT_EQ(Offered(), 0u);

  // Moved by code, a wall is tested again, against the others too; still no pair.
  engine::GameObject::Find("Wall 7")->transform().SetPosition({0.1f, 0, 0});
  rt.RunFrames(3);
  EXPECT_EQ(Offered(), uint64_t(kWalls));  // the other walls and the zone
  // Queries still see every wall (and the zone, when asked for triggers).
  EXPECT_EQ(engine::Physics::OverlapSphere({0, 0, 0}, 0.1f, engine::Physics::AllLayers,
                                           engine::QueryTriggerInteraction::Collide)
                .size(),
            size_t(kWalls + 1));
}

TEST_F(BroadphaseTest, ABodyAmongStaticCollidersMeetsEachOfThem) {
  constexpr int kWalls = 50;
  for (int i = 0; i < kWalls; ++i) physics_test::Box("Wall " + std::to_string(i), {0, 0, 0});
  rt.RunFrames(1);
  engine::GameObject* mover = physics_test::TriggerBox("Mover", {0, 0, 0});
  physics_test::AddBody(mover, /*kinematic=*/true);
  mover->AddComponent<physics_test::TriggerProbe>();
  rt.RunFrames(3);
  const auto& lines = physics_test::Lines();
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(),
                    [](const std::string& l) { return l.rfind("Enter Mover <- Wall ", 0) == 0; }),
      kWalls);
}

}  // namespace
