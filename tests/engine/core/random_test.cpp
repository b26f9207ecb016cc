/*
 * Checks RandomSource for repeatable sequences, exact recorded output and fair distributions. Each
 * test builds its own source from a fixed seed, so no state passes between tests and results
 * repeat from run to run. The recorded values pin the raw 64-bit draws first and then the results
 * derived from them, so a mismatch shows which layer moved. The distribution tests sort many draws
 * into buckets and compare the counts with a uniform source, through ChiSquare or a tolerance
 * several standard deviations wide.
 */
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

namespace engine {
namespace {

// Pearson's statistic for counts that should be equal.
double ChiSquare(const std::vector<int>& counts) {
  // Needs at least one bucket and one counted draw, since the code divides by their number and by
  // the mean. Counts of 90 and 110 have a mean of 100 and give 1 + 1 = 2.
  double total = 0;
  for (int c : counts) total += c;
  const double expected = total / static_cast<double>(counts.size());
  double sum = 0;
  for (int c : counts) sum += (c - expected) * (c - expected) / expected;
  return sum;
}

TEST(RandomSourceTest, SameSeed_GivesSameSequence) {
  RandomSource a(12345);
  RandomSource b(12345);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(a.NextU64(), b.NextU64()) << "draw " << i;
    ASSERT_EQ(a.Range(-50, 50), b.Range(-50, 50)) << "draw " << i;
    ASSERT_EQ(a.OnUnitSphere(), b.OnUnitSphere()) << "draw " << i;
  }
}

TEST(RandomSourceTest, Seed_RestartsSequence) {
  RandomSource fresh(99);
  RandomSource reused(1);
  for (int i = 0; i < 10; ++i) reused.NextU64();
  reused.Seed(99);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(fresh.NextU64(), reused.NextU64()) << "draw " << i;
}

TEST(RandomSourceTest, DifferentSeeds_GiveDifferentSequences) {
  const uint64_t seeds[] = {0, 1, 2, 7, 8, uint64_t{1} << 63, ~uint64_t{0}};
  std::set<std::vector<uint64_t>> sequences;
  for (uint64_t seed : seeds) {
    RandomSource random(seed);
    std::vector<uint64_t> first;
    for (int i = 0; i < 4; ++i) first.push_back(random.NextU64());
    sequences.insert(first);
  }
  EXPECT_EQ(sequences.size(), std::size(seeds));
}

TEST(RandomSourceTest, DefaultSeed_IsSeedZeroAndNotDegenerate) {
  RandomSource byDefault;
  RandomSource zero(0);
  // A xoshiro state of all zeros yields zero for ever, so seed 0 has to be expanded into something
  // else; 16 distinct draws show that it was.
  std::set<uint64_t> seen;
  for (int i = 0; i < 16; ++i) {
    const uint64_t v = byDefault.NextU64();
    ASSERT_EQ(v, zero.NextU64());
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 16u);
}

// Values for seed 7, recorded once (the integers agree with an independent implementation
// of splitmix64 + xoshiro256**). Any change here changes every recorded replay.
TEST(RandomSourceTest, Seed7_MatchesRecordedValues) {
  RandomSource random(7);
  EXPECT_EQ(random.NextU64(), 0xb358faf74ef9765aull);
  EXPECT_EQ(random.NextU64(), 0x475c3d964f482cd2ull);
  EXPECT_EQ(random.NextU64(), 0xd6f1d349952c7996ull);
  EXPECT_EQ(random.NextU64(), 0xfb2938731e807240ull);

  // Each group below reseeds, so it starts again from the first draw above. NextU32 gives the
  // upper half of a 64-bit draw: 0xb358faf7 from 0xb358faf74ef9765a.
  random.Seed(7);
  EXPECT_EQ(random.NextU32(), 0xb358faf7u);
  EXPECT_EQ(random.NextU32(), 0x475c3d96u);

  random.Seed(7);
  // The same draw as a fraction: 0xb358faf7 / 2^32 is about 0.70058. The ranges below scale it, so
  // 0.70058 * 100 gives 70 and -5 + 0.70058 * 10 gives about 2.0058.
  EXPECT_EQ(random.Value(), 0x1.66b1f6p-1f);
  EXPECT_EQ(random.Value(), 0x1.1d70f6p-2f);

  random.Seed(7);
  const int ints[] = {70, 27, 83, 98, 99};
  for (int expected : ints) EXPECT_EQ(random.Range(0, 100), expected);

  random.Seed(7);
  EXPECT_EQ(random.Range(-5.0f, 5.0f), 0x1.00bce8p+1f);
  EXPECT_EQ(random.Range(-5.0f, 5.0f), -0x1.1b32ccp+1f);

  random.Seed(7);
  // Circle and sphere share x and y, about 2 * 0.70058 - 1 = 0.4012 for x. OnUnitSphere is the
  // sphere point divided by its length: 0.4012 / 0.9045 is about 0.4435.
  EXPECT_EQ(random.InsideUnitCircle(), Vector2(0x1.9ac7d4p-2f, -0x1.c51e14p-2f));
  random.Seed(7);
  EXPECT_EQ(random.InsideUnitSphere(), Vector3(0x1.9ac7d4p-2f, -0x1.c51e14p-2f, 0x1.5bc74ep-1f));
  random.Seed(7);
  EXPECT_EQ(random.OnUnitSphere(), Vector3(0x1.c6275p-2f, -0x1.f4f5fp-2f, 0x1.807fd4p-1f));
  random.Seed(7);
  // x and y are the circle's point again, with squares adding up to about 0.357; z and w supply
  // the other 0.643, which makes the length 1.
  EXPECT_EQ(random.Rotation(),
            Quaternion(0x1.9ac7d4p-2f, -0x1.c51e14p-2f, -0x1.b5d60ap-3f, -0x1.8bc9e8p-1f));
}

struct IntRangeCase {
  int min;
  int max;
  int expectLow;   // smallest value that may come out
  int expectHigh;  // largest value that may come out
};

class RandomSourceIntRangeTest : public testing::TestWithParam<IntRangeCase> {};

TEST_P(RandomSourceIntRangeTest, Range_StaysInBoundsAndReachesBothEnds) {
  const IntRangeCase c = GetParam();
  RandomSource random(2024);
  // Bounds alone would pass a generator that misses an end value. The widest rows span 6 values,
  // so missing a given end in 2000 fair draws has a chance of (5/6)^2000, practically nil.
  bool sawLow = false;
  bool sawHigh = false;
  for (int i = 0; i < 2000; ++i) {
    const int v = random.Range(c.min, c.max);
    ASSERT_GE(v, c.expectLow);
    ASSERT_LE(v, c.expectHigh);
    sawLow |= v == c.expectLow;
    sawHigh |= v == c.expectHigh;
  }
  EXPECT_TRUE(sawLow);
  EXPECT_TRUE(sawHigh);
}

INSTANTIATE_TEST_SUITE_P(Bounds, RandomSourceIntRangeTest,
                         testing::Values(IntRangeCase{0, 6, 0, 5},    // max is exclusive
                                         IntRangeCase{-3, 3, -3, 2},  // negative min
                                         IntRangeCase{5, 6, 5, 5},    // single value
                                         IntRangeCase{5, 5, 5, 5},    // empty range gives min
                                         IntRangeCase{5, -10, 5, 5},  // reversed range gives min
                                         IntRangeCase{INT_MAX - 1, INT_MAX, INT_MAX - 1,
                                                      INT_MAX - 1},
                                         IntRangeCase{INT_MIN, INT_MIN + 2, INT_MIN, INT_MIN + 1}));

// Here max - min is 2^32 - 1, which does not fit in an int, so the span needs a wider or unsigned
// type. About 500 negatives are expected, with a standard deviation near 16.
TEST(RandomSourceTest, IntRange_FullIntRange_CoversBothSigns) {
  RandomSource random(5);
  int negative = 0;
  for (int i = 0; i < 1000; ++i) {
    const int v = random.Range(INT_MIN, INT_MAX);
    ASSERT_LT(v, INT_MAX);
    negative += v < 0;
  }
  EXPECT_GT(negative, 400);
  EXPECT_LT(negative, 600);
}

TEST(RandomSourceTest, IntRange_SixBuckets_RoughlyUniform) {
  RandomSource random(31337);
  std::vector<int> counts(6);
  for (int i = 0; i < 60000; ++i) ++counts[static_cast<size_t>(random.Range(0, 6))];
  // 5 degrees of freedom: 20.5 is the 0.1% tail; this bound only catches real skew.
  EXPECT_LT(ChiSquare(counts), 30.0);
}

TEST(RandomSourceTest, IntRange_SpanNotDividing2To32_Unbiased) {
  // A span of 3 * 2^30: reducing a 32-bit draw modulo the span would make the first
  // third twice as likely as each of the others.
  RandomSource random(77);
  // INT_MIN + span is computed in 64 bits and comes to 2^30, which fits in an int again. Each
  // third is 2^30 wide: v = -1 has offset 2^31 - 1 and falls in third 1, v = 0 has offset 2^31 and
  // falls in third 2.
  const int64_t span = int64_t{3} << 30;
  std::vector<int> thirds(3);
  for (int i = 0; i < 30000; ++i) {
    const int v = random.Range(INT_MIN, static_cast<int>(INT_MIN + span));
    ++thirds[static_cast<size_t>((static_cast<int64_t>(v) - INT_MIN) / (span / 3))];
  }
  EXPECT_LT(ChiSquare(thirds), 20.0);
}

TEST(RandomSourceTest, Value_InUnitIntervalWithMeanOneHalf) {
  RandomSource random(3);
  double sum = 0;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    const float v = random.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    sum += v;
  }
  EXPECT_NEAR(sum / n, 0.5, 0.01);
}

