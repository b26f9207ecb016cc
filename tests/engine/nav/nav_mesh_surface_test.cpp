// NavMeshSurface: what geometry goes into the build, bad settings, empty levels, walkable
// meshes of any winding, and the surface's mesh following its enabled state.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_source.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh.h"
#include "engine/render/render_components.h"
#include "tests/support/nav_test_level.h"
#include "tests/support/test_runtime.h"

namespace {

using engine::NavMeshPath;
using engine::NavMeshSurface;
using engine::Vector3;
using engine::NavMesh::AllAreas;

// A path from one side of where the wall would be to the other: more than two corners
// when something blocks the middle.
bool MiddleBlocked() {
  NavMeshPath path;
  EXPECT_TRUE(engine::NavMesh::CalculatePath({0, 0, -5}, {0, 0, 5}, AllAreas, path));
  return path.corners.size() > 2;
}

struct CollectCase {
  std::string what;
  std::function<void(NavMeshSurface&)> place;  // puts the blocker (a 12 x 2 x 1 box) in
  bool blocks;
  friend std::ostream& operator<<(std::ostream& os, const CollectCase& c) { return os << c.what; }
};

class SurfaceCollectTest : public ::testing::TestWithParam<CollectCase> {
 protected:
  engine::Runtime rt{testing_support::QuietOptions()};
};

TEST_P(SurfaceCollectTest, BuildNavMesh_CollectsOnlyStaticSolidGeometry) {
  const CollectCase& c = GetParam();
  nav_test::AddFloor();
  NavMeshSurface* surface = nav_test::AddSurface();
  c.place(*surface);
  surface->BuildNavMesh();
  ASSERT_TRUE(surface->hasData());
  EXPECT_EQ(MiddleBlocked(), c.blocks) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Blockers, SurfaceCollectTest,
    ::testing::Values(
        CollectCase{"static_box", [](NavMeshSurface&) { nav_test::AddWall(); }, true},
        CollectCase{"trigger", [](NavMeshSurface&) { nav_test::AddWall()->SetIsTrigger(true); },
                    false},
        CollectCase{"kinematic_body",
                    [](NavMeshSurface&) {
                      auto* body =
                          nav_test::AddWall()->gameObject().AddComponent<engine::Rigidbody>();
                      body->isKinematic = true;
                    },
                    false},
        CollectCase{"simulated_body",
                    [](NavMeshSurface&) {
                      nav_test::AddWall()->gameObject().AddComponent<engine::Rigidbody>();
                    },
                    false},
        CollectCase{"child_of_a_body",
                    [](NavMeshSurface&) {
                      engine::GameObject* host = engine::GameObject::Create("Host");
                      host->AddComponent<engine::Rigidbody>()->isKinematic = true;
                      nav_test::AddWall()->transform().SetParent(&host->transform());
                    },
                    false},
        CollectCase{"disabled_collider",
                    [](NavMeshSurface&) { nav_test::AddWall()->SetEnabled(false); }, false},
        CollectCase{"inactive_object",
                    [](NavMeshSurface&) { nav_test::AddWall()->gameObject().SetActive(false); },
                    false},
        CollectCase{"layer_left_out",
                    [](NavMeshSurface& s) {
                      nav_test::AddWall()->gameObject().SetLayer(8);
                      s.layerMask = ~(1 << 8);
                    },
                    false},
        CollectCase{"layer_kept",
                    [](NavMeshSurface& s) {
                      nav_test::AddWall()->gameObject().SetLayer(8);
                      s.layerMask = (1 << 8) | 1;
                    },
                    true},
        CollectCase{"on_an_agent",
                    [](NavMeshSurface&) {
                      nav_test::AddWall()->gameObject().AddComponent<engine::NavMeshAgent>();
                    },
                    false},
        CollectCase{"nav_mesh_source_box",
                    [](NavMeshSurface&) {
                      engine::GameObject* go = engine::GameObject::Create("Crates");
                      go->transform().SetPosition({0, 1, 0});
                      go->AddComponent<engine::NavMeshSource>()->size = {12, 2, 1};
                    },
                    true}),
    [](const auto& tc) { return tc.param.what; });

struct SettingCase {
  std::string field;
  std::function<void(NavMeshSurface&)> spoil;
  std::string message;
  friend std::ostream& operator<<(std::ostream& os, const SettingCase& c) { return os << c.field; }
};

class SurfaceSettingsTest : public ::testing::TestWithParam<SettingCase> {
 protected:
  engine::Runtime rt{testing_support::QuietOptions()};
};

TEST_P(SurfaceSettingsTest, BuildNavMesh_BadSetting_NamesFieldAndKeepsPreviousMesh) {
  const SettingCase& c = GetParam();
  nav_test::AddFloor();
  nav_test::AddWall();
  NavMeshSurface* surface = nav_test::AddSurface();
  surface->BuildNavMesh();
  ASSERT_TRUE(engine::NavMesh::HasData());

  engine::LogCapture log;
  c.spoil(*surface);
  surface->BuildNavMesh();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.message)) << c.field;
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
  EXPECT_TRUE(surface->hasData());
  EXPECT_TRUE(MiddleBlocked());  // the old mesh still answers
}

