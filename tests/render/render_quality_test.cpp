// Quality levels: the setting's values, the scaled target's size and the governor that
// picks a level for "auto" from frame times.

#include "engine/render/render_quality.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using engine::QualityGovernor;
using engine::RenderQuality;

// Checks the text form of the quality setting, how the levels compare, the size of the scaled
// target and the governor that lowers the level when frames take too long. The governor tests need
// neither a renderer nor a clock, because they hand frame times in seconds to AddFrame, mostly
// through Feed. They work in rounds of warm-up frames followed by measured ones, and at the end of
// a round the governor either steps down a level or settles for good.
TEST(RenderQuality, ParsesEachLevelAndAuto) {
  struct Case {
    const char* text;
    bool automatic;
    RenderQuality level;
  };
  // auto has a level as well: it starts at High, and the governor can only step down from there.
  const Case cases[] = {{"auto", true, RenderQuality::High},
                        {"low", false, RenderQuality::Low},
                        {"medium", false, RenderQuality::Medium},
                        {"high", false, RenderQuality::High}};
  for (const auto& c : cases) {
    engine::RenderQualitySetting s;
    std::string err;
    ASSERT_TRUE(engine::ParseRenderQuality(c.text, s, err)) << c.text;
    EXPECT_EQ(s.automatic, c.automatic) << c.text;
    EXPECT_EQ(s.level, c.level) << c.text;
  }
}

TEST(RenderQuality, RefusesAnythingElseNamingTheSettingAndTheValue) {
  // Names are matched exactly, so a capital letter, a leading space or a number is refused and not
  // adjusted.
  for (const char* bad : {"", "ultra", "High", " low", "2"}) {
    engine::RenderQualitySetting s;
    std::string err;
    EXPECT_FALSE(engine::ParseRenderQuality(bad, s, err)) << bad;
    EXPECT_NE(err.find("render.quality"), std::string::npos) << err;
    EXPECT_NE(err.find("'" + std::string(bad) + "'"), std::string::npos) << err;
    EXPECT_NE(err.find("auto, low, medium, high"), std::string::npos) << err;
  }
}

TEST(RenderQuality, LowerLevelsDrawFewerFragments) {
  const auto& low = engine::QualityLevel(RenderQuality::Low);
  const auto& medium = engine::QualityLevel(RenderQuality::Medium);
  const auto& high = engine::QualityLevel(RenderQuality::High);
  // The scales must strictly fall from level to level, while neighbouring levels may share a
  // shadow setting.
  EXPECT_EQ(high.renderScale, 1.0f);
  EXPECT_LT(medium.renderScale, high.renderScale);
  EXPECT_LT(low.renderScale, medium.renderScale);
  EXPECT_LE(low.shadowMapSize, medium.shadowMapSize);
  EXPECT_LE(medium.shadowTaps, high.shadowTaps);
  EXPECT_TRUE(low.lowDetailMeshes);
  EXPECT_FALSE(medium.lowDetailMeshes);
  EXPECT_FALSE(high.lowDetailMeshes);
}

TEST(RenderQuality, ScaledTargetSize) {
  struct Case {
    int w, h;
    float scale;
    int tw, th;
  };
  // 121 x 201 at 0.5 gives 60.5 x 100.5 and so 61 x 101. 3 x 1 at 0.1 gives 0.3 x 0.1, which would
  // round to an empty target and is held at 1 x 1.
  const Case cases[] = {
      {540, 960, 1.0f, 540, 960}, {540, 960, 0.75f, 405, 720},
      {540, 960, 0.5f, 270, 480}, {121, 201, 0.5f, 61, 101},  // halves round to the nearest pixel
      {3, 1, 0.1f, 1, 1},                                     // never below one pixel
      {100, 100, 2.0f, 100, 100},                             // never above the window
  };
  for (const auto& c : cases) {
    auto t = engine::ScaledTargetSize(c.w, c.h, c.scale);
    EXPECT_EQ(t.width, c.tw) << c.w << "x" << c.h << " at " << c.scale;
    EXPECT_EQ(t.height, c.th) << c.w << "x" << c.h << " at " << c.scale;
  }
}

