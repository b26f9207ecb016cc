#pragma once
// Popups that scale in and out. BasePopUp closes by its exit button when it has one (else
// by a tap anywhere, which the subclass handles) and pops in on its first frame.
// BasePopupInScene lives in the scene and is reused: OpenPopUp activates and pops it in,
// ClosePopUp shrinks it and deactivates it, with open and close listeners.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/content/type_registry.h"
#include "engine/core/object.h"
#include "engine/ui/event_handlers.h"
#include "game/ui/behaviour_controller.h"
#include "game/ui/button_controller.h"

enum class TypeClosePopUp : int32_t { ClickUpToClose = 0, ClickButtonToClose = 1, None = 2 };

template <>
struct engine::EnumNames<TypeClosePopUp> {
  static std::vector<std::pair<std::string, int32_t>> Get() {
    return {{"ClickUpToClose", 0}, {"ClickButtonToClose", 1}, {"None", 2}};
  }
};

class BasePopUp : public BehaviourController, public engine::IPointerClickHandler {
 public:
  engine::Ref<ButtonController> BtnExit;
  std::function<void()> _callbackClosePopUp;
  TypeClosePopUp typeClosePopUp = TypeClosePopUp::None;
  TypeClosePopUp currentTypeClosePopUp = TypeClosePopUp::None;

  void Start() override;
  virtual void OnActive();
  virtual void ClosePopUp();
  void OnPointerClick(engine::PointerEventData&) override {}
};

class BasePopupInScene : public BasePopUp {
 public:
  std::vector<std::function<void()>> _CloseEvent;
  std::vector<std::function<void()>> _OpenEvent;

  void OpenPopUp();
  void OnActive() override;
  void ClosePopUp() override;
  void OpenPopUpEvent(std::function<void()> callback);
  void ClosePopUpEvent(std::function<void()> callback);
};
