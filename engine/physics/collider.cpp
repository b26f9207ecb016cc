/*
 * Ties a collider component to the physics world: enabling registers it, disabling removes it, and
 * changes in between are reported through its record. While that record is null, setters only
 * store their values and bounds come back empty. Derived shapes share one helper that moves their
 * local triangles to world space.
 */
#include "engine/physics/collider.h"

#include "engine/core/game_object.h"
#include "engine/physics/internal/world_impl.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

Collider::Collider() = default;
Collider::~Collider() = default;

void Collider::OnEnable() { PhysicsWorld::Current().impl().AddCollider(*this); }

void Collider::OnDisable() {
  if (rec_) PhysicsWorld::Current().impl().RemoveCollider(*this);
}

void Collider::SetIsTrigger(bool on) {
  if (isTrigger_ == on) return;
  isTrigger_ = on;
  GeometryChanged();
}

void Collider::GeometryChanged() {
  if (rec_) PhysicsWorld::Current().impl().ColliderChanged(*rec_);
}

Rigidbody* Collider::attachedRigidbody() const {
  // Starts at the collider's own object; a disabled or inactive body is passed over and the search
  // goes on upwards.
  for (const GameObject* go = &gameObject(); go; go = go->parentObject())
    if (Rigidbody* rb = go->GetComponent<Rigidbody>(); rb && rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

Bounds Collider::bounds() const {
  if (!rec_) return {};
  return PhysicsWorld::Current().impl().BoundsOf(*rec_);
}

void Collider::AppendTransformed(const std::vector<Vector3>& localVerts,
                                 const std::vector<int32_t>& localIndices,
                                 std::vector<Vector3>& verts, std::vector<int32_t>& indices) const {
  const Matrix4x4& m = transform().localToWorldMatrix();
  const int32_t base = int32_t(verts.size());
  for (const Vector3& v : localVerts) verts.push_back(m.MultiplyPoint(v));
  // A mirroring scale turns every triangle inside out: swap two corners back.
  Vector3 ax{m.m[0][0], m.m[0][1], m.m[0][2]}, ay{m.m[1][0], m.m[1][1], m.m[1][2]},
      az{m.m[2][0], m.m[2][1], m.m[2][2]};
  // The triple product is negative for a scale such as (-1, 1, 1); two negative factors cancel out
  // and need no swap.
  bool mirrored = Vector3::Dot(Vector3::Cross(ax, ay), az) < 0;
  for (size_t i = 0; i + 2 < localIndices.size(); i += 3) {
    indices.push_back(base + localIndices[i]);
    // With base 8, triangle (0, 1, 2) becomes 8, 9, 10, or 8, 10, 9 when mirrored.
    indices.push_back(base + localIndices[mirrored ? i + 2 : i + 1]);
    indices.push_back(base + localIndices[mirrored ? i + 1 : i + 2]);
  }
}

}  // namespace engine
