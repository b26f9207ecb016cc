// Declared fields of the physics components: what content may set and what a live copy
// keeps. One definition for all of them, since the components befriend it.

#include "engine/content/type_registry.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"

namespace engine {

// Each single freeze has its own bit and the combined names are sums: 14 is 2 + 4 + 8, 112 is 16 +
// 32 + 64, and 126 is 14 + 112. WorldImpl::ApplyBodySettings tests the bits one at a time, so a
// combined name freezes exactly its parts.
std::vector<std::pair<std::string, int32_t>> EnumNames<RigidbodyConstraints>::Get() {
  return {{"None", 0},
          {"FreezePositionX", 2},
          {"FreezePositionY", 4},
          {"FreezePositionZ", 8},
          {"FreezeRotationX", 16},
          {"FreezeRotationY", 32},
          {"FreezeRotationZ", 64},
          {"FreezePosition", 14},
          {"FreezeRotation", 112},
          {"FreezeAll", 126}};
}

namespace detail {
// Being a friend of the colliders, this struct can name their underscored members, which the
// registration blocks at the end of the file could not reach themselves. The strings are what
// content writes, so renaming one changes the content format.
struct PhysicsFields {
  // Setting this field needs no notice to the physics world: DetectChanges compares it with the
  // value the shape was built with before a step.
  static void Base(TypeBuilder<Collider>& t) { t.Field("isTrigger", &Collider::isTrigger_); }
  static void Box(TypeBuilder<BoxCollider>& t) {
    t.Base<Collider>();
    t.Field("center", &BoxCollider::center_);
    t.Field("size", &BoxCollider::size_);
  }
  static void Sphere(TypeBuilder<SphereCollider>& t) {
    t.Base<Collider>();
    t.Field("center", &SphereCollider::center_);
    t.Field("radius", &SphereCollider::radius_);
  }
  static void Capsule(TypeBuilder<CapsuleCollider>& t) {
    t.Base<Collider>();
    t.Field("center", &CapsuleCollider::center_);
    t.Field("radius", &CapsuleCollider::radius_);
    t.Field("height", &CapsuleCollider::height_);
    t.Field("direction", &CapsuleCollider::direction_);
  }
  static void Mesh(TypeBuilder<MeshCollider>& t) {
    t.Base<Collider>();
    t.Field("convex", &MeshCollider::convex_);
    t.Field("vertices", &MeshCollider::vertices_);
    t.Field("triangles", &MeshCollider::triangles_);
  }
};
}  // namespace detail

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::Collider) { engine::detail::PhysicsFields::Base(t); }
ENGINE_REGISTER_COMPONENT(engine::BoxCollider) { engine::detail::PhysicsFields::Box(t); }
ENGINE_REGISTER_COMPONENT(engine::SphereCollider) { engine::detail::PhysicsFields::Sphere(t); }
ENGINE_REGISTER_COMPONENT(engine::CapsuleCollider) { engine::detail::PhysicsFields::Capsule(t); }
ENGINE_REGISTER_COMPONENT(engine::MeshCollider) { engine::detail::PhysicsFields::Mesh(t); }
// These members are public, so no friend is needed. ApplyBodySettings compares them with the
// values it last applied, so a new value reaches Bullet at the next step.
ENGINE_REGISTER_COMPONENT(engine::Rigidbody) {
  t.Field("mass", &engine::Rigidbody::mass);
  t.Field("drag", &engine::Rigidbody::drag);
  t.Field("angularDrag", &engine::Rigidbody::angularDrag);
  t.Field("useGravity", &engine::Rigidbody::useGravity);
  t.Field("isKinematic", &engine::Rigidbody::isKinematic);
  t.Field("constraints", &engine::Rigidbody::constraints);
}
