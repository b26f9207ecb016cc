/*
 * Checks Evaluate from several sides: exact end values over the whole enum, hand-computed points
 * on single curves, the extremes that overshooting curves reach, and the shape rules of monotonic
 * and in-out curves. The loops over the enum cast the integers from 0 to kEaseCount - 1 back to
 * Ease, so they need contiguous enumerators that start at zero and end with Spring. Peak and
 * Trough reduce a sampled curve to one number for the overshoot tests. The last test ties the
 * content name table to the same numbering.
 */
#include "engine/tween/ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace engine {
namespace {

// A curve placed after Spring would not be counted here; if the name table lists it, the size
// check in the last test then fails.
constexpr int kEaseCount = static_cast<int>(Ease::Spring) + 1;

TEST(EaseTest, EveryCurve_MapsEndsExactlyAndClampsOutside) {
  for (int i = 0; i < kEaseCount; ++i) {
    const Ease e = static_cast<Ease>(i);
    SCOPED_TRACE(EaseName(e));
    // The ends are compared without tolerance, so a formula that only comes close to 0 or 1, as a
    // plain exponential does, is not enough.
    EXPECT_EQ(Evaluate(e, 0.0f), 0.0f);
    EXPECT_EQ(Evaluate(e, 1.0f), 1.0f);
    EXPECT_EQ(Evaluate(e, -0.5f), 0.0f);
    EXPECT_EQ(Evaluate(e, 1.5f), 1.0f);
    // NaN makes both `t < 0` and `t > 1` false, so a clamp built from those two tests alone would
    // let it through. It has to come out as the start value.
    EXPECT_EQ(Evaluate(e, NAN), 0.0f);
    // Continuous near the ends: no jump right inside the interval.
    EXPECT_NEAR(Evaluate(e, 1e-4f), 0.0f, 0.02f);
    // The tolerance leaves room for the steepest ends: InCirc at 0.9999 is 1 - sqrt(1 - 0.9999^2),
    // about 0.986, which is 0.014 short of 1.
    EXPECT_NEAR(Evaluate(e, 1 - 1e-4f), 1.0f, 0.02f);
  }
}

struct MidCase {
  Ease ease;
  float t;
  float expected;
};

// Each table row becomes a test of its own, so one wrong curve does not hide the rows after it.
class EaseMidValueTest : public ::testing::TestWithParam<MidCase> {};

TEST_P(EaseMidValueTest, MatchesTheCurveFormula) {
  const MidCase& c = GetParam();
  EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f) << EaseName(c.ease) << " at " << c.t;
}

INSTANTIATE_TEST_SUITE_P(
    Table, EaseMidValueTest,
    ::testing::Values(
        MidCase{Ease::Linear, 0.3f, 0.3f}, MidCase{Ease::InQuad, 0.5f, 0.25f},
        MidCase{Ease::OutQuad, 0.5f, 0.75f}, MidCase{Ease::OutQuad, 0.2f, 0.36f},
        MidCase{Ease::InOutQuad, 0.25f, 0.125f}, MidCase{Ease::InOutQuad, 0.75f, 0.875f},
        MidCase{Ease::InCubic, 0.5f, 0.125f}, MidCase{Ease::OutCubic, 0.5f, 0.875f},
        MidCase{Ease::InOutCubic, 0.25f, 0.0625f}, MidCase{Ease::InQuart, 0.5f, 0.0625f},
        MidCase{Ease::OutQuart, 0.5f, 0.9375f}, MidCase{Ease::InQuint, 0.5f, 0.03125f},
        MidCase{Ease::OutQuint, 0.5f, 0.96875f}, MidCase{Ease::InOutQuint, 0.5f, 0.5f},
        MidCase{Ease::InSine, 0.5f, 0.29289322f}, MidCase{Ease::OutSine, 0.5f, 0.70710678f},
        MidCase{Ease::InOutSine, 0.25f, 0.14644661f}, MidCase{Ease::InExpo, 0.5f, 0.03125f},
        MidCase{Ease::OutExpo, 0.5f, 0.96875f}, MidCase{Ease::InOutExpo, 0.25f, 0.015625f},
        MidCase{Ease::InCirc, 0.5f, 0.13397460f}, MidCase{Ease::OutCirc, 0.5f, 0.86602540f},
        MidCase{Ease::OutBounce, 0.5f, 0.765625f}, MidCase{Ease::InBounce, 0.5f, 0.234375f},
        MidCase{Ease::InOutBounce, 0.25f, 0.1171875f}, MidCase{Ease::InBack, 0.5f, -0.0876975f},
        MidCase{Ease::OutBack, 0.5f, 1.0876975f}, MidCase{Ease::OutElastic, 0.5f, 1.015625f},
        MidCase{Ease::InElastic, 0.5f, -0.015625f}));

// Takes the highest of 1001 samples, both ends included. A curve that ends on 1 therefore never
// yields less than 1, and anything above 1 is real overshoot.
float Peak(Ease e, float overshoot = kDefaultOvershoot) {
  float best = -1e9f;
  for (int i = 0; i <= 1000; ++i) best = std::fmax(best, Evaluate(e, i / 1000.0f, overshoot));
  return best;
}