struct FloatRangeCase {
  float a;
  float b;
};

class RandomSourceFloatRangeTest : public testing::TestWithParam<FloatRangeCase> {};

TEST_P(RandomSourceFloatRangeTest, Range_StaysBetweenBounds) {
  const FloatRangeCase c = GetParam();
  const float lo = std::fmin(c.a, c.b);
  const float hi = std::fmax(c.a, c.b);
  RandomSource random(11);
  for (int i = 0; i < 2000; ++i) {
    const float v = random.Range(c.a, c.b);
    ASSERT_TRUE(std::isfinite(v));
    ASSERT_GE(v, lo);
    ASSERT_LE(v, hi);
  }
}

constexpr float kMaxFloat = std::numeric_limits<float>::max();

// The last two rows strain the arithmetic. At 1e30 the ends are about 1e23 apart, near the spacing
// of floats there, so rounding could step outside; for the full float range, b - a overflows to
// infinity, which the isfinite check guards against.
INSTANTIATE_TEST_SUITE_P(Bounds, RandomSourceFloatRangeTest,
                         testing::Values(FloatRangeCase{-1.0f, 1.0f}, FloatRangeCase{0.1f, 0.3f},
                                         FloatRangeCase{3.0f, 3.0f}, FloatRangeCase{10.0f, -2.0f},
                                         FloatRangeCase{1e30f, 1.0000001e30f},
                                         FloatRangeCase{-kMaxFloat, kMaxFloat}));

