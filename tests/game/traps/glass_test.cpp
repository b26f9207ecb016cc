// Breakable glass: the cut itself (every part closed and convex, the volumes adding up to
// the whole) and the wall in the world, which a bullet breaks whoever fired it, leaving
// parts that are bodies of their own.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "engine/core/random.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/render_components.h"
#include "engine/scene/scene_manager.h"
#include "game/combat/bullet.h"
#include "game/core/simple_pool.h"
#include "game/traps/mesh_cut.h"
#include "game/traps/mesh_destroy.h"
#include "tests/support/combat_world.h"

namespace {

using engine::Vector3;
using traps::MeshPart;

// Closed: welded by position, every edge is walked once each way (by two triangles that
// agree on the winding).
::testing::AssertionResult Closed(const MeshPart& part) {
  using Key = std::tuple<long, long, long>;
  // Rounds to a millionth of a unit, so separate copies of a corner that differ only by float
  // noise get the same key; 0.075 becomes 75000. Comparing raw floats would report false gaps
  // between neighbouring faces.
  auto key = [](Vector3 p) {
    return Key{std::lround(p.x * 1e6), std::lround(p.y * 1e6), std::lround(p.z * 1e6)};
  };
  // Counts edges by direction: a to b and b to a are separate entries.
  std::map<std::pair<Key, Key>, int> edges;
  for (size_t i = 0; i + 2 < part.indices.size(); i += 3)
    for (int j = 0; j < 3; ++j) {
      Key a = key(part.vertices[part.indices[i + size_t(j)]]);
      Key b = key(part.vertices[part.indices[i + size_t((j + 1) % 3)]]);
      if (a == b) continue;  // a sliver's collapsed edge
      ++edges[{a, b}];
    }
  for (auto& [edge, count] : edges) {
    // A sound edge is walked once each way. A hole leaves an edge with no way back, and a triangle
    // wound the wrong way walks an edge in the same direction as its neighbour, which gives a
    // count of two.
    auto back = edges.find({edge.second, edge.first});
    if (count != 1 || back == edges.end() || back->second != 1)
      return ::testing::AssertionFailure() << "an open or doubled edge (" << count << " one way, "
                                           << (back == edges.end() ? 0 : back->second) << " back)";
  }
  return ::testing::AssertionSuccess();
}

// Convex: every corner lies on the inner side of every face's plane (slivers, whose planes
// rounding makes unsure, are left out).
::testing::AssertionResult Convex(const MeshPart& part) {
  for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
    Vector3 a = part.vertices[part.indices[i]], b = part.vertices[part.indices[i + 1]],
            c = part.vertices[part.indices[i + 2]];
    Vector3 n = Vector3::Cross(b - a, c - a);
    // The cross product's length is twice the triangle's area, so this skips areas below 0.00005.
    // It must come before the normalising, where so short a vector would give an unreliable
    // direction.
    if (n.magnitude() < 1e-4f) continue;
    n = n.normalized();
    // With outward winding the normal points out of the part, so a positive distance means a
    // corner lies outside that face. Up to 0.001 is put down to rounding.
    for (Vector3 p : part.vertices)
      if (Vector3::Dot(p - a, n) > 1e-3f)
        return ::testing::AssertionFailure()
               << "a corner stands out of a face by " << Vector3::Dot(p - a, n);
  }
  return ::testing::AssertionSuccess();
}

MeshPart Slab() { return MeshPart::FromMesh(*engine::MeshBuilder::Box({4, 3, 0.15f})); }

