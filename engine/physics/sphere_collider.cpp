#include "engine/physics/sphere_collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"
#include "engine/physics/internal/shape_builder.h"
#include "engine/physics/internal/shape_desc.h"

namespace engine {

void SphereCollider::SetCenter(Vector3 c) {
  center_ = c;
  GeometryChanged();
}

void SphereCollider::SetRadius(float r) {
  radius_ = r;
  GeometryChanged();
}

void SphereCollider::DescribeShape(detail::ShapeDesc& out) const {
  out.kind = detail::ShapeKind::Sphere;
  out.center = center_;
  out.radius = radius_;
}

void SphereCollider::AppendWorldTriangles(std::vector<Vector3>& verts,
                                          std::vector<int32_t>& indices) const {
  // Built in world space so a non-uniform scale still gives a round sphere, as the
  // physics world sees it.
  Vector3 s = transform().lossyScale();
  float r = std::fabs(radius_) * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
  std::vector<int32_t> local;
  detail::SphereTriangles(transform().TransformPoint(center_), r, verts, local);
  indices.insert(indices.end(), local.begin(), local.end());
}

}  // namespace engine
