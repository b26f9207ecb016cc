#pragma once
// Selectable: the base of the widgets a player presses (Button, Toggle, Slider,
// InputField). It tracks the pointer (over, pressed) and shows the state by tinting its
// target graphic with the colours of `colors` (normal, highlighted while the finger is on
// it, pressed, disabled). It reacts only while interactable: its own flag and every
// CanvasGroup above allowing interaction.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/event_handlers.h"

namespace engine {

class Graphic;

struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color selectedColor{0.96f, 0.96f, 0.96f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float colorMultiplier = 1;
  float fadeDuration = 0.1f;  // seconds of real time
};

enum class SelectableTransition : int32_t { None = 0, ColorTint = 1 };

template <class T>
struct EnumNames;
template <>
struct EnumNames<SelectableTransition> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};

class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
 public:
  enum class SelectionState : int32_t { Normal, Highlighted, Pressed, Disabled };

  bool interactable = true;
  SelectableTransition transition = SelectableTransition::ColorTint;
  ColorBlock colors;
  Ref<Graphic> targetGraphic;  // empty: the graphic on this object

  // Its own flag and the canvas groups above.
  bool IsInteractable() const;
  SelectionState currentSelectionState() const;
  bool isPointerInside() const { return pointerInside_; }
  bool isPointerDown() const { return pointerDown_; }

  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnPointerEnter(PointerEventData& eventData) override;
  void OnPointerExit(PointerEventData& eventData) override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  // Keeps the tint in step with `interactable` and the canvas groups.
  void LateUpdate() override;

 protected:
  // Shows a state; instant skips the fade.
  virtual void DoStateTransition(SelectionState state, bool instant);
  void RefreshState(bool instant);

 private:
  bool pointerInside_ = false;
  bool pointerDown_ = false;
  SelectionState shown_ = SelectionState::Normal;
  bool hasShown_ = false;
};

}  // namespace engine
