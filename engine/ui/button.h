#pragma once
// Button: runs `onClick` when tapped (pressed and released on it) while interactable.
// Content binds onClick to methods by name; code adds listeners:
//   button->onClick.AddListener([this] { ShowShop(); });

#include "engine/content/event_binding.h"
#include "engine/ui/selectable.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler {
 public:
  EventBinding onClick;

  void OnPointerClick(PointerEventData& eventData) override;
  // Clicks it from code (does nothing when not active or not interactable).
  void Press();
};

}  // namespace engine
