// Ray and sphere casts: layer masks, walls that block, child colliders reported as
// themselves, triggers skipped unless asked, and transforms moved by code seen at once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/runtime.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "tests/support/physics_fixture.h"
#include "tests/support/test_runtime.h"

namespace {

using engine::GameObject;
using engine::RaycastHit;
using engine::Vector3;
namespace Physics = engine::Physics;
using physics_test::Box;

constexpr int kWall = 8;
constexpr int kGlass = 9;

// Along +z from the origin: glass at z 3 (front face 2.9), a wall at z 5 (front face 4.5)
// and a target at z 10 (front face 9.5), each on its own layer.
class RaycastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::LayerMask::SetLayerName(kWall, "Wall");
    engine::LayerMask::SetLayerName(kGlass, "Glass");
    glass = Box("Glass", {0, 0, 3}, {4, 4, 0.2f}, kGlass);
    wall = Box("Wall", {0, 0, 5}, {4, 4, 1}, kWall);
    target = Box("Target", {0, 0, 10}, {1, 1, 1}, 0);
  }
  static std::string HitName(Vector3 origin, Vector3 dir, float maxDistance, int32_t mask,
                             float* distance = nullptr) {
    RaycastHit hit;
    if (!Physics::Raycast(origin, dir, hit, maxDistance, mask)) return "none";
    if (distance) *distance = hit.distance;
    return hit.collider->name();
  }

  engine::Runtime rt{testing_support::QuietOptions()};
  GameObject* glass = nullptr;
  GameObject* wall = nullptr;
  GameObject* target = nullptr;
};

TEST_F(RaycastTest, Raycast_ByMask_HitsTheNearestColliderOnAnAllowedLayer) {
  const int32_t glassBit = 1 << kGlass, wallBit = 1 << kWall, defaultBit = 1;
  struct Case {
    const char* what;
    int32_t mask;
    float maxDistance;
    const char* expected;
    float distance;
  } cases[] = {
      {"every layer: the glass is first", engine::LayerMask::Everything, Physics::Infinity, "Glass",
       2.9f},
      {"glass masked out: the wall blocks", ~glassBit, Physics::Infinity, "Wall", 4.5f},
      {"only the target's layer: passes glass and wall", defaultBit, Physics::Infinity, "Target",
       9.5f},
      {"layer names give the same mask", engine::LayerMask::GetMask({"Wall"}), 100, "Wall", 4.5f},
      {"no layers", engine::LayerMask::Nothing, Physics::Infinity, "none", 0},
      {"too short to reach the glass", engine::LayerMask::Everything, 2.5f, "none", 0},
      {"long enough for the wall only", wallBit, 4.6f, "Wall", 4.5f},
  };
  for (const Case& c : cases) {
    float d = -1;
    EXPECT_EQ(HitName({0, 0, 0}, {0, 0, 1}, c.maxDistance, c.mask, &d), c.expected) << c.what;
    if (std::string(c.expected) != "none") {
      EXPECT_NEAR(d, c.distance, 0.02f) << c.what;
    }
  }
}

TEST_F(RaycastTest, Raycast_Hit_ReportsPointNormalAndAnUnnormalisedDirectionWorks) {
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({1, 0.5f, 0}, {0, 0, 7}, hit));
  EXPECT_EQ(hit.collider, glass->GetComponent<engine::BoxCollider>());
  EXPECT_NEAR(hit.point.x, 1, 1e-3f);
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
  EXPECT_NEAR(hit.point.z, 2.9f, 0.02f);
  EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
  EXPECT_EQ(hit.transform(), &glass->transform());  // no body: the collider's own
  EXPECT_EQ(hit.rigidbody(), nullptr);
  // Beside every box, and a zero direction, hit nothing.
  EXPECT_FALSE(Physics::Raycast({3, 0, 0}, {0, 0, 1}));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}));
}

