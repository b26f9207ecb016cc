/*
 * Gives scenes access to UI ray casts and finds the active EventSystem, leaving the registry and
 * the ray casting to the runtime's UISystem.
 */
#include "engine/ui/event_system.h"

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/render/render_components.h"
#include "engine/ui/ui_system.h"

namespace engine {

Camera* PointerEventData::enterEventCamera() const { return pointerCurrentRaycast.camera.get(); }
Camera* PointerEventData::pressEventCamera() const { return pointerPressRaycast.camera.get(); }

EventSystem* EventSystem::current() {
  // The first active and enabled entry in the registry's order wins, and empty references are
  // skipped.
  for (auto& e : UISystem::Get().eventSystems())
    if (EventSystem* es = e.get(); es && es->isActiveAndEnabled()) return es;
  return nullptr;
}

void EventSystem::Awake() { UISystem::Get().RegisterEventSystem(this); }
void EventSystem::OnEnable() { UISystem::Get().RegisterEventSystem(this); }
// A disabled system stays registered, since current() filters it out. Only OnDestroy removes it.
void EventSystem::OnDisable() {}
void EventSystem::OnDestroy() { UISystem::Get().UnregisterEventSystem(this); }

void EventSystem::RaycastAll(const PointerEventData& eventData,
                             std::vector<RaycastResult>& results) const {
  UISystem::Get().RaycastAll(eventData.position, results);
}

bool EventSystem::IsPointerOverGameObject() const {
  std::vector<RaycastResult> hits;
  // Casts afresh at the current pointer position on each call, and any hit counts.
  UISystem::Get().RaycastAll(Input::State().pointerPosition, hits);
  return !hits.empty();
}

ENGINE_REGISTER_COMPONENT(EventSystem) {
  t.Field("pixelDragThreshold", &EventSystem::pixelDragThreshold);
}

}  // namespace engine
