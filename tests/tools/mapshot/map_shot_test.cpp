// The map picture: size from the map's extent, the far end at the top, points and coins
// marked.

#include "tools/mapshot/map_shot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_manager.h"
#include "tests/support/test_runtime.h"

namespace {

struct Centroid {
  double x = 0, y = 0;
  int count = 0;
};

// Where the pixels of one colour are (within a small tolerance).
Centroid Find(const mapshot::Image& img, uint8_t r, uint8_t g, uint8_t b) {
  Centroid c;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = &img.rgba[(size_t(y) * size_t(img.width) + size_t(x)) * 4];
      if (std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2) {
        c.x += x;
        c.y += y;
        ++c.count;
      }
    }
  if (c.count) c.x /= c.count, c.y /= c.count;
  return c;
}

TEST(MapShot_Draw, FixtureMap_SizedByItsExtent_StartBelowTheWinPoint) {
  engine::Runtime rt(testing_support::QuietOptions(testing_support::FixtureDir("levels")));
  engine::Scene& scene = rt.scenes().CreateScene("Shot");
  rt.scenes().SetActiveScene(&scene);
  engine::TemplatePtr t = rt.resources().LoadTemplate("Maps/Level 1");
  ASSERT_NE(t, nullptr);
  engine::GameObject* root = engine::Instantiate(*t);
  ASSERT_NE(root, nullptr);
  mapshot::Image img = mapshot::DrawMap(*root, 10);
  // 7 x 8 cells of 2 units, 10 pixels a unit, 8 pixels of margin on each side.
  EXPECT_EQ(img.width, 7 * 2 * 10 + 16);
  EXPECT_EQ(img.height, 8 * 2 * 10 + 16);
  ASSERT_EQ(img.rgba.size(), size_t(img.width) * size_t(img.height) * 4);
  Centroid start = Find(img, 33, 196, 94);  // the start's green
  Centroid win = Find(img, 250, 204, 20);   // the win point's gold
  Centroid wall = Find(img, 0x5B, 0x64, 0x72);
  ASSERT_GT(start.count, 0);
  ASSERT_GT(win.count, 0);
  EXPECT_GT(wall.count, img.width * 2);
  EXPECT_GT(start.y, win.y + 40);    // the far end is at the top
  EXPECT_NEAR(start.x, win.x, 3.0);  // both on the middle column
  EXPECT_NEAR(start.x, img.width / 2.0, 3.0);
  // The coin (2 units east of the middle, 1 up from the start) is a small gold dot.
  Centroid coin = Find(img, 255, 200, 61);
  ASSERT_GT(coin.count, 0);
  EXPECT_NEAR(coin.x, img.width / 2.0 + 20, 2.0);
  EXPECT_NEAR(coin.y, start.y - 10, 2.0);
  EXPECT_LT(coin.count, 60) << "a dot, not a disc the size of a key";
}

TEST(MapShot_Write, WritesAPng_AndNamesAMissingMap) {
  std::string dir = testing_support::MakeTempDir("mapshot");
  ASSERT_FALSE(dir.empty());
  mapshot::ShotOptions o;
  o.contentDir = testing_support::ContentDir();
  o.generatedContentDirs = {testing_support::GeneratedContentDir()};
  o.level = 29;
  o.outFile = dir + "/level29.png";
  std::string error;
  ASSERT_TRUE(mapshot::WriteMapShot(o, error)) << error;
  std::ifstream in(o.outFile, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");

  o.level = 31;
  o.outFile = dir + "/level31.png";
  EXPECT_FALSE(mapshot::WriteMapShot(o, error));
  EXPECT_NE(error.find("Maps/Level 31"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(o.outFile));
  std::filesystem::remove_all(dir);
}

}  // namespace
