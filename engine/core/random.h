#pragma once
// The one source of randomness in the game. Everything random (AI choices, spawns,
// effects) draws from a RandomSource so that a headless run with a given seed replays
// byte for byte on any machine and compiler. For that reason nothing here uses the
// standard library's distributions (their output differs between implementations) or
// sin/cos; every result is built from integer arithmetic and exactly rounded IEEE
// operations only.

#include <cstdint>

#include "engine/core/math.h"

namespace engine {

class RandomSource {
 public:
  explicit RandomSource(uint64_t seed = 0) { Seed(seed); }

  // Restarts the sequence; the same seed always gives the same sequence.
  void Seed(uint64_t seed);

  // xoshiro256**, its state filled from the seed with splitmix64.
  uint64_t NextU64();
  // The high half of NextU64() (the better half of that generator).
  uint32_t NextU32() { return static_cast<uint32_t>(NextU64() >> 32); }

  // In [0, 1], both ends included.
  float Value();
  // Between the two bounds, both included (either order).
  float Range(float minInclusive, float maxInclusive);
  // Uniform in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);

  // Uniform in the unit disc / ball (inside or on the boundary).
  Vector2 InsideUnitCircle();
  Vector3 InsideUnitSphere();
  // Uniform direction (unit length up to rounding).
  Vector3 OnUnitSphere();
  // Uniformly distributed rotation (unit quaternion up to rounding).
  Quaternion Rotation();

  // True with probability p: never for p <= 0, always for p >= 1. Always draws once,
  // whatever p is, so the sequence after it does not depend on p.
  bool Chance(float p);

 private:
  uint64_t state_[4] = {};
};

}  // namespace engine