const std::string kSurfaceName = "NavSurface (engine::NavMeshSurface): ";
const std::string kNotRebuilt = "; the navigation mesh was not rebuilt";

INSTANTIATE_TEST_SUITE_P(
    Fields, SurfaceSettingsTest,
    ::testing::Values(
        SettingCase{"cellSize", [](NavMeshSurface& s) { s.cellSize = 0; },
                    kSurfaceName + "cellSize must be 0.01 or more (it is 0)" + kNotRebuilt},
        SettingCase{"cellHeight", [](NavMeshSurface& s) { s.cellHeight = -1; },
                    kSurfaceName + "cellHeight must be 0.01 or more (it is -1)" + kNotRebuilt},
        SettingCase{"agentHeight", [](NavMeshSurface& s) { s.agentHeight = 0; },
                    kSurfaceName + "agentHeight must be more than 0 (it is 0)" + kNotRebuilt},
        SettingCase{"agentSlope", [](NavMeshSurface& s) { s.agentSlope = 95; },
                    kSurfaceName + "agentSlope must be in [0, 90) (it is 95)" + kNotRebuilt},
        SettingCase{"agentRadius", [](NavMeshSurface& s) { s.agentRadius = -0.5f; },
                    kSurfaceName + "agentRadius must be 0 or more (it is -0.5)" + kNotRebuilt},
        SettingCase{"minRegionArea", [](NavMeshSurface& s) { s.minRegionArea = -1; },
                    kSurfaceName + "minRegionArea must be 0 or more (it is -1)" + kNotRebuilt}),
    [](const auto& tc) { return tc.param.field; });

TEST(SurfaceBuild, BuildNavMesh_GridTooLarge_NamesCellSizeAndKeepsPreviousMesh) {
  engine::Runtime rt{testing_support::QuietOptions()};
  nav_test::AddFloor();
  NavMeshSurface* surface = nav_test::AddSurface();
  surface->BuildNavMesh();
  nav_test::AddBox("FarPost", {100, 0, 100}, {1, 1, 1});
  engine::LogCapture log;
  surface->cellSize = 0.01f;
  surface->BuildNavMesh();
  EXPECT_TRUE(log.ContainsSubstring(
      "NavSurface (engine::NavMeshSurface): the level is 11050 x 11050 cells at cellSize 0.01, "
      "more than one build takes (4096 x 4096); raise cellSize; the navigation mesh was not "
      "rebuilt"));
  EXPECT_TRUE(engine::NavMesh::HasData());
}

// Content with sizes or places no voxel grid can hold: the object is left out with an
// error naming it, and the rest of the level still gets its mesh.
struct FarCase {
  const char* name;
  std::function<void()> add;  // adds one object named "Far"
  friend std::ostream& operator<<(std::ostream& os, const FarCase& c) { return os << c.name; }
};

class SurfaceFarGeometryTest : public ::testing::TestWithParam<FarCase> {};

TEST_P(SurfaceFarGeometryTest, BuildNavMesh_ObjectBeyondTheWorld_IsLeftOutWithAnError) {
  engine::Runtime rt{testing_support::QuietOptions()};
  nav_test::AddFloor();
  GetParam().add();
  NavMeshSurface* surface = nav_test::AddSurface();
  engine::LogCapture log;
  surface->BuildNavMesh();
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
  EXPECT_TRUE(log.ContainsSubstring("NavSurface (engine::NavMeshSurface): object 'Far' in scene "));
  EXPECT_TRUE(log.ContainsSubstring(
      "reaches further than 100000 m from the origin along an axis, beyond what a navigation "
      "mesh covers; it is left out of the navigation mesh"));
  ASSERT_TRUE(surface->hasData());
  EXPECT_LE(surface->lastBuild().gridWidth, 100);  // the floor's 20 m only
  EXPECT_FALSE(MiddleBlocked());
}

