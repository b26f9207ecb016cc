/*
 * Builds scene objects from templates set in content, so that callers need just a position. The
 * create methods go through Place, and the two health ones also attach their copy to the
 * world-space canvas. Each returns null when its template is not set, so callers must check the
 * result. Bite effects share one material, which is recoloured at each call.
 */
#include "game/core/create_controller.h"

#include <memory>

#include "engine/content/resources.h"
#include "engine/content/type_registry.h"
#include "engine/core/transform.h"

ENGINE_REGISTER_COMPONENT(CreateController) {
  t.Field("canvasWorldSpace", &CreateController::canvasWorldSpace);
  t.Field("healthBar", &CreateController::healthBar);
  t.Field("healthSystem", &CreateController::healthSystem);
  t.Field("lazer", &CreateController::lazer);
  t.Field("rocket", &CreateController::rocket);
  t.Field("biteEffect", &CreateController::biteEffect);
  t.Field("fx_CanPlayer", &CreateController::fx_CanPlayer);
  t.Field("coin", &CreateController::coin);
}

void CreateController::Awake() {
  if (!bloodBiteMat) bloodBiteMat = std::make_shared<engine::Material>();
}

engine::GameObject* CreateController::Place(const engine::TemplatePtr& tmpl, engine::Vector3 pos) {
  return tmpl ? engine::Instantiate(*tmpl, pos, engine::Quaternion::identity()) : nullptr;
}

engine::GameObject* CreateController::PlaceOnCanvas(const engine::TemplatePtr& tmpl,
                                                    engine::Vector3 pos) {
  engine::GameObject* copy = Place(tmpl, pos);
  // Without a canvas the copy is still returned, just not attached to one.
  if (copy && canvasWorldSpace) copy->transform().SetParent(&canvasWorldSpace->transform(), true);
  return copy;
}

engine::GameObject* CreateController::CreateCoin(int32_t amount, engine::Vector3 pos,
                                                 engine::Transform* target) {
  engine::GameObject* copy = Place(coin, pos);
  if (!copy) return nullptr;
  // The flight is found by its interface, so this code needs no concrete coin class. The first
  // match is started and the search ends there; a coin without one is still returned, but stays
  // where it was placed.
  for (auto& component : copy->components())
    if (auto* flight = dynamic_cast<ICoinFlight*>(component.get())) {
      flight->StartFlight(amount, pos, target);
      break;
    }
  return copy;
}

engine::GameObject* CreateController::CreateHealbar(engine::Vector3 pos) {
  return PlaceOnCanvas(healthBar, pos);
}
engine::GameObject* CreateController::CreateHealSytem(engine::Vector3 pos) {
  return PlaceOnCanvas(healthSystem, pos);
}
engine::GameObject* CreateController::CreateLazerBullet(engine::Vector3 pos) {
  return Place(lazer, pos);
}
engine::GameObject* CreateController::CreateLazerRocket(engine::Vector3 pos) {
  return Place(rocket, pos);
}

engine::GameObject* CreateController::CreateBiteEffect(engine::Vector3 pos, engine::Color color) {
  // Repeated from Awake so that a call arriving before Awake has run still finds a material to
  // colour.
  if (!bloodBiteMat) bloodBiteMat = std::make_shared<engine::Material>();
  // The material is shared, so the new colour also shows on earlier bite effects that are still in
  // the scene. With a red effect on screen, a call with green turns both green.
  bloodBiteMat->color = color;
  engine::GameObject* copy = Place(biteEffect, pos);
  if (!copy) return nullptr;
  for (engine::MeshRenderer* renderer : copy->GetComponentsInChildren<engine::MeshRenderer>(true))
    renderer->sharedMaterial = bloodBiteMat;
  return copy;
}

engine::GameObject* CreateController::CreateCanEffect(engine::Vector3 pos) {
  return Place(fx_CanPlayer, pos);
}