TEST_F(RaycastTest, RaycastAll_ReturnsEveryColliderOnceNearestFirst) {
  auto hits = Physics::RaycastAll({0, 0, 20}, {0, 0, -1});
  std::vector<std::string> names;
  for (auto& h : hits) names.push_back(h.collider->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Target", "Wall", "Glass"}));
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_NEAR(hits[0].distance, 9.5f, 0.02f);
  EXPECT_NEAR(hits[1].distance, 14.5f, 0.02f);
  EXPECT_NEAR(hits[2].distance, 16.9f, 0.02f);
  EXPECT_EQ(Physics::RaycastAll({0, 0, 20}, {0, 0, -1}, 12).size(), 1u);
}

TEST_F(RaycastTest, Raycast_ChildCollider_ReportsTheChildAndItsAncestry) {
  GameObject* guard = GameObject::Create("Guard");
  guard->transform().SetPosition({10, 0, 0});
  GameObject* head = Box("Head", {10, 1.5f, 0}, {0.5f, 0.5f, 0.5f}, 0, &guard->transform());
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({10, 1.5f, -5}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->name(), "Head");
  EXPECT_TRUE(hit.collider->transform().IsChildOf(guard->transform()));
  EXPECT_FALSE(hit.collider->transform().IsChildOf(wall->transform()));

  // With a body on the parent the child's shape is part of the body, and the hit still
  // names the child; transform() is the body's.
  auto* body = physics_test::AddBody(guard, /*kinematic=*/true);
  ASSERT_TRUE(Physics::Raycast({10, 1.5f, -5}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider, head->GetComponent<engine::BoxCollider>());
  EXPECT_EQ(hit.rigidbody(), body);
  EXPECT_EQ(hit.transform(), &guard->transform());
}

TEST_F(RaycastTest, Raycast_TriggerColliders_SkippedUnlessAsked) {
  GameObject* zone = physics_test::TriggerBox("Zone", {0, 0, 1}, {4, 4, 0.5f});
  using Q = engine::QueryTriggerInteraction;
  struct Case {
    bool global;
    Q q;
    const char* expected;
  } cases[] = {
      {false, Q::UseGlobal, "Glass"}, {false, Q::Collide, "Zone"}, {false, Q::Ignore, "Glass"},
      {true, Q::UseGlobal, "Zone"},   {true, Q::Ignore, "Glass"},  {true, Q::Collide, "Zone"},
  };
  for (const Case& c : cases) {
    Physics::SetQueriesHitTriggers(c.global);
    RaycastHit hit;
    ASSERT_TRUE(
        Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, engine::LayerMask::Everything, c.q));
    EXPECT_EQ(hit.collider->name(), c.expected) << "global " << c.global << " q " << int(c.q);
  }
  Physics::SetQueriesHitTriggers(false);
  // Turning the trigger into a solid takes effect for the next query.
  zone->GetComponent<engine::BoxCollider>()->SetIsTrigger(false);
  EXPECT_EQ(HitName({0, 0, 0}, {0, 0, 1}, 100, engine::LayerMask::Everything), "Zone");
}

TEST_F(RaycastTest, Raycast_DisabledOrInactiveColliders_AreNotHit) {
  glass->GetComponent<engine::BoxCollider>()->SetEnabled(false);
  EXPECT_EQ(HitName({0, 0, 0}, {0, 0, 1}, 100, engine::LayerMask::Everything), "Wall");
  wall->SetActive(false);
  EXPECT_EQ(HitName({0, 0, 0}, {0, 0, 1}, 100, engine::LayerMask::Everything), "Target");
  engine::Destroy(target);
  rt.Frame();
  EXPECT_EQ(HitName({0, 0, 0}, {0, 0, 1}, 100, engine::LayerMask::Everything), "none");
  wall->SetActive(true);
  EXPECT_EQ(HitName({0, 0, 0}, {0, 0, 1}, 100, engine::LayerMask::Everything), "Wall");
}

TEST_F(RaycastTest, Raycast_TransformMovedByCode_IsSeenAtOnce) {
  // Moved, rotated and rescaled in the same frame as the query, with no step between.
  wall->transform().SetPosition({0, 0, 2});
  float d = 0;
  EXPECT_EQ(HitName({0, 0, 0}, {0, 0, 1}, 100, engine::LayerMask::Everything, &d), "Wall");
  EXPECT_NEAR(d, 1.5f, 0.02f);
  wall->transform().SetLocalScale({1, 1, 2});  // 2 deep now
  EXPECT_EQ(HitName({0, 0, 0}, {0, 0, 1}, 100, engine::LayerMask::Everything, &d), "Wall");
  EXPECT_NEAR(d, 1.0f, 0.02f);
  // A bar along x turned a quarter about y lies along z.
  GameObject* bar = Box("Bar", {20, 0, 0}, {6, 1, 1});
  EXPECT_FALSE(Physics::Raycast({19, 0, 2.5f}, {1, 0, 0}, 5.0f));
  bar->transform().SetRotation(engine::Quaternion::Euler(0, 90, 0));
  EXPECT_EQ(HitName({18, 0, 2.5f}, {1, 0, 0}, 5, engine::LayerMask::Everything, &d), "Bar");
  EXPECT_NEAR(d, 1.5f, 0.02f);
  // A moved parent carries its child's collider.
  GameObject* parent = GameObject::Create("Parent");
  Box("Kid", {0, 0, 0}, {1, 1, 1}, 0, &parent->transform());
  parent->transform().SetPosition({-10, 0, 0});
  EXPECT_EQ(HitName({-10, 0, -5}, {0, 0, 1}, 100, engine::LayerMask::Everything), "Kid");
}

TEST_F(RaycastTest, Raycast_WithoutAutoSync_SeesTheLastSyncedPose) {
  rt.Frame();
  rt.Frame();  // a physics step has placed everything
  Physics::SetAutoSyncTransforms(false);
  wall->transform().SetPosition({0, 0, 2});
  glass->SetActive(false);
  float d = 0;
  EXPECT_EQ(HitName({0, 0, 0}, {0, 0, 1}, 100, engine::LayerMask::Everything, &d), "Wall");
  EXPECT_NEAR(d, 4.5f, 0.02f);  // where it was
  Physics::SyncTransforms();
  EXPECT_EQ(HitName({0, 0, 0}, {0, 0, 1}, 100, engine::LayerMask::Everything, &d), "Wall");
  EXPECT_NEAR(d, 1.5f, 0.02f);
}

TEST_F(RaycastTest, SphereCast_StopsWhereTheSphereFirstTouches) {
  RaycastHit hit;
  // Passes beside the target's edge with a ray, not with a fat sphere.
  EXPECT_FALSE(Physics::Raycast({0.8f, 0, 20}, {0, 0, -1}, 5.0f));
  ASSERT_TRUE(Physics::SphereCast({0.8f, 0, 20}, 0.5f, {0, 0, -1}, hit, 15));
  EXPECT_EQ(hit.collider->name(), "Target");
  // It meets the box's edge (x 0.5, z 10.5) 0.3 off its centre line: at z 10.9.
  EXPECT_NEAR(hit.distance, 9.1f, 0.05f);
  EXPECT_FALSE(Physics::SphereCast({0.8f, 0, 20}, 0.5f, {0, 0, -1}, hit, 9.0f));
}

}  // namespace
