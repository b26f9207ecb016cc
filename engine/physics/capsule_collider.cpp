/*
 * Describes a capsule to the physics world in unscaled object-space numbers, and also turns it
 * into world triangles with the scale applied. Setters store the value first and then report the
 * change. The axis is clamped when set and again where the shape is produced, so a field filled
 * without the setter still gives a valid axis.
 */
#include "engine/physics/capsule_collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"
#include "engine/physics/internal/shape_builder.h"
#include "engine/physics/internal/shape_desc.h"

namespace engine {

void CapsuleCollider::SetCenter(Vector3 c) {
  center_ = c;
  GeometryChanged();
}

void CapsuleCollider::SetRadius(float r) {
  radius_ = r;
  GeometryChanged();
}

void CapsuleCollider::SetHeight(float h) {
  height_ = h;
  GeometryChanged();
}

void CapsuleCollider::SetDirection(int32_t axis) {
  direction_ = std::clamp(axis, 0, 2);
  GeometryChanged();
}

void CapsuleCollider::DescribeShape(detail::ShapeDesc& out) const {
  out.kind = detail::ShapeKind::Capsule;
  out.center = center_;
  out.radius = radius_;
  out.height = height_;
  out.direction = std::clamp(direction_, 0, 2);
}

void CapsuleCollider::AppendWorldTriangles(std::vector<Vector3>& verts,
                                           std::vector<int32_t>& indices) const {
  // Scaled as the physics world scales it (axis by its own scale, girth by the larger of
  // the other two), then placed with the object's rotation.
  int axis = std::clamp(direction_, 0, 2);
  Vector3 s = transform().lossyScale();
  Vector3 as{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
  // The remainders pick the two other axes: for axis 1, z and x. Scale (2, 3, -4) with radius 0.5
  // and height 2 gives r = 0.5 * 4 = 2 and h = 2 * 3 = 6.
  float r = std::fabs(radius_) * std::max(as[(axis + 1) % 3], as[(axis + 2) % 3]);
  float h = std::fabs(height_) * as[axis];
  std::vector<Vector3> local;
  std::vector<int32_t> tris;
  detail::CapsuleTriangles(Vector3{}, r, h, axis, local, tris);
  // The centre takes the full transform, scale included; the vertices are only rotated, since r
  // and h already carry the scale.
  Vector3 c = transform().TransformPoint(center_);
  Quaternion q = transform().rotation();
  const int32_t base = int32_t(verts.size());
  for (const Vector3& v : local) verts.push_back(c + q * v);
  for (int32_t i : tris) indices.push_back(base + i);
}

}  // namespace engine
