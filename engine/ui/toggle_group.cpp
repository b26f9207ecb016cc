/*
 * Holds the list of registered toggles and switches them through their own setters, so a change
 * also updates the graphic and, when asked, runs the listeners. Toggles call in to register, leave
 * and announce that they turned on. Entries that read as null are skipped until the next
 * UnregisterToggle erases them.
 */
#include "engine/ui/toggle_group.h"

#include "engine/content/type_registry.h"
#include "engine/ui/toggle.h"

namespace engine {

void ToggleGroup::RegisterToggle(Toggle& toggle) {
  for (auto& t : toggles_)
    if (t.get() == &toggle) return;
  toggles_.emplace_back(&toggle);
}

void ToggleGroup::UnregisterToggle(Toggle& toggle) {
  std::erase_if(toggles_, [&](const Ref<Toggle>& t) { return !t || t.get() == &toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool sendCallback) {
  // Walks a copy, because a listener may register or unregister toggles and so invalidate
  // iterators into toggles_.
  auto list = toggles_;
  for (auto& r : list)
    if (Toggle* t = r.get(); t && t != &toggle && t->isOn()) {
      if (sendCallback)
        t->SetIsOn(false);
      else
        t->SetIsOnWithoutNotify(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const {
  for (auto& r : toggles_)
    if (Toggle* t = r.get(); t && t->isOn()) return true;
  return false;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  auto list = toggles_;
  for (auto& r : list)
    if (Toggle* t = r.get()) {
      if (sendCallback)
        t->SetIsOn(false);
      else
        t->SetIsOnWithoutNotify(false);
    }
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (auto& r : toggles_)
    if (Toggle* t = r.get(); t && t->isOn()) out.push_back(t);
  return out;
}

ENGINE_REGISTER_COMPONENT(ToggleGroup) { t.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff); }

}  // namespace engine
