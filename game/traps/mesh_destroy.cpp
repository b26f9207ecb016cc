/*
 * Replaces a breakable object with loose physics pieces cut from its own mesh. DestroyMesh gives
 * each piece a GameObject with a mesh, a convex collider and a body, pushes it away, records it in
 * `parts_` and finally destroys the original.
 */
#include "game/traps/mesh_destroy.h"

#include <memory>
#include <utility>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/render_components.h"
#include "game/combat/combat_fx.h"
#include "game/traps/mesh_cut.h"

ENGINE_REGISTER_COMPONENT(MeshDestroy) {
  t.Field("destroySound", &MeshDestroy::destroySound);
  t.Field("CutCascades", &MeshDestroy::CutCascades);
  t.Field("ExplodeForce", &MeshDestroy::ExplodeForce);
  t.Method("OnObjectDestroy", &MeshDestroy::OnObjectDestroy);
}

ENGINE_REGISTER_COMPONENT(GlassWall) {
  t.Base<MeshDestroy>();
  t.Method("Explode", &GlassWall::Explode);
}

void MeshDestroy::DestroyMesh() {
  // Makes later calls do nothing, so a second hit cannot spawn another set of pieces.
  if (destroyed_) return;
  destroyed_ = true;
  combat::PlayEffectSound(destroySound);
  auto* filter = GetComponent<engine::MeshFilter>();
  // With no mesh to cut, the object just goes; its sound has already been started.
  if (!filter || !filter->mesh) {
    engine::Destroy(&gameObject());
    return;
  }
  const engine::Mesh& mesh = *filter->mesh;
  auto* renderer = GetComponent<engine::MeshRenderer>();
  engine::Transform& self = transform();
  const engine::Vector3 at = self.position();
  std::vector<traps::MeshPart> pieces = traps::CutRandomly(
      traps::MeshPart::FromMesh(mesh), CutCascades, engine::Runtime::Current().random());
  parts_.clear();
  for (traps::MeshPart& piece : pieces) {
    engine::GameObject* go = engine::GameObject::Create(gameObject().name());
    engine::Transform& t = go->transform();
    // The cut vertices stay in the original's local space, so taking over its position, rotation
    // and world scale puts each piece exactly where it was in the whole.
    t.SetPosition(at);
    t.SetRotation(self.rotation());
    t.SetLocalScale(self.lossyScale());
    auto part = std::make_shared<engine::Mesh>();
    part->name = mesh.name;
    part->vertices = std::move(piece.vertices);
    part->normals = std::move(piece.normals);
    part->uv = std::move(piece.uv);
    part->indices = std::move(piece.indices);
    part->MarkChanged();
    // Read from the new mesh, since the piece's own vectors have been moved out.
    const engine::Vector3 centre = part->bounds().center;
    go->AddComponent<engine::MeshFilter>()->mesh = part;
    if (renderer) {
      auto* r = go->AddComponent<engine::MeshRenderer>();
      r->sharedMaterial = renderer->sharedMaterial;
      r->castShadows = renderer->castShadows;
    }
    auto* collider = go->AddComponent<engine::MeshCollider>();
    collider->SetConvex(true);
    collider->SetMesh(*part);
    auto* body = go->AddComponent<engine::Rigidbody>();
    // The push grows with the distance of the piece's centre from the mesh origin: a centre at (2,
    // 0, 0) with an ExplodeForce of 3 asks for a velocity change of (6, 0, 0).
    body->AddForceAtPosition(centre * ExplodeForce, at, engine::ForceMode::VelocityChange);
    parts_.push_back(go);
  }
  // Comes last because the loop still reads the original's transform, name and renderer.
  engine::Destroy(&gameObject());
}
