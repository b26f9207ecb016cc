/*
 * Holds a box's centre and size in object space and hands them on as a shape description or as
 * world triangles; each setter stores its value, then reports the change.
 */
#include "engine/physics/box_collider.h"

#include "engine/physics/internal/shape_builder.h"
#include "engine/physics/internal/shape_desc.h"

namespace engine {

void BoxCollider::SetCenter(Vector3 c) {
  center_ = c;
  GeometryChanged();
}

void BoxCollider::SetSize(Vector3 s) {
  size_ = s;
  GeometryChanged();
}

void BoxCollider::DescribeShape(detail::ShapeDesc& out) const {
  out.kind = detail::ShapeKind::Box;
  out.center = center_;
  out.size = size_;
}

void BoxCollider::AppendWorldTriangles(std::vector<Vector3>& verts,
                                       std::vector<int32_t>& indices) const {
  std::vector<Vector3> v;
  std::vector<int32_t> i;
  // Built unscaled, because the object's matrix applies the scale in the next call.
  detail::BoxTriangles(center_, size_, v, i);
  AppendTransformed(v, i, verts, indices);
}

}  // namespace engine
