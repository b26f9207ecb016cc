/*
 * Small independent behaviours that hide, remove, turn or spin their own object. They share no
 * state; the ones that face the camera look up the main camera every frame and keep their pose
 * when there is none.
 */
#include "game/traps/small_pieces.h"

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

ENGINE_REGISTER_COMPONENT(Coin) {
  t.Field("renderer", &Coin::renderer);
  t.Field("collider", &Coin::collider);
  t.Field("explodeParticles", &Coin::explodeParticles);
  t.Method("Collect", &Coin::Collect);
}
ENGINE_REGISTER_COMPONENT(SpawnFX) { t.Field("lifetime", &SpawnFX::lifetime); }
ENGINE_REGISTER_COMPONENT(Billboard) {}
ENGINE_REGISTER_COMPONENT(Rotate) { t.Field("angle", &Rotate::angle); }
ENGINE_REGISTER_COMPONENT(Invisible) {}

void Coin::Collect() {
  // Each reference is optional. The object itself stays active until the delayed destroy, which
  // gives the burst time to play.
  if (renderer) renderer->SetEnabled(false);
  if (collider) collider->SetEnabled(false);
  if (explodeParticles) explodeParticles->Play();
  engine::Destroy(&gameObject(), kRemoveDelay);
}

void SpawnFX::Start() { engine::Destroy(&gameObject(), lifetime); }

void SpawnFX::LateUpdate() {
  if (engine::Camera* cam = engine::Camera::main())
    transform().SetForward(cam->transform().forward() * -1.0f);
}

void Billboard::Update() {
  if (engine::Camera* cam = engine::Camera::main())
    transform().LookAt(cam->transform().position(), engine::Vector3::down());
}

// Replaces the registered angle with the object's own rotation, so the tilt round x and z set in
// the level is kept.
void Rotate::Start() { angle = transform().localEulerAngles(); }

void Rotate::Update() {
  // Scaled by frame time, so a 0.02 s frame adds 2 degrees at any frame rate.
  angle.y += kDegreesPerSecond * engine::Time::deltaTime();
  transform().SetLocalEulerAngles(angle);
}

void Invisible::Start() {
  if (auto* mesh = GetComponentInChildren<engine::MeshRenderer>(true)) mesh->SetEnabled(false);
}
