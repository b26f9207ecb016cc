#pragma once
// Internal: the triangle soup a navigation mesh is built from, and its collection from
// the loaded scenes.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// How far from the origin (along any axis) build input may lie. Beyond it a float no
// longer tells voxels apart and Recast's grid arithmetic breaks down.
inline constexpr float kMaxNavCoordinate = 100000.0f;

struct NavGeometry {
  std::vector<float> verts;      // x, y, z per vertex, world space
  std::vector<int32_t> tris;     // three vertex indices per triangle
  int32_t skippedTriangles = 0;  // bad input left out (out-of-range index, not finite)
  // Objects left out because they reach beyond kMaxNavCoordinate, one sentence each.
  std::vector<std::string> rejected;

  int32_t vertexCount() const { return int32_t(verts.size() / 3); }
  int32_t triangleCount() const { return int32_t(tris.size() / 3); }

  // Appends one shape's triangles. Recast walks only faces whose normal
  // (Cross(b - a, c - a)) points up. Colliders already wind that way; for other sources
  // `fixWinding` makes it so whatever their convention: a closed shape gets its faces
  // pointing out (by the sign of its volume), an open or flat one gets every face up.
  // False, and nothing is appended, when a vertex lies beyond kMaxNavCoordinate.
  bool AppendShape(const std::vector<Vector3>& vertices, const std::vector<int32_t>& indices,
                   bool fixWinding);
  // An axis-aligned box of the given local size and centre under `localToWorld`.
  bool AppendBox(const Matrix4x4& localToWorld, Vector3 center, Vector3 size);
};

// Gathers the solid geometry of the loaded scenes whose layer is in `layerMask`: solid
// static colliders and NavMeshSource shapes (see NavMeshSurface for the rules).
void CollectNavGeometry(int32_t layerMask, NavGeometry& out);

}  // namespace engine
