/*
 * Turns a left-button click, or a direct call to Press, into an onClick event, provided the button
 * is active and interactable.
 */
#include "engine/ui/button.h"

#include "engine/content/type_registry.h"

namespace engine {

void Button::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  Press();
}

void Button::Press() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke();
}

ENGINE_REGISTER_COMPONENT(Button) {
  t.Base<Selectable>();
  t.Field("onClick", &Button::onClick);
  t.Method("Press", &Button::Press);
}

}  // namespace engine
