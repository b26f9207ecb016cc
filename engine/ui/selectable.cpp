/*
 * Derives a widget's look from its pointer flags and its interactability, and fades a graphic to
 * the matching colour. Pointer handlers set the flags and call RefreshState at once; LateUpdate
 * calls it again to catch changes that raise no pointer event. RefreshState compares the state
 * with the one last shown and passes only a new one to DoStateTransition, which a subclass may
 * replace.
 */
#include "engine/ui/selectable.h"

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"

namespace engine {

std::vector<std::pair<std::string, int32_t>> EnumNames<SelectableTransition>::Get() {
  return {{"None", 0}, {"ColorTint", 1}};
}

bool Selectable::IsInteractable() const {
  return interactable && CanvasGroup::AllowsInteraction(gameObject());
}

// The order of the tests sets the priority: Disabled beats the pointer flags. A press that slides
// off the widget shows Normal, and shows Pressed again when it returns.
Selectable::SelectionState Selectable::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (pointerDown_ && pointerInside_) return SelectionState::Pressed;
  if (pointerInside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = gameObject().GetComponent<Graphic>();
}

// Clearing hasShown_ forces the tint to be applied even if the state equals the one last shown.
void Selectable::OnEnable() {
  hasShown_ = false;
  RefreshState(true);
}

// The flags are cleared because an object that is switched off may miss the matching up or exit
// event, and would come back looking pressed.
void Selectable::OnDisable() {
  pointerInside_ = pointerDown_ = false;
  DoStateTransition(SelectionState::Normal, true);
  hasShown_ = false;
}

void Selectable::LateUpdate() { RefreshState(false); }

void Selectable::RefreshState(bool instant) {
  SelectionState s = currentSelectionState();
  // Without this test LateUpdate would start the fade anew each frame.
  if (hasShown_ && s == shown_) return;
  shown_ = s;
  hasShown_ = true;
  DoStateTransition(s, instant);
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
  if (transition != SelectableTransition::ColorTint) return;
  Graphic* g = targetGraphic.get();
  if (!g) return;
  Color c = colors.normalColor;
  switch (state) {
    case SelectionState::Normal:
      c = colors.normalColor;
      break;
    case SelectionState::Highlighted:
      c = colors.highlightedColor;
      break;
    case SelectionState::Pressed:
      c = colors.pressedColor;
      break;
    case SelectionState::Disabled:
      c = colors.disabledColor;
      break;
  }
  const float m = colors.colorMultiplier;
  // The multiplier scales alpha as well: a disabled alpha of 0.5 with a multiplier of 2 becomes 1.
  c = {c.r * m, c.g * m, c.b * m, c.a * m};
  g->CrossFadeColor(c, instant ? 0.0f : colors.fadeDuration, true, true);
}

void Selectable::OnPointerDown(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  pointerDown_ = true;
  RefreshState(false);
}

void Selectable::OnPointerUp(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  pointerDown_ = false;
  RefreshState(false);
}

void Selectable::OnPointerEnter(PointerEventData&) {
  pointerInside_ = true;
  RefreshState(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
  pointerInside_ = false;
  RefreshState(false);
}

ENGINE_REGISTER_RECORD(ColorBlock) {
  t.Field("normalColor", &ColorBlock::normalColor);
  t.Field("highlightedColor", &ColorBlock::highlightedColor);
  t.Field("pressedColor", &ColorBlock::pressedColor);
  t.Field("selectedColor", &ColorBlock::selectedColor);
  t.Field("disabledColor", &ColorBlock::disabledColor);
  t.Field("colorMultiplier", &ColorBlock::colorMultiplier);
  t.Field("fadeDuration", &ColorBlock::fadeDuration);
}

ENGINE_REGISTER_COMPONENT(Selectable) {
  t.Field("interactable", &Selectable::interactable);
  t.Field("transition", &Selectable::transition);
  t.Field("colors", &Selectable::colors);
  t.Field("targetGraphic", &Selectable::targetGraphic);
}

}  // namespace engine
