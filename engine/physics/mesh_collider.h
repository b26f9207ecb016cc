#pragma once
// MeshCollider: a shape from a mesh in the object's space. Convex: the convex hull of the
// vertices (the triangles are not needed). Not convex: the triangles themselves, for
// static level geometry; a simulated (non-kinematic) body cannot carry one and uses the
// hull instead, with a warning. A non-convex mesh is a surface: a trigger made of one
// only notices what crosses its triangles.
//
// Content gives `vertices` as a list of [x, y, z] and `triangles` as a flat list of
// vertex indices, three per triangle.

#include <cstdint>
#include <vector>

#include "engine/physics/collider.h"

namespace engine {

class MeshCollider final : public Collider {
 public:
  bool convex() const { return convex_; }
  void SetConvex(bool on);
  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<int32_t>& triangles() const { return triangles_; }
  // Replaces the mesh. Bad indices (out of range, or a count not a multiple of three)
  // are logged naming the object, and the mesh keeps only its whole, valid triangles.
  void SetMesh(std::vector<Vector3> vertices, std::vector<int32_t> triangles);
  void SetMesh(const Mesh& mesh);

  void AppendWorldTriangles(std::vector<Vector3>& verts,
                            std::vector<int32_t>& indices) const override;
  void DescribeShape(detail::ShapeDesc& out) const override;

  void OnEnable() override;

 private:
  friend struct detail::PhysicsFields;
  void Validate();

  bool convex_ = false;
  std::vector<Vector3> vertices_;
  std::vector<int32_t> triangles_;
  uint64_t meshVersion_ = 0;
  size_t validatedVerts_ = size_t(-1), validatedTris_ = size_t(-1);
};

}  // namespace engine
