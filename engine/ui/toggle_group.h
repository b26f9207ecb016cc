#pragma once
// ToggleGroup: at most one of its toggles is on (radio buttons). Turning one on turns
// the others off; without allowSwitchOff the one that is on cannot be turned off by a tap.

#include <vector>

#include "engine/core/component.h"

namespace engine {

class Toggle;

class ToggleGroup final : public Behaviour {
 public:
  bool allowSwitchOff = false;

  void RegisterToggle(Toggle& toggle);
  void UnregisterToggle(Toggle& toggle);
  // Turns every other toggle of the group off (called when `toggle` turns on).
  void NotifyToggleOn(Toggle& toggle, bool sendCallback = true);
  bool AnyTogglesOn() const;
  void SetAllTogglesOff(bool sendCallback = true);
  std::vector<Toggle*> ActiveToggles() const;

 private:
  std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine
