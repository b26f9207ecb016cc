#pragma once
// ButtonController: a click relay. OnClick stores the callback (a null one changes nothing);
// a click on the element calls it with the controller.

#include <functional>

#include "engine/core/component.h"
#include "engine/ui/event_handlers.h"

class ButtonController : public engine::Behaviour, public engine::IPointerClickHandler {
 public:
  std::function<void(ButtonController*)> callBackClick;

  void OnClick(std::function<void(ButtonController*)> callback);
  void OnPointerClick(engine::PointerEventData& eventData) override;
  void PlayButtonSound() {}
};
