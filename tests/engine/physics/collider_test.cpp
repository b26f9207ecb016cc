// Colliders: shapes that follow their object's scale, their world bounds, the solid
// triangles handed to the navigation build, mesh colliders, and fields from content.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "tests/support/physics_fixture.h"
#include "tests/support/test_runtime.h"

namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
namespace Physics = engine::Physics;

// Each component is checked on its own, and a difference equal to tol still passes, so a tol of 0
// asks for an exact match. The checks are EXPECT ones: a wrong x does not hide a wrong y or z.
void ExpectVec(Vector3 got, Vector3 want, float tol, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

class ColliderTest : public ::testing::Test {
 protected:
  // The test framework builds a new fixture for each test, so each one starts with its own
  // runtime.
  engine::Runtime rt{testing_support::QuietOptions()};
};

TEST_F(ColliderTest, Bounds_FollowCentreSizeAndTheObjectsScale) {
  GameObject* go = GameObject::Create("Crate");
  go->transform().SetPosition({1, 2, 3});
  auto* box = go->AddComponent<engine::BoxCollider>();
  box->SetCenter({0, 1, 0});
  box->SetSize({2, 2, 2});
  // Position (1, 2, 3) plus the offset (0, 1, 0) gives (1, 3, 3). Extents are half sizes, so a
  // size of 2 gives 1.
  ExpectVec(box->bounds().center, {1, 3, 3}, 1e-4f, "centre");
  ExpectVec(box->bounds().extents, {1, 1, 1}, 1e-4f, "extents");
  go->transform().SetLocalScale({2, 1, 3});  // the centre offset scales too
  // The offset lies only along y, where the scale stays 1, so the centre is still (1, 3, 3) while
  // the half sizes grow from 1 to 2, 1 and 3.
  ExpectVec(box->bounds().center, {1, 3, 3}, 1e-4f, "scaled centre");
  ExpectVec(box->bounds().extents, {2, 1, 3}, 1e-4f, "scaled extents");
  // A scaled parent scales its children's shapes.
  GameObject* parent = GameObject::Create("Big");
  parent->transform().SetLocalScale({2, 2, 2});
  GameObject* kid = GameObject::Create("Ball", &parent->transform());
  auto* sphere = kid->AddComponent<engine::SphereCollider>();
  // No radius is set here: the expected 1 is the default radius of 0.5 times the parent's scale of
  // 2.
  ExpectVec(sphere->bounds().extents, {1, 1, 1}, 1e-4f, "sphere under a scaled parent");
  // Disabled: no bounds.
  box->SetEnabled(false);
  ExpectVec(box->bounds().extents, {0, 0, 0}, 0, "disabled");
}

TEST_F(ColliderTest, Capsule_LiesAlongItsDirection) {
  struct Case {
    int direction;
    // The height runs from tip to tip with the round ends included: 3 / 2 = 1.5 along the chosen
    // axis, and the radius 0.5 across the other two.
    Vector3 extents;
  } cases[] = {{0, {1.5f, 0.5f, 0.5f}}, {1, {0.5f, 1.5f, 0.5f}}, {2, {0.5f, 0.5f, 1.5f}}};
  for (const Case& c : cases) {
    GameObject* go = GameObject::Create("Pill");
    auto* cap = go->AddComponent<engine::CapsuleCollider>();
    cap->SetRadius(0.5f);
    cap->SetHeight(3);
    cap->SetDirection(c.direction);
    ExpectVec(cap->bounds().extents, c.extents, 1e-3f, "direction " + std::to_string(c.direction));
  }
}

// Every triangle of a solid faces away from its inside: the nav mesh build reads the
// tops of floors as walkable only that way.
TEST_F(ColliderTest, AppendWorldTriangles_GivesClosedOutwardFacingSolidsInWorldSpace) {
  // An exact triangle count is asked only of the box, whose 6 faces of 2 triangles make 12. How
  // finely round shapes are cut is left open.
  struct Case {
    const char* what;
    void (*make)(GameObject&);
    size_t triangles;  // 0: any number
  } cases[] = {
      {"box",
       [](GameObject& g) {
         g.AddComponent<engine::BoxCollider>()->SetSize({2, 1, 4});
       },
       12},
      {"sphere", [](GameObject& g) { g.AddComponent<engine::SphereCollider>()->SetRadius(0.7f); },
       0},
      {"capsule along x",
       [](GameObject& g) {
         auto* c = g.AddComponent<engine::CapsuleCollider>();
         c->SetDirection(0);
         c->SetHeight(3);
       },
       0},
      {"capsule along z",
       [](GameObject& g) { g.AddComponent<engine::CapsuleCollider>()->SetDirection(2); }, 0},
      {"convex mesh from points",
       [](GameObject& g) {
         auto* m = g.AddComponent<engine::MeshCollider>();
         m->SetConvex(true);
         // The last point lies inside the hull of the others, and the index list is empty, so the
         // solid has to be built from the points alone.
         m->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {0.2f, 0.2f, 0.2f}},
                    {});
       },
       0},
  };
  for (const Case& c : cases) {
    // A negative scale on one axis turns every triangle's winding round. Unless the collider makes
    // up for that, the mirrored runs would give faces that point inward.
    for (bool mirrored : {false, true}) {
      const std::string what = std::string(c.what) + (mirrored ? ", mirrored" : "");
      GameObject* go = GameObject::Create(c.what);
      go->transform().SetPosition({5, 1, -2});
      go->transform().SetRotation(Quaternion::Euler(10, 30, 0));
      go->transform().SetLocalScale({mirrored ? -1.5f : 1.5f, 1, 1});
      c.make(*go);
      auto* col = go->GetComponent<engine::Collider>();
      // The list starts with a stray vertex, so indices written without adding the vertices
      // already there would point at it and fail the checks below.
      std::vector<Vector3> v{{99, 99, 99}};  // appended after what is there
      std::vector<int32_t> idx;
      col->AppendWorldTriangles(v, idx);
      // This has to stop the test on failure, because the triangle loop reads idx[t + 1] and idx[t
      // + 2] without a check of its own.
      ASSERT_EQ(idx.size() % 3, 0u) << what;
      if (c.triangles) {
        EXPECT_EQ(idx.size() / 3, c.triangles) << what;
      }
      // Twelve indices are four triangles, the fewest that can close a solid.
      ASSERT_GE(idx.size(), 12u) << what;
      // The average of the appended vertices lies inside a convex solid, which all these shapes
      // are. It serves as the inner point that faces must look away from, so the stray vertex 0 is
      // left out of it.
      Vector3 mid;
      for (size_t i = 1; i < v.size(); ++i) mid += v[i];
      mid = mid / float(v.size() - 1);
      engine::Bounds b = col->bounds();
      for (size_t t = 0; t < idx.size(); t += 3) {
        ASSERT_GE(idx[t], 1) << what;  // never the vertex that was there before
        Vector3 a = v[size_t(idx[t])], p = v[size_t(idx[t + 1])], q = v[size_t(idx[t + 2])];
        // The order of the corners sets the direction of this normal. Its dot product with the
        // line from mid to the triangle's centre is positive only when the face looks outward.
        Vector3 n = Vector3::Cross(p - a, q - a);
        if (n.sqrMagnitude() < 1e-12f) continue;  // a sliver at a pole
        EXPECT_GT(Vector3::Dot(n, (a + p + q) / 3.0f - mid), 0) << what << ", triangle " << t / 3;
      }
      // Ties the triangles to the world bounds: a vertex left in local space would fall outside
      // them. The check is one-sided, so bounds larger than the mesh still pass.
      for (size_t i = 1; i < v.size(); ++i)
        for (int k = 0; k < 3; ++k)
          EXPECT_LE(std::fabs(v[i][k] - b.center[k]), b.extents[k] + 0.02f) << what;
    }
  }
}

