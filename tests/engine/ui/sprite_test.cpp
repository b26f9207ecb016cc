// Sprites from shape definitions and PNG files, and the checks made on them.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/platform/window.h"
#include "engine/ui/sprite.h"
#include "engine/ui/sprite_raster.h"
#include "tests/support/test_runtime.h"

namespace engine {
namespace {

// Checks sprites at three levels: loading by path from the fixture content, the distance function
// behind drawn shapes, and PNG decoding from bytes in memory. Tests on the fixture class get a
// runtime whose content root is the folder returned here, so short paths such as Sprites/Dot
// resolve against it. Failed loads return null and are judged by the log, while the decoder hands
// its message back through a string. Pixels are read with y counted from the bottom row.
std::string FixtureContent() {
  return std::string(PARASITE_SOURCE_DIR) + "/tests/engine/ui/fixtures";
}

float Alpha(const Sprite& s, int x, int y) { return float(s.texture->PixelAt(x, y)[3]) / 255.0f; }

class SpriteTest : public ::testing::Test {
 protected:
  Runtime rt{testing_support::QuietOptions(FixtureContent())};
};

TEST_F(SpriteTest, ShapeSprite_IsDrawnWithSoftEdgesAndCached) {
  SpritePtr dot = Sprites::Load("Sprites/Dot");
  ASSERT_TRUE(dot);
  EXPECT_EQ(dot->texture->width(), 64);
  EXPECT_FLOAT_EQ(Alpha(*dot, 32, 32), 1);  // centre
  EXPECT_FLOAT_EQ(Alpha(*dot, 0, 0), 0);    // corner, outside the circle
  float edge = Alpha(*dot, 32, 0);          // on the rim: partly covered
  EXPECT_GT(edge, 0);
  // A value strictly between 0 and 1 shows that the rim is blended; a hard cut would give exactly
  // one of the two.
  EXPECT_LT(edge, 1);
  // The second load must return the same object, not an equal copy.
  EXPECT_EQ(Sprites::Load("Sprites/Dot"), dot);
  EXPECT_EQ(dot->path, "Sprites/Dot");
}

TEST_F(SpriteTest, RoundedRectSprite_HasClearCornersAndItsBorders) {
  SpritePtr panel = Sprites::Load("Sprites/Panel");
  ASSERT_TRUE(panel);
  EXPECT_FLOAT_EQ(Alpha(*panel, 0, 0), 0);
  // x = 48 lies beyond the 32-unit left border, so this samples the straight edge and not the
  // rounded corner.
  EXPECT_FLOAT_EQ(Alpha(*panel, 48, 1), 1);  // the straight bottom edge is solid
  EXPECT_EQ(panel->border, (Vector4{32, 32, 32, 32}));
}

TEST(SpriteShapes, Distances_AreNegativeInsideAndZeroOnTheOutline) {
  struct Case {
    const char* name;
    SpriteShape shape;
    Vector2 inside, onEdge, outside;
  };
  SpriteShape rect;
  rect.type = SpriteShape::Type::Rect;
  // At (1, 1) the nearest corner arc is centred on (10, 10), about 12.73 away; less the radius of
  // 10, that point is about 2.73 outside, though it is within the plain rectangle.
  rect.width = 100, rect.height = 50, rect.radius = 10;
  SpriteShape circle;
  circle.type = SpriteShape::Type::Circle;
  circle.center = {50, 50}, circle.radius = 20;
  SpriteShape ring = circle;
  ring.type = SpriteShape::Type::Ring;
  // The thickness is taken inward from the radius, so the band runs from 15 to 20 units off the
  // centre: 17 is inside it, 20 is on its outer edge.
  ring.thickness = 5;
  SpriteShape line;
  line.type = SpriteShape::Type::Line;
  // The width is split over both sides of the segment, which puts the outline 5 units from it.
  line.from = {0, 0}, line.to = {100, 0}, line.lineWidth = 10;
  SpriteShape tri;
  tri.type = SpriteShape::Type::Polygon;
  // The slanted side is x + y = 100, so (50, 50) lies on it and (60, 60) beyond it.
  tri.points = {{0, 0}, {100, 0}, {0, 100}};
  const Case cases[] = {
      {"rounded rect", rect, {50, 25}, {50, 50}, {1, 1}},  // the corner is cut
      {"circle", circle, {50, 50}, {70, 50}, {75, 50}},
      {"ring", ring, {67, 50}, {70, 50}, {50, 50}},  // the middle is a hole
      {"line", line, {50, 4}, {50, 5}, {50, 6}},
      {"triangle", tri, {10, 10}, {50, 50}, {60, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LT(ShapeDistance(c.shape, c.inside), 0);
    EXPECT_NEAR(ShapeDistance(c.shape, c.onEdge), 0, 1e-3f);
    EXPECT_GT(ShapeDistance(c.shape, c.outside), 0);
  }
}

TEST_F(SpriteTest, BadSprites_LogWhatAndWhere) {
  struct Case {
    const char* path;
    const char* message;  // part of the error
  };
  const Case cases[] = {
      {"Sprites/BadShape", "BadShape.json: shapes[1], field 'type': unknown shape 'hexagon'"},
      {"Sprites/TooBig", "TooBig.json, field 'size': each side must be 1 to 4096"},
      {"Sprites/Escape",
       "Escape.json, field 'image': '../../secret.png' leaves the sprite's folder"},
      {"Sprites/Missing", "no sprite at 'Sprites/Missing'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A new capture for each case, so a message logged by an earlier one cannot satisfy this
    // check.
    LogCapture cap;
    EXPECT_EQ(Sprites::Load(c.path), nullptr);
    EXPECT_TRUE(cap.ContainsSubstring(c.message));
  }
}

TEST_F(SpriteTest, Png_IsDecodedBottomRowFirst) {
  // 2 x 2: top row red, bottom row blue.
  std::vector<uint8_t> rgba = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 128};
  std::string dir = testing_support::MakeTempDir("ui-png");
  std::string file = dir + "/Tiny.png";
  std::string error;
  ASSERT_TRUE(WritePng(file, rgba, 2, 2, error)) << error;
  std::ifstream in(file, std::ios::binary);
  // The decoder takes the whole file as bytes; the file name goes along separately.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  UITexturePtr tex = Sprites::DecodePng(bytes, file, error);
  ASSERT_TRUE(tex) << error;
  EXPECT_EQ(tex->PixelAt(0, 0)[2], 255);  // bottom row: blue
  // The half-transparent pixel is last in the source array, at the right of the bottom row, so
  // this catches both a vertical and a horizontal flip.
  EXPECT_EQ(tex->PixelAt(1, 0)[3], 128);
  EXPECT_EQ(tex->PixelAt(0, 1)[0], 255);  // top row: red
  std::filesystem::remove_all(dir);
}

TEST_F(SpriteTest, Png_RefusesOtherFormatsAndHugeImagesBeforeDecoding) {
  std::string error;
  // A JPEG's first bytes.
  std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1};
  EXPECT_EQ(Sprites::DecodePng(jpeg, "photo.jpg", error), nullptr);
  EXPECT_EQ(error, "photo.jpg: not a PNG file (bad signature)");
  // A PNG signature and a header claiming 5000 x 5000; no pixel data follows.
  std::vector<uint8_t> huge = {0x89, 'P',  'N', 'G', '\r', '\n', 0x1A, '\n', 0,    0, 0,
                               13,   'I',  'H', 'D', 'R',  0,    0,    0x13, 0x88, 0, 0,
                               0x13, 0x88, 8,   6,   0,    0,    0,    0,    0,    0, 0};
  EXPECT_EQ(Sprites::DecodePng(huge, "huge.png", error), nullptr);
  // Width and height are big-endian: 0x1388 = 19 * 256 + 136 = 5000. Getting this message, with no
  // pixel data present, shows that the header alone decides.
  EXPECT_EQ(error, "huge.png: image is 5000 x 5000, larger than 4096 x 4096");
}

}  // namespace
}  // namespace engine