TEST(MeshCutTest, APlaneThroughASlabGivesTwoClosedHalvesOfTheRightVolumes) {
  const MeshPart whole = Slab();
  const float volume = SignedVolume(whole);
  ASSERT_NEAR(volume, 4 * 3 * 0.15f, 1e-4f);
  MeshPart right, left;
  // Cuts at x = 1 a slab reaching from -2 to 2. The side the normal points to, 1 wide, goes to the
  // first output with a volume of 0.45; the other 3 go to the second with 1.35.
  traps::SplitPart(whole, {1, 0, 0}, {1, 0, 0}, right, left);
  EXPECT_TRUE(Closed(right));
  EXPECT_TRUE(Closed(left));
  EXPECT_NEAR(SignedVolume(right), 1 * 3 * 0.15f, 1e-4f);
  EXPECT_NEAR(SignedVolume(left), 3 * 3 * 0.15f, 1e-4f);
  // Together with the next line this pins the cut face to x = 1 within 0.0001, which the volumes
  // alone would not locate.
  EXPECT_LT(right.bounds().min().x, 1.0001f);
  EXPECT_GT(right.bounds().min().x, 0.9999f);
}

TEST(MeshCutTest, APlaneThatMissesLeavesThePartWhole) {
  MeshPart above, below;
  // The plane passes through (0, 10, 0) and is tilted. Along its normal the slab's furthest corner
  // (2, 1.5, 0.075) reaches only about 1.9 against the plane's 10, so the whole slab lies on the
  // lower side.
  traps::SplitPart(Slab(), {0, 10, 0}, {0.2f, 1, 0.1f}, above, below);
  EXPECT_TRUE(above.empty());
  // The same number of indices means no triangle was split and no cap was added.
  EXPECT_EQ(below.indices.size(), Slab().indices.size());
}

TEST(MeshCutTest, RandomCascadesGiveClosedConvexPartsThatAddUpToTheWhole) {
  const MeshPart whole = Slab();
  const float volume = SignedVolume(whole);
  for (uint64_t seed : {1u, 2u, 3u, 42u}) {
    for (int cascades : {1, 3, 5}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(cascades) + " cuts");
      // Fixed seeds make a failing set of cuts repeatable, and the trace above names the seed and
      // the number of cuts.
      engine::RandomSource rng(seed);
      std::vector<MeshPart> parts = traps::CutRandomly(whole, cascades, rng);
      // Each round of cuts can at most double the parts, so five rounds give no more than 32.
      // There may be fewer, because a plane that misses a part leaves it whole.
      EXPECT_LE(parts.size(), size_t(1) << cascades);
      EXPECT_GE(parts.size(), 1u);
      float sum = 0;
      for (const MeshPart& p : parts) {
        EXPECT_TRUE(Closed(p));
        EXPECT_TRUE(Convex(p));
        EXPECT_GT(SignedVolume(p), 0) << "each part winds as the wall does";
        // Signed volumes are added, so a part wound inside out would lower the sum as well as fail
        // the check above.
        sum += SignedVolume(p);
      }
      EXPECT_NEAR(sum, volume, volume * 1e-3f);
    }
  }
}

class GlassWallTest : public ::testing::Test {
 protected:
  GlassWall* Wall(float z, int cascades) {
    engine::GameObject* go = engine::GameObject::Create("GlassWall");
    go->transform().SetPosition({0, 1.5f, z});
    // The uneven scale lets the tests tell whether the pieces keep the wall's scale or have it
    // baked into their meshes.
    go->transform().SetLocalScale({2, 1, 1});
    auto* filter = go->AddComponent<engine::MeshFilter>();
    filter->mesh = engine::MeshBuilder::Box({2, 3, 0.15f});
    filter->mesh->name = "Pane";
    go->AddComponent<engine::MeshRenderer>()->color = engine::Color{0.6f, 0.9f, 1, 0.4f};
    go->AddComponent<engine::BoxCollider>()->SetSize({2, 3, 0.15f});
    // The skin that catches fast shots, which would cross the thin pane between steps.
    auto* skin = go->AddComponent<engine::BoxCollider>();
    skin->SetIsTrigger(true);
    skin->SetSize({2, 3, 2});
    auto* glass = go->AddComponent<GlassWall>();
    glass->CutCascades = cascades;
    glass->ExplodeForce = 3;
    return glass;
  }
  // The broken pieces in the scene (the wall that made them is gone).
  static std::vector<engine::GameObject*> Parts() {
    // The wall itself carries only box colliders, so a mesh collider marks a piece. Pieces left
    // from an earlier wall would be found too and must be destroyed first.
    std::vector<engine::GameObject*> out;
    for (auto* c : engine::FindObjectsOfType<engine::MeshCollider>())
      out.push_back(&c->gameObject());
    return out;
  }
  combat_test::CombatWorld world_;
};