TEST_F(ColliderTest, MeshCollider_StaticTriangles_AreHitFromEitherSide) {
  GameObject* floor = GameObject::Create("Floor");
  auto* mesh = floor->AddComponent<engine::MeshCollider>();
  // Both triangles are wound so that their normals point up: for 0, 2, 1 the edges (10, 0, 10) and
  // (10, 0, 0) have the cross product (0, 100, 0).
  mesh->SetMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 2, 1, 0, 3, 2});
  engine::RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({1, 3, 1}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider, mesh);
  EXPECT_NEAR(hit.distance, 3, 1e-3f);
  EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
  // From below, the ray meets the back of the same triangles, 2 units up from y -2.
  ASSERT_TRUE(Physics::Raycast({1, -2, 1}, {0, 1, 0}, hit));
  EXPECT_NEAR(hit.distance, 2, 1e-3f);
  // x 6 is past the floor's edge at x 5.
  EXPECT_FALSE(Physics::Raycast({6, 3, 1}, {0, -1, 0}));
  // A box dropped on it lands.
  GameObject* crate = physics_test::Box("Crate", {0, 2, 0});
  physics_test::AddBody(crate);
  for (int i = 0; i < 120; ++i) rt.Frame();
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.05f);
}

TEST_F(ColliderTest, MeshCollider_BadIndices_AreLoggedAndDropped) {
  engine::LogCapture cap;
  GameObject* go = GameObject::Create("Ramp");
  auto* mesh = go->AddComponent<engine::MeshCollider>();
  // Of the seven indices, the lone 2 at the end goes first. Then 0, 1, 7 goes because only
  // vertices 0 to 2 exist, which leaves 0, 2, 1.
  mesh->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2, 1, 0, 1, 7, 2});
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error,
                           "MeshCollider on 'Ramp': 7 triangle indices is not a multiple of three; "
                           "the last 1 are dropped"));
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error,
                           "MeshCollider on 'Ramp': triangle index 7 is out of range (3 vertices); "
                           "1 triangle(s) dropped"));
  EXPECT_EQ(mesh->triangles(), (std::vector<int32_t>{0, 2, 1}));
  // The surviving triangle still works as a collider: (0.2, 0.2) is inside it, as x + z stays
  // below 1.
  EXPECT_TRUE(Physics::Raycast({0.2f, 1, 0.2f}, {0, -1, 0}));
}

