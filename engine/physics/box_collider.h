#pragma once
// BoxCollider: an oriented box, `center` and `size` in the object's space.

#include "engine/physics/collider.h"

namespace engine {

class BoxCollider final : public Collider {
 public:
  Vector3 center() const { return center_; }
  void SetCenter(Vector3 c);
  Vector3 size() const { return size_; }
  void SetSize(Vector3 s);

  void AppendWorldTriangles(std::vector<Vector3>& verts,
                            std::vector<int32_t>& indices) const override;
  void DescribeShape(detail::ShapeDesc& out) const override;

 private:
  friend struct detail::PhysicsFields;
  Vector3 center_;
  Vector3 size_{1, 1, 1};
};

}  // namespace engine