TEST(RandomSourceTest, Chance_Extremes_AreCertain) {
  RandomSource random(8);
  for (int i = 0; i < 5000; ++i) {
    ASSERT_FALSE(random.Chance(0.0f));
    ASSERT_FALSE(random.Chance(-1.0f));
    ASSERT_FALSE(random.Chance(std::nanf("")));
    ASSERT_TRUE(random.Chance(1.0f));
    ASSERT_TRUE(random.Chance(2.0f));
  }
}

TEST(RandomSourceTest, Chance_Quarter_HitsAboutAQuarter) {
  RandomSource random(9);
  int hits = 0;
  for (int i = 0; i < 20000; ++i) hits += random.Chance(0.25f);
  EXPECT_GT(hits, 4700);
  EXPECT_LT(hits, 5300);
}

// If a certain outcome skipped its draw, changing a probability to 0 or 1 would shift the values
// drawn after it. Three Chance calls must leave the state where three NextU32 calls do.
TEST(RandomSourceTest, Chance_DrawsOnceWhateverP) {
  RandomSource a(10);
  RandomSource b(10);
  a.Chance(0.0f);
  a.Chance(1.0f);
  a.Chance(0.5f);
  for (int i = 0; i < 3; ++i) b.NextU32();
  EXPECT_EQ(a.NextU64(), b.NextU64());
}

