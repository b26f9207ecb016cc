#pragma once
// CapsuleCollider: a capsule along one of the object's axes (`direction` 0 = X, 1 = Y,
// 2 = Z; Y by default). `height` is end to end, caps included; a height below twice the
// radius gives a sphere.

#include "engine/physics/collider.h"

namespace engine {

class CapsuleCollider final : public Collider {
 public:
  Vector3 center() const { return center_; }
  void SetCenter(Vector3 c);
  float radius() const { return radius_; }
  void SetRadius(float r);
  float height() const { return height_; }
  void SetHeight(float h);
  int32_t direction() const { return direction_; }
  void SetDirection(int32_t axis);  // clamped to 0-2

  void AppendWorldTriangles(std::vector<Vector3>& verts,
                            std::vector<int32_t>& indices) const override;
  void DescribeShape(detail::ShapeDesc& out) const override;

 private:
  friend struct detail::PhysicsFields;
  Vector3 center_;
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int32_t direction_ = 1;
};

}  // namespace engine
