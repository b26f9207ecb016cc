// Round primitives carry a coarser copy for the lowest quality level: fewer triangles, the
// same size, and never drawn once the mesh was changed after the copy was made.

#include <gtest/gtest.h>

#include <functional>

#include "engine/render/mesh.h"

namespace {

using engine::MeshBuilder::Capsule;
using engine::MeshBuilder::Cone;
using engine::MeshBuilder::Cylinder;
using engine::MeshBuilder::Sphere;

struct RoundCase {
  const char* name;
  std::function<engine::MeshPtr()> make;
};

class RoundMeshLowDetail : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundMeshLowDetail, HasFewerTrianglesOverTheSameBounds) {
  engine::MeshPtr full = GetParam().make();
  const engine::Mesh& low = full->ForLowDetail();
  ASSERT_NE(&low, full.get());
  EXPECT_LT(low.indices.size(), full->indices.size());
  EXPECT_EQ(low.name, full->name);
  engine::Bounds a = full->bounds(), b = low.bounds();
  // The coarse copy stays inside the full shape and reaches its top and bottom.
  EXPECT_NEAR(b.min().y, a.min().y, 1e-4f);
  EXPECT_NEAR(b.max().y, a.max().y, 1e-4f);
  EXPECT_LE(b.extents.x, a.extents.x + 1e-4f);
  EXPECT_GT(b.extents.x, a.extents.x * 0.8f);
}

INSTANTIATE_TEST_SUITE_P(
    Primitives, RoundMeshLowDetail,
    testing::Values(RoundCase{"Sphere", [] { return Sphere(0.3f); }},
                    RoundCase{"Capsule", [] { return Capsule(0.4f, 1.2f); }},
                    RoundCase{"Cylinder", [] { return Cylinder(0.06f, 0.6f); }},
                    RoundCase{"Cone", [] { return Cone(); }}),
    [](const testing::TestParamInfo<RoundCase>& info) { return std::string(info.param.name); });

TEST(MeshLowDetail, AChangedMeshDrawsItself) {
  engine::MeshPtr m = Sphere();
  ASSERT_NE(&m->ForLowDetail(), m.get());
  m->vertices[0].y += 1;
  m->MarkChanged();
  EXPECT_EQ(&m->ForLowDetail(), m.get());
}

TEST(MeshLowDetail, ShapesThatAreAlreadyCoarseHaveNoCopy) {
  engine::MeshPtr six = Cylinder(0.5f, 1, 6);  // two thirds would be below six segments
  EXPECT_EQ(&six->ForLowDetail(), six.get());
  engine::MeshPtr box = engine::MeshBuilder::Box();
  EXPECT_EQ(&box->ForLowDetail(), box.get());
}

}  // namespace
