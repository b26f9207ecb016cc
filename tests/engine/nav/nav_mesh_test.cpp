// NavMesh queries: sampling the nearest point on the mesh and planning paths, with and
// without a mesh.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "engine/core/runtime.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_surface.h"
#include "tests/support/nav_test_level.h"
#include "tests/support/test_runtime.h"

namespace {

using engine::NavMeshHit;
using engine::NavMeshPath;
using engine::NavMeshPathStatus;
using engine::Vector3;
using engine::NavMesh::AllAreas;

class NavQueryTest : public ::testing::Test {
 protected:
  NavQueryTest() {
    nav_test::AddFloor();
    nav_test::AddWall();
    nav_test::AddIsland();
    nav_test::AddSurface()->BuildNavMesh();
  }
  engine::Runtime rt{testing_support::QuietOptions()};
};

struct SampleCase {
  std::string what;
  Vector3 point;
  float maxDistance;
  int32_t areaMask;
  bool hits;
  float distance;  // expected when it hits
  float tolerance;
  friend std::ostream& operator<<(std::ostream& os, const SampleCase& c) { return os << c.what; }
};

class SampleTest : public NavQueryTest, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(SampleTest, SamplePosition_FindsNearestMeshPointWithinRange) {
  const SampleCase c = GetParam();
  NavMeshHit hit;
  const bool found = engine::NavMesh::SamplePosition(c.point, hit, c.maxDistance, c.areaMask);
  ASSERT_EQ(found, c.hits) << c.what;
  EXPECT_EQ(hit.hit, c.hits);
  if (c.hits) {
    EXPECT_NEAR(hit.distance, c.distance, c.tolerance) << c.what;
    EXPECT_NEAR(Vector3::Distance(hit.position, c.point), hit.distance, 1e-4f);
    EXPECT_NEAR(hit.position.y, 0.0f, 0.2f) << c.what;  // on the floor's top
    EXPECT_EQ(hit.normal, Vector3::up());
  } else {
    EXPECT_EQ(hit.position, c.point);
    EXPECT_EQ(hit.distance, std::numeric_limits<float>::infinity());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Points, SampleTest,
    ::testing::Values(
        SampleCase{"on the floor", {3, 0, 3}, 1, AllAreas, true, 0, 0.05f},
        SampleCase{"above the floor, in range", {3, 1.5f, 3}, 2, AllAreas, true, 1.5f, 0.1f},
        SampleCase{"above the floor, out of range", {3, 1.5f, 3}, 1, AllAreas, false, 0, 0},
        SampleCase{"inside the wall", {0, 0, 0}, 2, AllAreas, true, 1.0f, 0.3f},
        SampleCase{"just off the floor's edge", {12, 0, 0}, 5, AllAreas, true, 2.5f, 0.3f},
        SampleCase{"far from everything", {60, 0, 0}, 5, AllAreas, false, 0, 0},
        SampleCase{"on the island", {30, 0, 0}, 1, AllAreas, true, 0, 0.05f},
        SampleCase{"zero range", {3, 0, 3}, 0, AllAreas, false, 0, 0},
        SampleCase{"walkable area only", {3, 0, 3}, 1, 1, true, 0, 0.05f},
        SampleCase{"no area", {3, 0, 3}, 1, 0, false, 0, 0}),
    [](const auto& tc) {
      std::string n = tc.param.what;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(NavQueryTest, CalculatePath_AcrossWall_CornersGoAroundIt) {
  NavMeshPath path;
  ASSERT_TRUE(engine::NavMesh::CalculatePath({0, 0, -5}, {0, 0, 5}, AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  ASSERT_GE(path.corners.size(), 3u);
  EXPECT_NEAR(nav_test::Flat(path.corners.front(), {0, 0, -5}), 0.0f, 0.01f);
  EXPECT_NEAR(nav_test::Flat(path.corners.back(), {0, 0, 5}), 0.0f, 0.01f);
  // No leg crosses the wall's footprint.
  for (size_t i = 1; i < path.corners.size(); ++i)
    for (int s = 0; s <= 50; ++s) {
      const Vector3 p = Vector3::Lerp(path.corners[i - 1], path.corners[i], float(s) / 50.0f);
      EXPECT_FALSE(nav_test::InsideWall(p)) << "leg " << i;
    }
  EXPECT_GT(path.Length(), 12.0f);
}

TEST_F(NavQueryTest, CalculatePath_ToIsland_IsPartialAndEndsAtNearestReachablePoint) {
  NavMeshPath path;
  ASSERT_TRUE(engine::NavMesh::CalculatePath({5, 0, 5}, {30, 0, 0}, AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
  ASSERT_GE(path.corners.size(), 2u);
  EXPECT_NEAR(path.corners.back().x, 9.5f, 0.3f);
  EXPECT_NEAR(path.corners.back().z, 0.0f, 0.5f);
}

TEST_F(NavQueryTest, CalculatePath_FromFarOffTheMesh_FailsWithInvalidPath) {
  NavMeshPath path;
  path.corners.push_back({1, 2, 3});  // left over from an earlier use
  EXPECT_FALSE(engine::NavMesh::CalculatePath({60, 0, 0}, {0, 0, 5}, AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
  EXPECT_TRUE(path.corners.empty());
  EXPECT_FALSE(engine::NavMesh::CalculatePath({0, 0, -5}, {60, 0, 0}, AllAreas, path));
  EXPECT_TRUE(path.corners.empty());
}

TEST(NavQueryNoMesh, Queries_WithoutMesh_FailCleanly) {
  engine::Runtime rt{testing_support::QuietOptions()};
  engine::LogCapture log;
  nav_test::AddFloor();  // geometry, but nothing built
  EXPECT_FALSE(engine::NavMesh::HasData());
  NavMeshHit hit;
  EXPECT_FALSE(engine::NavMesh::SamplePosition({0, 0, 0}, hit, 5, AllAreas));
  EXPECT_FALSE(hit.hit);
  NavMeshPath path;
  EXPECT_FALSE(engine::NavMesh::CalculatePath({0, 0, -5}, {0, 0, 5}, AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning) + log.Count(engine::LogLevel::Error), 0u);
}

}  // namespace