TEST_F(ColliderTest, MeshCollider_NonConvexOnASimulatedBody_FallsBackToItsHull) {
  engine::LogCapture cap;
  // Centred at y -0.5 and 1 high, the floor has its top at y 0.
  physics_test::Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
  GameObject* shard = GameObject::Create("Shard");
  shard->transform().SetPosition({0, 3, 0});
  auto* mesh = shard->AddComponent<engine::MeshCollider>();
  // A tetrahedron given as triangles, not marked convex.
  mesh->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2});
  auto* rb = physics_test::AddBody(shard);
  // With rotation frozen the shard cannot tip on landing. Its base is at local y 0, so the
  // object's own y ends at the floor's height.
  rb->constraints = engine::RigidbodyConstraints::FreezeRotation;
  for (int i = 0; i < 150; ++i) rt.Frame();
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Warning,
                           "MeshCollider on 'Shard': a simulated Rigidbody cannot carry a "
                           "non-convex mesh; using its convex hull"));
  EXPECT_NEAR(shard->transform().position().y, 0, 0.05f);  // its flat base on the floor
}

TEST_F(ColliderTest, Content_FieldsLoadAndLiveCopiesKeepThem) {
  const char* text = R"({
    "name": "Door",
    "layer": 3,
    "components": [
      {"type": "BoxCollider", "center": [0, 1, 0], "size": [2, 2, 0.2], "isTrigger": true},
      {"type": "CapsuleCollider", "radius": 0.3, "height": 1.5, "direction": 2},
      {"type": "MeshCollider", "convex": true,
       "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]], "triangles": [0, 1, 2]},
      {"type": "Rigidbody", "mass": 3, "isKinematic": true, "constraints": "FreezeRotation"}
    ]
  })";
  // Capturing starts before the parse, so errors from reading the text count as well as those from
  // creating the object.
  engine::LogCapture cap;
  engine::TemplatePtr tmpl = engine::ParseTemplateText(text, "Door.json", false);
  ASSERT_NE(tmpl, nullptr);
  GameObject* door = engine::Instantiate(*tmpl);
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0u);
  // The second object is copied from the live door, not from the template, so the same checks also
  // prove that copying a live object keeps the fields.
  for (GameObject* go : {door, engine::Instantiate(*door)}) {
    auto* box = go->GetComponent<engine::BoxCollider>();
    auto* cap2 = go->GetComponent<engine::CapsuleCollider>();
    auto* mesh = go->GetComponent<engine::MeshCollider>();
    auto* rb = go->GetComponent<engine::Rigidbody>();
    ASSERT_TRUE(box && cap2 && mesh && rb);
    EXPECT_EQ(box->center(), Vector3(0, 1, 0));
    EXPECT_EQ(box->size(), Vector3(2, 2, 0.2f));
    EXPECT_TRUE(box->isTrigger());
    EXPECT_FLOAT_EQ(cap2->radius(), 0.3f);
    EXPECT_EQ(cap2->direction(), 2);
    EXPECT_TRUE(mesh->convex());
    EXPECT_EQ(mesh->vertices().size(), 4u);
    EXPECT_EQ(mesh->triangles(), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(rb->mass, 3);
    EXPECT_TRUE(rb->isKinematic);
    EXPECT_EQ(rb->constraints, engine::RigidbodyConstraints::FreezeRotation);
    // The body is listed after the box in the content, yet the box finds it. For the copy this
    // must be the copy's own body, not the first door's.
    EXPECT_EQ(box->attachedRigidbody(), rb);
  }
}

}  // namespace
