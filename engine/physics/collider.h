#pragma once
// Collider: the shape an object has in the physics world. A solid collider stops bodies
// and is hit by queries; a trigger (isTrigger) lets everything through and reports
// OnTriggerEnter / OnTriggerStay / OnTriggerExit to the objects involved.
//
// Geometry is given in the object's space and follows its transform, scale included
// (boxes scale per axis; spheres by the largest axis; capsules by their axis and the
// largest of the other two). A collider without a Rigidbody of its own belongs to the
// nearest Rigidbody above it: its shape becomes part of that body and moves with it.
//
// Trigger events need a Rigidbody on at least one side (kinematic counts), layers that
// collide, and one trigger among the two (two triggers can meet). They are delivered
// after each physics step, to both colliders' objects and to the objects of their bodies
// when those sit higher up, in instance-id order of the receiving objects; a receiver
// deactivated or destroyed during the delivery gets nothing more. Disabling a collider,
// deactivating its object or destroying it delivers OnTriggerExit for every pair it is
// in at once, from inside its OnDisable, so both sides are still alive to receive it
// (from inside a trigger callback: right after the event being delivered).

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/mesh.h"  // Bounds

namespace engine {

class Rigidbody;

namespace detail {
struct ColliderRec;
struct ShapeDesc;
struct PhysicsFields;
class WorldImpl;
}  // namespace detail

class Collider : public Component {
 public:
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool on);

  // The nearest enabled Rigidbody on this object or above it; nullptr when static.
  Rigidbody* attachedRigidbody() const;
  // World-space box around the shape as the physics world holds it (empty when the
  // collider is disabled or its object inactive).
  Bounds bounds() const;

  // The solid as triangles in world space, appended (indices refer into `verts`). Each
  // triangle (a, b, c) faces outward: Cross(b - a, c - a) points out of the solid, so
  // the tops of floors face up. Boxes give 12 triangles, spheres and capsules coarse
  // meshes, mesh colliders their own triangles (or, convex, the given triangles).
  virtual void AppendWorldTriangles(std::vector<Vector3>& verts,
                                    std::vector<int32_t>& indices) const = 0;

  // Engine side: the geometry as plain numbers.
  virtual void DescribeShape(detail::ShapeDesc& out) const = 0;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  Collider();
  // Setters call this so the world rebuilds the shape before the next query or step.
  void GeometryChanged();
  // Appends local-space triangles through the object's matrix (flipping the winding
  // under a mirroring scale).
  void AppendTransformed(const std::vector<Vector3>& localVerts,
                         const std::vector<int32_t>& localIndices, std::vector<Vector3>& verts,
                         std::vector<int32_t>& indices) const;

 private:
  friend struct detail::PhysicsFields;
  friend class detail::WorldImpl;

  bool isTrigger_ = false;
  detail::ColliderRec* rec_ = nullptr;
};

}  // namespace engine
