// Image geometry: fills, slices and fitted sprites, checked on the triangles it builds.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/image.h"
#include "engine/ui/sprite.h"
#include "engine/ui/vertex_helper.h"
#include "tests/support/ui_fixture.h"

namespace engine::uitest {
namespace {

// These tests set up one image on a canvas, ask it for its mesh and measure that mesh instead of
// comparing pixels. Each test changes fields on the shared image, then calls Mesh(), which runs
// PopulateMesh directly without stepping a frame. Area, bounds, index counts and single vertices
// are then compared with numbers worked out from the 400 x 100 rect. Settings must be in place
// before Mesh() is called, since the returned helper holds the geometry of that moment.
class ImageTest : public UIFixture {
 protected:
  ImageTest() { image = MakeImage("Bar", &MakeCanvas()->gameObject(), {0, 0, 400, 100}); }
  // Each call fills a new helper, so a test can change the image and call again without old
  // triangles adding to the counts or the area.
  VertexHelper Mesh() {
    VertexHelper vh;
    image->PopulateMesh(vh, MeshContext{});
    return vh;
  }
  static SpritePtr SpriteOfSize(int w, int h, Vector4 border = {}) {
    auto tex = std::make_shared<UITexture>(w, h);
    return Sprites::Create(tex, border);
  }
  Image* image;
};

// Both measures are needed: min and max give the bounding box of the filled part, while area
// catches missing or overlapping triangles that leave the box unchanged.
struct FillCase {
  const char* name;
  FillMethod method;
  int origin;
  float amount;
  float area;  // of the 400 x 100 rect
  Vector2 min, max;
};

// Area is amount x 40000, so a quarter gives 10000. Clockwise from the top, a quarter turn sweeps
// the upper-right quadrant, 200..400 by 50..100; from the bottom, a half turn sweeps the left
// half. An amount of 1.5 must give the same result as 1.
TEST_F(ImageTest, Filled_CoversTheFillAmountFromItsOrigin) {
  const FillCase cases[] = {
      {"half from the left", FillMethod::Horizontal, 0, 0.5f, 20000, {0, 0}, {200, 100}},
      {"quarter from the right", FillMethod::Horizontal, 1, 0.25f, 10000, {300, 0}, {400, 100}},
      {"half from the bottom", FillMethod::Vertical, 0, 0.5f, 20000, {0, 0}, {400, 50}},
      {"tenth from the top", FillMethod::Vertical, 1, 0.1f, 4000, {0, 90}, {400, 100}},
      {"radial half from the bottom", FillMethod::Radial360, 0, 0.5f, 20000, {0, 0}, {200, 100}},
      {"radial quarter from the top",
       FillMethod::Radial360,
       2,
       0.25f,
       10000,
       {200, 50},
       {400, 100}},
      {"radial full", FillMethod::Radial360, 0, 1, 40000, {0, 0}, {400, 100}},
      {"over one", FillMethod::Horizontal, 0, 1.5f, 40000, {0, 0}, {400, 100}},
  };
  image->type = ImageType::Filled;
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    image->fillMethod = c.method;
    image->fillOrigin = c.origin;
    image->fillAmount = c.amount;
    image->fillClockwise = true;
    VertexHelper vh = Mesh();
    EXPECT_NEAR(vh.Area(), c.area, 1.0f);
    Vector2 mn, mx;
    // The assertion stops the test if there are no bounds, because mn and mx would otherwise be
    // read without a value.
    ASSERT_TRUE(vh.Bounds(mn, mx));
    // The rect's pivot is its lower-left corner here, so local = rect coordinates.
    EXPECT_NEAR(mn.x, c.min.x, 1e-2f);
    EXPECT_NEAR(mn.y, c.min.y, 1e-2f);
    EXPECT_NEAR(mx.x, c.max.x, 1e-2f);
    EXPECT_NEAR(mx.y, c.max.y, 1e-2f);
  }
}

// The same quarter from the top as in the table above, but turned the other way, must land in the
// left half, x 0..200.
TEST_F(ImageTest, RadialFill_TurnsTheWayItIsTold) {
  image->type = ImageType::Filled;
  image->fillMethod = FillMethod::Radial360;
  image->fillOrigin = 2;  // top
  image->fillAmount = 0.25f;
  image->fillClockwise = false;  // from the top toward the left
  Vector2 mn, mx;
  ASSERT_TRUE(Mesh().Bounds(mn, mx));
  EXPECT_NEAR(mn.x, 0, 1e-2f);
  EXPECT_NEAR(mx.x, 200, 1e-2f);
  // Ray casts follow the fill: the empty part does not count as the shape.
  EXPECT_TRUE(image->ShapeContains({100, 90}));
  EXPECT_FALSE(image->ShapeContains({300, 90}));
}

TEST_F(ImageTest, EmptyFill_DrawsNothing) {
  image->type = ImageType::Filled;
  image->fillMethod = FillMethod::Horizontal;
  image->fillAmount = 0;
  EXPECT_EQ(Mesh().currentIndexCount(), 0);
}

TEST_F(ImageTest, Sliced_KeepsTheBordersAndStretchesTheMiddle) {
  image->sprite = SpriteOfSize(64, 64, {16, 16, 16, 16});
  image->type = ImageType::Sliced;
  VertexHelper vh = Mesh();
  // Nine slices of two triangles each need six indices per slice. Without the centre, eight slices
  // remain.
  EXPECT_EQ(vh.currentIndexCount(), 9 * 6);
  EXPECT_NEAR(vh.Area(), 400 * 100, 1.0f);
  // The lower-left slice is exactly the border, whatever the rect's size.
  const auto& v = vh.vertices();
  // Vertex 2 is the inner corner of the first slice. A 16 pixel border on a 64 pixel texture puts
  // its uv at 16 / 64 = 0.25.
  EXPECT_EQ(v[2].position, (Vector3{16, 16, 0}));
  EXPECT_NEAR(v[2].uv.x, 0.25f, 1e-6f);
  image->fillCenter = false;
  EXPECT_EQ(Mesh().currentIndexCount(), 8 * 6);
}

TEST_F(ImageTest, SlicedBordersWiderThanTheRect_ShrinkTogether) {
  image->sprite = SpriteOfSize(64, 64, {32, 32, 32, 32});
  image->type = ImageType::Sliced;
  // The left and right borders together want 64 units but the rect is only 40 wide. The mesh must
  // stay 40 wide, and the area check shows that the slices do not overlap.
  image->rectTransform().SetSizeDelta({40, 100});
  Vector2 mn, mx;
  VertexHelper vh = Mesh();
  ASSERT_TRUE(vh.Bounds(mn, mx));
  EXPECT_NEAR(mx.x - mn.x, 40, 1e-3f);
  EXPECT_NEAR(vh.Area(), 40 * 100, 1.0f);
}

TEST_F(ImageTest, PreserveAspect_FitsTheSpriteInsideTheRect) {
  image->sprite = SpriteOfSize(50, 50);
  image->preserveAspect = true;
  Vector2 mn, mx;
  ASSERT_TRUE(Mesh().Bounds(mn, mx));
  // A square in a 400 x 100 rect, placed by the pivot (lower-left).
  EXPECT_EQ(mn, (Vector2{0, 0}));
  EXPECT_EQ(mx, (Vector2{100, 100}));
  // Vertices are relative to the pivot, so centring it moves the same 100 x 100 square to -50..50.
  image->rectTransform().SetPivot({0.5f, 0.5f});
  ASSERT_TRUE(Mesh().Bounds(mn, mx));
  EXPECT_EQ(mn, (Vector2{-50, -50}));
  EXPECT_EQ(mx, (Vector2{50, 50}));
}

TEST_F(ImageTest, SetNativeSize_UsesTheSpritesPixels) {
  image->sprite = SpriteOfSize(128, 32);
  image->SetNativeSize();
  EXPECT_EQ(image->rectTransform().sizeDelta(), (Vector2{128, 32}));
}

TEST_F(ImageTest, ColourAndTint_MultiplyIntoTheVertices) {
  image->color = {1, 0.5f, 1, 0.8f};
  image->SetTint({0.5f, 1, 1, 0.5f});
  VertexHelper vh = Mesh();
  ASSERT_FALSE(vh.vertices().empty());
  Color c = vh.vertices()[0].color;
  // Channels multiply one by one: red 1 x 0.5, green 0.5 x 1, alpha 0.8 x 0.5 = 0.4.
  EXPECT_FLOAT_EQ(c.r, 0.5f);
  EXPECT_FLOAT_EQ(c.g, 0.5f);
  EXPECT_FLOAT_EQ(c.a, 0.4f);
}

}  // namespace
}  // namespace engine::uitest