TEST(RandomSourceTest, InsideUnitCircle_InsideAndUniformOverArea) {
  RandomSource random(12);
  const int n = 20000;
  int innerHalfRadius = 0;
  std::vector<int> quadrants(4);
  for (int i = 0; i < n; ++i) {
    const Vector2 p = random.InsideUnitCircle();
    ASSERT_LE(p.sqrMagnitude(), 1.0f);
    // A uniformly drawn radius would put half the points in here instead of a quarter, crowding
    // the centre.
    innerHalfRadius += p.sqrMagnitude() <= 0.25f;
    ++quadrants[(p.x < 0 ? 1u : 0u) + (p.y < 0 ? 2u : 0u)];
  }
  // The disc of half the radius holds a quarter of the area.
  EXPECT_NEAR(static_cast<double>(innerHalfRadius) / n, 0.25, 0.02);
  EXPECT_LT(ChiSquare(quadrants), 25.0);
}

TEST(RandomSourceTest, InsideUnitSphere_InsideAndUniformOverVolume) {
  RandomSource random(13);
  const int n = 20000;
  int innerHalfRadius = 0;
  std::vector<int> octants(8);
  for (int i = 0; i < n; ++i) {
    const Vector3 p = random.InsideUnitSphere();
    ASSERT_LE(p.sqrMagnitude(), 1.0f);
    innerHalfRadius += p.sqrMagnitude() <= 0.25f;
    // One bit per axis, so the signs (-, +, -) give 1 + 4 = octant 5.
    ++octants[(p.x < 0 ? 1u : 0u) + (p.y < 0 ? 2u : 0u) + (p.z < 0 ? 4u : 0u)];
  }
  // The ball of half the radius holds an eighth of the volume.
  EXPECT_NEAR(static_cast<double>(innerHalfRadius) / n, 0.125, 0.015);
  EXPECT_LT(ChiSquare(octants), 30.0);
}

TEST(RandomSourceTest, OnUnitSphere_UnitLengthAndUniformOverSurface) {
  RandomSource random(14);
  const int n = 20000;
  std::array<int, 3> capHits{};
  for (int i = 0; i < n; ++i) {
    const Vector3 d = random.OnUnitSphere();
    ASSERT_NEAR(d.magnitude(), 1.0f, 1e-6f);
    // On a uniform sphere each coordinate is uniform in [-1, 1], so the cap above 0.5
    // holds a quarter of the points (sampling a cube and normalising would not).
    for (int axis = 0; axis < 3; ++axis) capHits[static_cast<size_t>(axis)] += d[axis] > 0.5f;
  }
  for (int hits : capHits) EXPECT_NEAR(static_cast<double>(hits) / n, 0.25, 0.02);
}

TEST(RandomSourceTest, Rotation_UnitAndUniform) {
  RandomSource random(15);
  const int n = 20000;
  int forwardCap = 0;
  // The four squares of a unit quaternion add up to 1, so with no favoured component each averages
  // 1/4.
  std::array<double, 4> meanSquares{};
  for (int i = 0; i < n; ++i) {
    const Quaternion q = random.Rotation();
    const double length = std::sqrt(static_cast<double>(Quaternion::Dot(q, q)));
    ASSERT_NEAR(length, 1.0, 1e-6);
    meanSquares[0] += q.x * q.x / n;
    meanSquares[1] += q.y * q.y / n;
    meanSquares[2] += q.z * q.z / n;
    meanSquares[3] += q.w * q.w / n;
    // A uniform rotation sends forward to a uniform direction.
    forwardCap += (q * Vector3::forward()).z > 0.5f;
  }
  for (double m : meanSquares) EXPECT_NEAR(m, 0.25, 0.01);
  EXPECT_NEAR(static_cast<double>(forwardCap) / n, 0.25, 0.02);
}

}  // namespace
}  // namespace engine
