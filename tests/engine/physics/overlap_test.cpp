// Overlap-sphere queries: layer masks, triggers, the parts of a compound body, and the
// order of the results.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "tests/support/physics_fixture.h"
#include "tests/support/test_runtime.h"

namespace {

using engine::GameObject;
using engine::Vector3;
namespace Physics = engine::Physics;
using physics_test::Box;

// A layer number is a bit position in a mask, so layer 9 is matched by 1 << 9.
constexpr int kEnemy = 9;
constexpr int kObstacle = 10;

// Keeps the order of the input, so comparing the names checks the order of the results as well as
// their members.
std::vector<std::string> Names(const std::vector<engine::Collider*>& cs) {
  std::vector<std::string> out;
  for (auto* c : cs) out.push_back(c->name());
  return out;
}

class OverlapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The names must be set before a test calls GetMask with them. The order of the boxes below
    // matters too, since the tests expect results in creation order.
    engine::LayerMask::SetLayerName(kEnemy, "Enemy");
    engine::LayerMask::SetLayerName(kObstacle, "Obstacle");
    // Around the origin: two enemies and a crate near, a wall farther, a coin trigger.
    Box("EnemyA", {1.5f, 0, 0}, {1, 1, 1}, kEnemy);
    Box("Crate", {0, 0, 1.5f}, {1, 1, 1}, kObstacle);
    Box("EnemyB", {-1.2f, 0, 0}, {1, 1, 1}, kEnemy);
    Box("FarWall", {6, 0, 0}, {1, 4, 4}, kObstacle);
    physics_test::TriggerBox("Coin", {0, 1.5f, 0}, {0.5f, 0.5f, 0.5f}, 0);
  }
  // Although declared below SetUp, the runtime is a member and so is built before SetUp runs and
  // creates objects.
  engine::Runtime rt{testing_support::QuietOptions()};
};

// The faces nearest the origin are at 1 for EnemyA and Crate, 0.7 for EnemyB and 5.5 for FarWall,
// which is what the radii are chosen around. EnemyB is the nearest but comes last, so the order is
// not by distance.
TEST_F(OverlapTest, OverlapSphere_ByMask_ReturnsTouchingCollidersInCreationOrder) {
  struct Case {
    const char* what;
    float radius;
    int32_t mask;
    std::vector<std::string> expected;
  } cases[] = {
      {"all layers, the coin trigger skipped",
       1.3f,
       engine::LayerMask::Everything,
       {"EnemyA", "Crate", "EnemyB"}},
      {"enemies only", 1.2f, engine::LayerMask::GetMask({"Enemy"}), {"EnemyA", "EnemyB"}},
      {"obstacles only", 1.2f, engine::LayerMask::GetMask({"Obstacle"}), {"Crate"}},
      {"a bigger sphere reaches the wall",
       5.6f,
       engine::LayerMask::GetMask({"Obstacle"}),
       {"Crate", "FarWall"}},
      {"too small to touch anything", 0.5f, engine::LayerMask::Everything, {}},
      {"nothing in the mask", 10, engine::LayerMask::Nothing, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, c.radius, c.mask)), c.expected) << c.what;
  EXPECT_TRUE(Physics::CheckSphere({0, 0, 0}, 1.2f));
  EXPECT_FALSE(Physics::CheckSphere({0, 0, 0}, 0.5f));
}

TEST_F(OverlapTest, OverlapSphere_Triggers_OnlyWhenAsked) {
  using Q = engine::QueryTriggerInteraction;
  // Mask 1 is layer 0 alone, where only the coin is. Its underside is at 1.5 - 0.25 = 1.25, so a
  // radius of 1.3 reaches it and only the trigger rule can keep it out.
  EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, 1.3f, 1)), (std::vector<std::string>{}));
  EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, 1.3f, 1, Q::Collide)),
            (std::vector<std::string>{"Coin"}));
  Physics::SetQueriesHitTriggers(true);
  EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, 1.3f, 1)), (std::vector<std::string>{"Coin"}));
  // An explicit Ignore wins over the global setting just turned on.
  EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, 1.3f, 1, Q::Ignore)),
            (std::vector<std::string>{}));
}

TEST_F(OverlapTest, OverlapSphere_InsideABox_FindsIt) {
  GameObject* hall = Box("Hall", {20, 0, 0}, {10, 10, 10});
  // The nearest face is 4 away and the radius is 0.5, so the sphere touches no surface: the box
  // has to count as a filled volume.
  EXPECT_EQ(Names(Physics::OverlapSphere({20, 1, 1}, 0.5f)), (std::vector<std::string>{"Hall"}));
  hall->GetComponent<engine::Collider>()->SetEnabled(false);
  EXPECT_TRUE(Physics::OverlapSphere({20, 1, 1}, 0.5f).empty());
}

TEST_F(OverlapTest, OverlapSphere_CompoundBody_ReportsEachTouchingPart) {
  GameObject* player = GameObject::Create("Player");
  player->transform().SetPosition({0, 0, 20});
  Box("Torso", {0, 1, 20}, {1, 2, 1}, 0, &player->transform());
  Box("Backpack", {0, 1, 19}, {1, 1, 0.5f}, 0, &player->transform());
  auto* body = physics_test::AddBody(player, /*kinematic=*/true);
  auto found = Physics::OverlapSphere({0, 1, 21}, 0.8f);
  // The sphere reaches down to z 20.2, inside the torso (19.5 to 20.5) but short of the backpack
  // (18.75 to 19.25). A hit on one part must not bring in the whole body.
  ASSERT_EQ(Names(found), (std::vector<std::string>{"Torso"}));
  EXPECT_EQ(found[0]->attachedRigidbody(), body);
  EXPECT_EQ(Names(Physics::OverlapSphere({0, 1, 19.5f}, 0.6f)),
            (std::vector<std::string>{"Torso", "Backpack"}));
  // Moving the body's object moves its parts for the next query.
  player->transform().SetPosition({0, 0, 30});
  EXPECT_TRUE(Physics::OverlapSphere({0, 1, 19.5f}, 0.6f).empty());
  // Player moved by 10 along z, so the sphere moves from 19.5 to 29.5 and finds both parts again,
  // with no frame run between.
  EXPECT_EQ(Names(Physics::OverlapSphere({0, 1, 29.5f}, 0.6f)),
            (std::vector<std::string>{"Torso", "Backpack"}));
}

TEST_F(OverlapTest, ActiveColliders_ListsEnabledCollidersInInstanceOrder) {
  auto all = Physics::ActiveColliders();
  // Coin is listed although it is a trigger, which an overlap query skips by default.
  EXPECT_EQ(Names(all), (std::vector<std::string>{"EnemyA", "Crate", "EnemyB", "FarWall", "Coin"}));
  GameObject::Find("Crate")->SetActive(false);
  EXPECT_EQ(Names(Physics::ActiveColliders()),
            (std::vector<std::string>{"EnemyA", "EnemyB", "FarWall", "Coin"}));
}

}  // namespace
