#include "engine/core/random.h"

#include <cmath>

namespace engine {
namespace {

constexpr uint64_t RotateLeft(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t SplitMix64(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// Points for the rejection samplers lie on a grid of odd multiples of 2^-24 in (-1, 1):
// the coordinates are exact floats, the grid is symmetric about zero and never hits it
// (so a direction always exists), and squared lengths are exact in integers. That keeps
// accept/reject decisions identical everywhere; float arithmetic would not, since some
// compilers fuse x*x + y*y into one rounding and others do not.
constexpr int64_t kGridOne = int64_t{1} << 24;            // 1.0 on the grid
constexpr int64_t kGridOneSquared = kGridOne * kGridOne;  // 1.0 squared
constexpr double kGridScale = 1.0 / static_cast<double>(kGridOne);

int64_t GridCoordinate(RandomSource& random) {
  const auto k = static_cast<int64_t>(random.NextU32() >> 8);  // [0, 2^24)
  return 2 * k + 1 - kGridOne;                                 // odd, in (-2^24, 2^24)
}

float FromGrid(int64_t c) {
  return static_cast<float>(static_cast<double>(c) * kGridScale);  // exact
}

}  // namespace

void RandomSource::Seed(uint64_t seed) {
  uint64_t x = seed;
  for (uint64_t& word : state_) word = SplitMix64(x);
}

uint64_t RandomSource::NextU64() {
  const uint64_t result = RotateLeft(state_[1] * 5, 7) * 9;
  const uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = RotateLeft(state_[3], 45);
  return result;
}

float RandomSource::Value() {
  // 24 random bits over 2^24 - 1 so that 1 itself can come out; one exactly rounded
  // division.
  return static_cast<float>(NextU32() >> 8) / 16777215.0f;
}

float RandomSource::Range(float minInclusive, float maxInclusive) {
  const double t = Value();
  const float lo = minInclusive < maxInclusive ? minInclusive : maxInclusive;
  const float hi = minInclusive < maxInclusive ? maxInclusive : minInclusive;
  double result;
  const float span = maxInclusive - minInclusive;
  if (std::isfinite(span)) {
    // A float times a 24-bit fraction is exact in double, so whether or not the
    // compiler fuses the multiply and add, there is a single rounding: same result on
    // every machine.
    result = static_cast<double>(minInclusive) + static_cast<double>(span) * t;
  } else {
    // Bounds so far apart that their difference overflows: work on halves (exact).
    const float halfSpan = maxInclusive * 0.5f - minInclusive * 0.5f;
    result = (static_cast<double>(minInclusive) * 0.5 + static_cast<double>(halfSpan) * t) * 2.0;
  }
  const auto value = static_cast<float>(result);
  // Rounding of the span can step just past a bound.
  return value < lo ? lo : (value > hi ? hi : value);
}

int RandomSource::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  const auto span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  // Lemire's multiply-and-reject: unbiased, and usually a single draw.
  uint64_t product = static_cast<uint64_t>(NextU32()) * span;
  auto low = static_cast<uint32_t>(product);
  if (low < span) {
    const uint32_t threshold = (0u - span) % span;
    while (low < threshold) {
      product = static_cast<uint64_t>(NextU32()) * span;
      low = static_cast<uint32_t>(product);
    }
  }
  return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(product >> 32));
}

Vector2 RandomSource::InsideUnitCircle() {
  for (;;) {
    const int64_t x = GridCoordinate(*this);
    const int64_t y = GridCoordinate(*this);
    if (x * x + y * y <= kGridOneSquared) return {FromGrid(x), FromGrid(y)};
  }
}

Vector3 RandomSource::InsideUnitSphere() {
  for (;;) {
    const int64_t x = GridCoordinate(*this);
    const int64_t y = GridCoordinate(*this);
    const int64_t z = GridCoordinate(*this);
    if (x * x + y * y + z * z <= kGridOneSquared) return {FromGrid(x), FromGrid(y), FromGrid(z)};
  }
}

Vector3 RandomSource::OnUnitSphere() {
  for (;;) {
    const int64_t x = GridCoordinate(*this);
    const int64_t y = GridCoordinate(*this);
    const int64_t z = GridCoordinate(*this);
    const int64_t lengthSquared = x * x + y * y + z * z;  // >= 3: coordinates are odd
    if (lengthSquared > kGridOneSquared) continue;
    // Exact integer to double, then a correctly rounded sqrt and divisions.
    const double length = std::sqrt(static_cast<double>(lengthSquared));
    return {static_cast<float>(static_cast<double>(x) / length),
            static_cast<float>(static_cast<double>(y) / length),
            static_cast<float>(static_cast<double>(z) / length)};
  }
}

Quaternion RandomSource::Rotation() {
  // Marsaglia: two points in the unit disc give a uniform point on the 4D unit sphere,
  // (x1, y1, x2 * f, y2 * f) with f = sqrt((1 - s1) / s2).
  int64_t x1, y1, s1;
  do {
    x1 = GridCoordinate(*this);
    y1 = GridCoordinate(*this);
    s1 = x1 * x1 + y1 * y1;
  } while (s1 > kGridOneSquared);
  int64_t x2, y2, s2;
  do {
    x2 = GridCoordinate(*this);
    y2 = GridCoordinate(*this);
    s2 = x2 * x2 + y2 * y2;  // never 0: coordinates are odd
  } while (s2 > kGridOneSquared);
  const double f = std::sqrt(static_cast<double>(kGridOneSquared - s1) / static_cast<double>(s2));
  // Multiplying by the grid scale (a power of two) is exact.
  return {FromGrid(x1), FromGrid(y1), static_cast<float>(static_cast<double>(x2) * f * kGridScale),
          static_cast<float>(static_cast<double>(y2) * f * kGridScale)};
}

bool RandomSource::Chance(float p) {
  // 24 random bits against p scaled by 2^24 (exact): p >= 1 always wins, p <= 0 (and
  // NaN) never does.
  return static_cast<float>(NextU32() >> 8) < p * 16777216.0f;
}

}  // namespace engine
