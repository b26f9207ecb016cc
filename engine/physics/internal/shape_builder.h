#pragma once
// Internal: Bullet shapes from collider descriptions, with the object's scale baked in
// (shapes are rebuilt when the scale changes), and the coarse solid meshes colliders hand
// to the navigation build.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/internal/shape_desc.h"

class btCollisionShape;
class btTriangleIndexVertexArray;

namespace engine::detail {

// Triangle arrays a Bullet triangle mesh reads in place: they live as long as its shape.
struct MeshStore {
  MeshStore();
  ~MeshStore();
  std::vector<float> vertices;  // x, y, z per vertex
  std::vector<int32_t> indices;
  std::unique_ptr<btTriangleIndexVertexArray> array;
};

struct BuiltShape {
  BuiltShape();
  ~BuiltShape();
  BuiltShape(BuiltShape&&) noexcept;
  BuiltShape& operator=(BuiltShape&&) noexcept;

  std::unique_ptr<btCollisionShape> shape;  // null: nothing to collide with
  std::unique_ptr<MeshStore> mesh;
  Vector3 offset;         // shape centre from the object's origin (object frame, scaled)
  bool concave = false;   // a triangle mesh
  bool usedHull = false;  // a triangle mesh that had to become its hull
};

// `forDynamicBody`: the shape goes into a simulated body, which cannot carry a triangle
// mesh, so a non-convex mesh becomes its convex hull there.
BuiltShape BuildBulletShape(const ShapeDesc& desc, Vector3 scale, bool forDynamicBody);

// Local-space solids for AppendWorldTriangles (triangles facing outward).
void BoxTriangles(Vector3 center, Vector3 size, std::vector<Vector3>& v, std::vector<int32_t>& i);
void SphereTriangles(Vector3 center, float radius, std::vector<Vector3>& v,
                     std::vector<int32_t>& i);
// A capsule along `axis` (0-2): radius and end-to-end height.
void CapsuleTriangles(Vector3 center, float radius, float height, int axis, std::vector<Vector3>& v,
                      std::vector<int32_t>& i);
// The convex hull of points as outward triangles (the points themselves as vertices).
void HullTriangles(const std::vector<Vector3>& points, std::vector<Vector3>& v,
                   std::vector<int32_t>& i);

}  // namespace engine::detail
