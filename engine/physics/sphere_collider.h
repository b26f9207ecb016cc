#pragma once
// SphereCollider: a sphere, `center` in the object's space; the radius scales by the
// largest axis of the object's scale.

#include "engine/physics/collider.h"

namespace engine {

class SphereCollider final : public Collider {
 public:
  Vector3 center() const { return center_; }
  void SetCenter(Vector3 c);
  float radius() const { return radius_; }
  void SetRadius(float r);

  void AppendWorldTriangles(std::vector<Vector3>& verts,
                            std::vector<int32_t>& indices) const override;
  void DescribeShape(detail::ShapeDesc& out) const override;

 private:
  friend struct detail::PhysicsFields;
  Vector3 center_;
  float radius_ = 0.5f;
};

}  // namespace engine