// Feeds `frames` frames of `seconds` each; returns how many changed the level.
int Feed(QualityGovernor& g, int frames, double seconds) {
  int changes = 0;
  for (int i = 0; i < frames; ++i) changes += g.AddFrame(seconds) ? 1 : 0;
  return changes;
}

// The number of frames the governor needs for one decision, which falls on the last of them.
constexpr int kRound = QualityGovernor::kWarmupFrames + QualityGovernor::kMeasuredFrames;
// 12 ms is within the budget of a default governor and 30 ms is over it.
constexpr double kFast = 0.012, kSlow = 0.030;

TEST(QualityGovernor, StaysAtTheTopWhenFramesFit) {
  QualityGovernor g;
  // One frame short of a round nothing may be decided, and the single frame after it settles the
  // level.
  EXPECT_EQ(Feed(g, kRound - 1, kFast), 0);
  EXPECT_FALSE(g.settled());
  Feed(g, 1, kFast);
  EXPECT_TRUE(g.settled());
  EXPECT_EQ(g.level(), RenderQuality::High);
  EXPECT_EQ(Feed(g, 500, kSlow), 0) << "settled for the run";
  EXPECT_EQ(g.level(), RenderQuality::High);
}

TEST(QualityGovernor, StepsDownOneLevelPerMeasurementUntilFramesFit) {
  QualityGovernor g;
  EXPECT_EQ(Feed(g, kRound, kSlow), 1);
  EXPECT_EQ(g.level(), RenderQuality::Medium);
  EXPECT_FALSE(g.settled());
  EXPECT_DOUBLE_EQ(g.lastMedian(), kSlow);
  Feed(g, kRound, kFast);
  EXPECT_TRUE(g.settled());
  EXPECT_EQ(g.level(), RenderQuality::Medium);
}

TEST(QualityGovernor, SettlesAtTheLowestLevelWhenNothingFits) {
  QualityGovernor g;
  // The first round steps from High to Medium and the second to Low. The third finds no lower
  // level and settles, so three rounds make two changes.
  EXPECT_EQ(Feed(g, 3 * kRound, kSlow), 2);
  EXPECT_TRUE(g.settled());
  EXPECT_EQ(g.level(), RenderQuality::Low);
}

TEST(QualityGovernor, IgnoresWarmUpFramesAndAFewSpikes) {
  QualityGovernor g;
  Feed(g, QualityGovernor::kWarmupFrames, 0.5);  // shader compilation, uploads
  // Every fifth frame is slow, which leaves the median at 12 ms.
  for (int i = 0; i < QualityGovernor::kMeasuredFrames; ++i) g.AddFrame(i % 5 == 0 ? kSlow : kFast);
  EXPECT_TRUE(g.settled());
  EXPECT_EQ(g.level(), RenderQuality::High);
}

TEST(QualityGovernor, AFramePacedToTheBudgetFits) {
  QualityGovernor g(RenderQuality::High, 1.0 / 60.0);
  // 17.7 ms against a budget of 16.7 ms: the governor must allow some slack, or a game held to its
  // frame rate would lose quality for nothing.
  Feed(g, kRound, 1.0 / 60.0 + 0.001);  // vsync or the pacing's sleep
  EXPECT_TRUE(g.settled());
  EXPECT_EQ(g.level(), RenderQuality::High);
}

TEST(QualityGovernor, MeasuresAgainstTheBudgetItIsGiven) {
  QualityGovernor g;
  g.SetBudget(1.0 / 30.0);  // a game that paces itself to 30 fps
  // 33.3 ms is longer than kSlow, which a default governor steps down for, so only the budget set
  // above lets it fit.
  Feed(g, kRound, 1.0 / 30.0);
  EXPECT_TRUE(g.settled());
  EXPECT_EQ(g.level(), RenderQuality::High);
}

}  // namespace
