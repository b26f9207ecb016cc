#pragma once
// Internal: a collider's geometry as plain numbers, in its object's space and before the
// object's scale. Colliders describe themselves with it; the world builds Bullet shapes
// from it and compares it with what it built to notice changes made behind the setters.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/math.h"

namespace engine::detail {

enum class ShapeKind : int32_t { Box, Sphere, Capsule, ConvexMesh, TriangleMesh };

struct ShapeDesc {
  ShapeKind kind = ShapeKind::Box;
  Vector3 center;
  Vector3 size{1, 1, 1};  // box
  float radius = 0.5f;    // sphere, capsule
  float height = 2.0f;    // capsule, end to end
  int32_t direction = 1;  // capsule axis: 0 x, 1 y, 2 z
  // Meshes: the collider's own arrays (valid while the collider lives) and a count that
  // changes whenever they are replaced through the collider's setters.
  const std::vector<Vector3>* vertices = nullptr;
  const std::vector<int32_t>* triangles = nullptr;
  uint64_t meshVersion = 0;

  // Same geometry (the mesh by version and size, not element by element).
  bool SameAs(const ShapeDesc& o) const {
    auto meshSize = [](const ShapeDesc& d) {
      return std::pair<size_t, size_t>(d.vertices ? d.vertices->size() : 0,
                                       d.triangles ? d.triangles->size() : 0);
    };
    return kind == o.kind && center == o.center && size == o.size && radius == o.radius &&
           height == o.height && direction == o.direction && meshVersion == o.meshVersion &&
           meshSize(*this) == meshSize(o);
  }
};

}  // namespace engine::detail
