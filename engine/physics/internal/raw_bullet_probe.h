#pragma once
// Internal, for benchmarks and tests: the same queries as Physics::Raycast and
// Physics::OverlapSphere made straight on the world's Bullet objects (no synchronising,
// no filtering, no mapping to colliders), so the engine's cost over Bullet can be
// measured in one run; and how much pairing work the broadphase did.

#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace engine {
class PhysicsWorld;
}

namespace engine::detail {

// Bullet's closest-hit ray from `from` to `to`; the hit fraction, or -1 for no hit.
float RawBulletRaycast(PhysicsWorld& world, Vector3 from, Vector3 to);
// Bullet's contact test of a sphere: every object touching it, once each (Bullet's
// objects, as opaque pointers). Returns the count.
size_t RawBulletOverlapSphere(PhysicsWorld& world, Vector3 center, float radius,
                              std::vector<const void*>& out);

// How many pairs of overlapping boxes Bullet's broadphase has offered the pair filter
// in this world so far.
uint64_t PairFilterCalls(PhysicsWorld& world);

}  // namespace engine::detail
