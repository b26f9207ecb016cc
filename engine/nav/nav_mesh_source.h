#pragma once
// NavMeshSource: marks its object's shape as input to the navigation mesh build, for
// geometry that has no collider (a walkable decal floor, a ramp drawn as a mesh). The
// shape is the object's MeshFilter mesh when it has one, else a box of `size` around
// `center` (both in the object's local space). Upward faces within the surface's slope
// become walkable; the rest blocks.

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class NavMeshSource final : public Component {
 public:
  Vector3 size = Vector3::one();
  Vector3 center = Vector3::zero();
};

}  // namespace engine
