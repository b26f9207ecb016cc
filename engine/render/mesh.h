#pragma once
// Meshes built in code: triangle lists with normals and vertex colours, and the low-poly
// primitives the game draws (boxes, spheres, capsules, cylinders, cones, planes, and the
// fans and rings that vision cones are made of).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct Bounds {
  Vector3 center;
  Vector3 extents;
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
};

class Mesh {
 public:
  std::string name;
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  std::vector<Vector2> uv;
  std::vector<Color> colors;  // empty: white
  std::vector<uint32_t> indices;

  // Call after changing the arrays: the renderer uploads again.
  void MarkChanged() { ++version_; }
  uint64_t version() const { return version_; }
  // Flat normals per triangle corner (call before MarkChanged).
  void RecalculateNormals();
  Bounds bounds() const;

  // A coarser copy (fewer segments around a round shape) for the lowest quality level,
  // where many small triangles cost more than their look: the renderer draws it while the
  // mesh is unchanged since the copy was made, else the mesh itself.
  std::shared_ptr<const Mesh> lowDetail;
  uint64_t lowDetailVersion = 0;
  const Mesh& ForLowDetail() const {
    return lowDetail && lowDetailVersion == version_ ? *lowDetail : *this;
  }

  // The renderer's uploaded copy; freed with the mesh.
  mutable std::shared_ptr<void> gpu;
  mutable uint64_t gpuVersion = ~uint64_t(0);

 private:
  uint64_t version_ = 0;
};

using MeshPtr = std::shared_ptr<Mesh>;

// Round primitives (spheres, capsules, cylinders, cones) come with a `lowDetail` copy of
// two thirds of their segments (never below 6).
namespace MeshBuilder {
MeshPtr Box(Vector3 size = Vector3::one());
MeshPtr Sphere(float radius = 0.5f, int segments = 12, int rings = 8);
// Along y, total height including the caps.
MeshPtr Capsule(float radius = 0.5f, float height = 2.0f, int segments = 12);
MeshPtr Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 12);
MeshPtr Cone(float radius = 0.5f, float height = 1.0f, int segments = 12);
// In the xz plane, facing up.
MeshPtr Plane(float width = 10.0f, float depth = 10.0f);
// A flat sector in the xz plane from the origin along +z: the vision cone's shape.
MeshPtr Fan(float radius, float angleDegrees, int segments = 24);
// A flat ring in the xz plane.
MeshPtr Ring(float innerRadius, float outerRadius, int segments = 32);
// By content name: "box", "sphere", "capsule", "cylinder", "cone", "plane"; nullptr when
// unknown.
MeshPtr Primitive(const std::string& name);
}  // namespace MeshBuilder

}  // namespace engine