// The counterpart of Peak: the sample at t = 0 keeps the result at or below 0, so a negative value
// means the curve dips behind its start.
float Trough(Ease e, float overshoot = kDefaultOvershoot) {
  float best = 1e9f;
  for (int i = 0; i <= 1000; ++i) best = std::fmin(best, Evaluate(e, i / 1000.0f, overshoot));
  return best;
}

TEST(EaseTest, BackCurves_OvershootByTheGivenAmount) {
  EXPECT_GT(Peak(Ease::OutBack), 1.09f);  // about 10% with the default
  EXPECT_LT(Peak(Ease::OutBack), 1.11f);
  // Shows that the argument reaches the curve instead of the default being used throughout.
  EXPECT_GT(Peak(Ease::OutBack, 4.0f), Peak(Ease::OutBack));
  EXPECT_FLOAT_EQ(Peak(Ease::OutBack, 0.0f), 1.0f);  // no overshoot: a plain cubic
  EXPECT_LT(Trough(Ease::InBack), -0.09f);
  // An in-out back curve has to dip below the start and also rise past the end, so both extremes
  // are checked.
  EXPECT_GT(Peak(Ease::InOutBack), 1.05f);
  EXPECT_LT(Trough(Ease::InOutBack), -0.05f);
  EXPECT_GT(Peak(Ease::InOutBack, 3.0f), Peak(Ease::InOutBack));
}

TEST(EaseTest, SpringAndElastic_OvershootThenSettle) {
  EXPECT_GT(Peak(Ease::Spring), 1.0f);
  EXPECT_GT(Peak(Ease::OutElastic), 1.0f);
  EXPECT_NEAR(Evaluate(Ease::Spring, 0.95f), 1.0f, 0.07f);
}

TEST(EaseTest, CurvesWithoutBounceOrOvershoot_NeverGoBack) {
  const Ease monotonic[] = {Ease::Linear,     Ease::InSine,     Ease::OutSine,   Ease::InOutSine,
                            Ease::InQuad,     Ease::OutQuad,    Ease::InOutQuad, Ease::InCubic,
                            Ease::OutCubic,   Ease::InOutCubic, Ease::InQuart,   Ease::OutQuart,
                            Ease::InOutQuart, Ease::InQuint,    Ease::OutQuint,  Ease::InOutQuint,
                            Ease::InExpo,     Ease::OutExpo,    Ease::InOutExpo, Ease::InCirc,
                            Ease::OutCirc,    Ease::InOutCirc};
  for (Ease e : monotonic) {
    // The value at t = 0, which is why the steps begin at 1. The 1e-6 slack below admits float
    // rounding on flat stretches, while the ceiling of 1 has no slack.
    float prev = 0;
    for (int i = 1; i <= 200; ++i) {
      const float v = Evaluate(e, i / 200.0f);
      ASSERT_GE(v, prev - 1e-6f) << EaseName(e) << " at step " << i;
      ASSERT_LE(v, 1.0f) << EaseName(e);
      prev = v;
    }
  }
}

// Point symmetry about (0.5, 0.5) means f(t) + f(1 - t) = 1. InOutQuad gives 0.125 at 0.25 and
// 0.875 at 0.75. The rule also holds for InOutBack, where single values leave the 0 to 1 range.
TEST(EaseTest, InOutCurves_AreSymmetricAboutTheMiddle) {
  const Ease symmetric[] = {Ease::InOutSine,  Ease::InOutQuad,  Ease::InOutCubic,
                            Ease::InOutQuart, Ease::InOutQuint, Ease::InOutExpo,
                            Ease::InOutCirc,  Ease::InOutBack,  Ease::InOutBounce};
  for (Ease e : symmetric)
    for (float t : {0.1f, 0.2f, 0.35f, 0.45f})
      EXPECT_NEAR(Evaluate(e, t) + Evaluate(e, 1 - t), 1.0f, 1e-4f) << EaseName(e) << " at " << t;
}

TEST(EaseTest, ContentNames_CoverEveryCurveOnce) {
  const auto names = EnumNames<Ease>::Get();
  ASSERT_EQ(names.size(), static_cast<size_t>(kEaseCount));
  std::set<std::string> seen;
  for (int i = 0; i < kEaseCount; ++i) {
    // The stored value must equal the index, so the table has to be in enum order without gaps.
    EXPECT_EQ(names[i].second, i);
    EXPECT_EQ(names[i].first, EaseName(static_cast<Ease>(i)));
    // insert().second is false for a name already in the set, which is how a duplicate shows up.
    EXPECT_TRUE(seen.insert(names[i].first).second) << names[i].first;
  }
  EXPECT_STREQ(EaseName(Ease::OutQuad), "OutQuad");
  // A value outside the enum must give a placeholder, not a read past the names.
  EXPECT_STREQ(EaseName(static_cast<Ease>(999)), "?");
}

}  // namespace
}  // namespace engine
