#pragma once
// Toggle: a switch (check box, sound on/off). A tap flips `isOn` and runs onValueChanged
// with the new state; `graphic` (the check mark) shows while on. In a ToggleGroup,
// turning one on turns the others off.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/selectable.h"
#include "engine/ui/value_event.h"

namespace engine {

template <class T>
class TypeBuilder;
class Graphic;
class ToggleGroup;

enum class ToggleTransition : int32_t { None = 0, Fade = 1 };

template <class T>
struct EnumNames;
template <>
struct EnumNames<ToggleTransition> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  Ref<Graphic> graphic;
  ToggleTransition toggleTransition = ToggleTransition::Fade;
  ValueEvent<bool> onValueChanged{onValueChangedCalls_};

  bool isOn() const { return isOn_; }
  // Runs onValueChanged when the state changes.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  ToggleGroup* group() const { return group_.get(); }
  void SetGroup(ToggleGroup* group);

  void OnPointerClick(PointerEventData& eventData) override;

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

  static void DeclareFields(TypeBuilder<Toggle>& t);

 private:
  void Set(bool on, bool notify);
  void ShowGraphic(bool instant);

  bool isOn_ = true;
  Ref<ToggleGroup> group_;
  EventBinding onValueChangedCalls_;
};

}  // namespace engine