TEST_F(GlassWallTest, ABulletBreaksTheGlassWhoeverFiredIt) {
  // The unscaled mesh volume, 0.9. The wall's doubled x scale is left out because the pieces are
  // measured in mesh units too.
  const float paneVolume = 2 * 3 * 0.15f;
  for (BulletOwner owner : {BulletOwner::Player, BulletOwner::Enemy, BulletOwner::Boss}) {
    SCOPED_TRACE(int(owner));
    GlassWall* glass = Wall(4, 3);
    // Turns false once the wall is destroyed, which is how the test sees the break. The rotation
    // is copied beforehand because glass must not be used after that.
    engine::Ref<engine::GameObject> wall(glass->gameObject());
    const engine::Quaternion turn = glass->transform().rotation();
    world_.rt.Frame();
    auto* b = SimplePool::Spawn<Bullet>(world_.bulletTemplate, Vector3(0, 1.5f, 0),
                                        engine::Quaternion::identity());
    b->ResetBullet();
    // Fired from z = 0 straight along z at the height of the pane's centre, towards the wall at z
    // = 4.
    b->OnSpawn({0, 0, 1}, {0, 1.5f, 0}, 10, owner, nullptr);
    ASSERT_TRUE(world_.RunUntil([&] { return !wall; }, 120)) << "the pane broke";
    std::vector<engine::GameObject*> parts = Parts();
    ASSERT_GE(parts.size(), 2u);
    float sum = 0;
    for (engine::GameObject* part : parts) {
      EXPECT_EQ(part->name(), "GlassWall");
      EXPECT_EQ(part->transform().localScale(), Vector3(2, 1, 1));
      EXPECT_EQ(part->transform().rotation(), turn);
      auto* filter = part->GetComponent<engine::MeshFilter>();
      ASSERT_TRUE(filter && filter->mesh);
      EXPECT_EQ(filter->mesh->name, "Pane");
      // Repacks the piece's mesh so that the check used on bare cuts also covers what ended up in
      // the scene.
      MeshPart piece;
      piece.vertices = filter->mesh->vertices;
      piece.indices = filter->mesh->indices;
      EXPECT_TRUE(Closed(piece));
      sum += SignedVolume(piece);
      auto* collider = part->GetComponent<engine::MeshCollider>();
      ASSERT_NE(collider, nullptr);
      EXPECT_TRUE(collider->convex());
      auto* body = part->GetComponent<engine::Rigidbody>();
      ASSERT_NE(body, nullptr);
      EXPECT_FALSE(body->isKinematic);
    }
    EXPECT_NEAR(sum, paneVolume, paneVolume * 1e-3f) << "in the mesh's own units";
    // Clears the pieces, with a frame for the removal to take effect, so that Parts() finds only
    // the next owner's pieces.
    for (engine::GameObject* part : parts) engine::Destroy(part);
    world_.rt.Frame();
  }
}

TEST_F(GlassWallTest, ThePartsFlyApartAndFall) {
  GlassWall* glass = Wall(6, 2);
  world_.rt.Frame();
  glass->Explode();
  // Copied straight after the break, before more frames run, because the wall that holds the list
  // does not outlast the break.
  std::vector<engine::GameObject*> parts = glass->parts();
  world_.rt.RunFrames(30);
  for (engine::GameObject* part : parts) {
    // The wall stood at a height of 1.5, so after 30 frames any piece still there or higher has
    // not fallen.
    EXPECT_LT(part->transform().position().y, 1.5f) << "falling";
    EXPECT_NE(part->GetComponent<engine::Rigidbody>()->velocity(), Vector3::zero());
  }
}

}  // namespace
