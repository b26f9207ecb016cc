/*
 * Switches a boolean state and keeps the check mark, the toggle's group and its listeners in step
 * with it. Taps and both setters end in Set, which stores the state first, then lets the group
 * turn the others off, starts the fade and invokes onValueChanged last. Enabling, disabling and
 * changing group keep the registration current.
 */
#include "engine/ui/toggle.h"

#include "engine/content/type_registry.h"
#include "engine/ui/graphic.h"
#include "engine/ui/toggle_group.h"

namespace engine {

std::vector<std::pair<std::string, int32_t>> EnumNames<ToggleTransition>::Get() {
  return {{"None", 0}, {"Fade", 1}};
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
  // An equal state returns here, so a repeated set neither restarts the fade nor calls the
  // listeners.
  if (isOn_ == on) return;
  // Stored before the group hears of it, so AnyTogglesOn can already count this toggle while the
  // others switch off.
  isOn_ = on;
  if (ToggleGroup* g = group_.get(); g && on && isActiveAndEnabled())
    g->NotifyToggleOn(*this, notify);
  ShowGraphic(toggleTransition == ToggleTransition::None);
  if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::ShowGraphic(bool instant) {
  if (Graphic* g = graphic.get())
    g->CrossFadeAlpha(isOn_ ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::SetGroup(ToggleGroup* group) {
  if (ToggleGroup* old = group_.get()) old->UnregisterToggle(*this);
  group_ = group;
  if (group && isActiveAndEnabled()) {
    group->RegisterToggle(*this);
    if (isOn_) group->NotifyToggleOn(*this);
  }
}

void Toggle::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
  // The one that is on in a group stays on unless the group lets it go.
  if (isOn_ && group_ && !group_->allowSwitchOff) return;
  SetIsOn(!isOn_);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  if (ToggleGroup* g = group_.get()) g->RegisterToggle(*this);
  ShowGraphic(true);
}

void Toggle::Start() {
  // The group was set by content after this toggle's enable: settle who is on.
  if (ToggleGroup* g = group_.get()) {
    // A repeat registration adds nothing, because the group skips a toggle it already holds.
    g->RegisterToggle(*this);
    if (isOn_) g->NotifyToggleOn(*this, false);
  }
}

void Toggle::OnDisable() {
  if (ToggleGroup* g = group_.get()) g->UnregisterToggle(*this);
  Selectable::OnDisable();
}

void Toggle::DeclareFields(TypeBuilder<Toggle>& t) {
  t.Base<Selectable>();
  t.Field("isOn", &Toggle::isOn_);
  t.Field("graphic", &Toggle::graphic);
  t.Field("group", &Toggle::group_);
  t.Field("toggleTransition", &Toggle::toggleTransition);
  t.Field("onValueChanged", &Toggle::onValueChangedCalls_);
}

ENGINE_REGISTER_COMPONENT(Toggle) { Toggle::DeclareFields(t); }

}  // namespace engine