INSTANTIATE_TEST_SUITE_P(
    Objects, SurfaceFarGeometryTest,
    ::testing::Values(FarCase{"huge_box",
                              [] {
                                nav_test::AddBox("Far", {0, -2, 0}, {1e9f, 1, 1e9f});
                              }},
                      FarCase{"tall_capsule",
                              [] {
                                engine::GameObject* go = engine::GameObject::Create("Far");
                                go->transform().SetPosition({5, 0, 5});
                                auto* capsule = go->AddComponent<engine::CapsuleCollider>();
                                capsule->SetRadius(0.5f);
                                capsule->SetHeight(1e38f);
                              }},
                      FarCase{"moved_far_away",
                              [] {
                                nav_test::AddBox("Far", {1e7f, 0, 0}, {4, 1, 4});
                              }}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(SurfaceBuild, BuildNavMesh_NothingWalkable_WarnsAndLeavesNoMesh) {
  engine::Runtime rt{testing_support::QuietOptions()};
  engine::LogCapture log;
  NavMeshSurface* surface = nav_test::AddSurface();
  surface->BuildNavMesh();
  EXPECT_FALSE(surface->hasData());
  EXPECT_FALSE(engine::NavMesh::HasData());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                           "NavSurface (engine::NavMeshSurface): no walkable geometry was found; "
                           "there is no navigation mesh"));
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

TEST(SurfaceBuild, BuildNavMesh_Rebuild_ReplacesMeshAndReportsIt) {
  engine::Runtime rt{testing_support::QuietOptions()};
  nav_test::AddFloor();
  NavMeshSurface* surface = nav_test::AddSurface();
  surface->BuildNavMesh();
  EXPECT_FALSE(MiddleBlocked());
  EXPECT_GT(surface->lastBuild().polygons, 0);
  EXPECT_EQ(surface->lastBuild().inputTriangles, 12);
  EXPECT_EQ(surface->lastBuild().gridWidth, 80);  // 20 m at 0.25 m

  nav_test::AddWall();
  surface->BuildNavMesh();
  EXPECT_TRUE(MiddleBlocked());
  EXPECT_EQ(surface->lastBuild().inputTriangles, 24);
}

TEST(SurfaceBuild, Surface_DisabledAndEnabled_TakesItsMeshAwayAndBack) {
  engine::Runtime rt{testing_support::QuietOptions()};
  nav_test::AddFloor();
  NavMeshSurface* surface = nav_test::AddSurface();
  surface->BuildNavMesh();
  surface->SetEnabled(false);
  EXPECT_FALSE(engine::NavMesh::HasData());
  EXPECT_TRUE(surface->hasData());  // kept for when it comes back
  surface->SetEnabled(true);
  EXPECT_TRUE(engine::NavMesh::HasData());
}

// A mesh whose triangles all wind the other way.
engine::MeshPtr Reversed(engine::MeshPtr m) {
  for (size_t t = 0; t + 2 < m->indices.size(); t += 3)
    std::swap(m->indices[t + 1], m->indices[t + 2]);
  return m;
}

struct WindingCase {
  std::string what;
  engine::MeshPtr mesh;
  friend std::ostream& operator<<(std::ostream& os, const WindingCase& c) { return os << c.what; }
};

class SourceWindingTest : public ::testing::TestWithParam<WindingCase> {};

TEST_P(SourceWindingTest, NavMeshSource_MeshOfEitherWinding_IsWalkableOnTop) {
  engine::Runtime rt{testing_support::QuietOptions()};
  engine::GameObject* go = engine::GameObject::Create("Deck");
  go->transform().SetPosition({0, 1, 0});
  go->AddComponent<engine::MeshFilter>()->mesh = GetParam().mesh;
  go->AddComponent<engine::NavMeshSource>();
  nav_test::AddSurface()->BuildNavMesh();
  engine::NavMeshHit hit;
  ASSERT_TRUE(engine::NavMesh::SamplePosition({0, 1, 0}, hit, 0.5f, AllAreas)) << GetParam().what;
  // On the top face, not on a face underneath.
  const float top = 1.0f + GetParam().mesh->bounds().max().y;
  EXPECT_NEAR(hit.position.y, top, 0.2f);
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, SourceWindingTest,
    ::testing::Values(WindingCase{"box", engine::MeshBuilder::Box({8, 1, 8})},
                      WindingCase{"reversed_box", Reversed(engine::MeshBuilder::Box({8, 1, 8}))},
                      WindingCase{"plane", engine::MeshBuilder::Plane(8, 8)},
                      WindingCase{"reversed_plane", Reversed(engine::MeshBuilder::Plane(8, 8))}),
    [](const auto& tc) { return tc.param.what; });

TEST(SurfaceBuild, BuildNavMesh_BrokenTriangles_AreLeftOutWithAWarning) {
  engine::Runtime rt{testing_support::QuietOptions()};
  engine::LogCapture log;
  auto mesh = engine::MeshBuilder::Plane(8, 8);
  mesh->indices.insert(mesh->indices.end(), {0, 1, 999});
  engine::GameObject* go = engine::GameObject::Create("Deck");
  go->AddComponent<engine::MeshFilter>()->mesh = mesh;
  go->AddComponent<engine::NavMeshSource>();
  NavMeshSurface* surface = nav_test::AddSurface();
  surface->BuildNavMesh();
  EXPECT_TRUE(surface->hasData());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                           "NavSurface (engine::NavMeshSurface): left out broken triangles (bad "
                           "index or coordinate): 1"));
}

}  // namespace
