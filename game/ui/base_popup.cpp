/*
 * Opens and closes popups by scaling them, with the follow-up work done in the tween's completion
 * callback. Start picks the closing mode from whether an exit button is set, then calls the
 * virtual OnActive, so a scene popup plays its own version.
 */
#include "game/ui/base_popup.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "game/ui/button_controller.h"

ENGINE_REGISTER_COMPONENT(ButtonController) { (void)t; }
ENGINE_REGISTER_COMPONENT(BasePopUp) {
  t.Base<BehaviourController>();
  t.Field("BtnExit", &BasePopUp::BtnExit);
  t.Method("ClosePopUp", &BasePopUp::ClosePopUp);
}
ENGINE_REGISTER_COMPONENT(BasePopupInScene) {
  t.Base<BasePopUp>();
  t.Method("OpenPopUp", &BasePopupInScene::OpenPopUp);
}

void ButtonController::OnClick(std::function<void(ButtonController*)> callback) {
  // Holds one callback: a new one replaces the old, and an empty one is ignored.
  if (callback) callBackClick = std::move(callback);
}

void ButtonController::OnPointerClick(engine::PointerEventData&) {
  if (callBackClick) callBackClick(this);
}

void BasePopUp::Start() {
  if (BtnExit) {
    typeClosePopUp = TypeClosePopUp::ClickButtonToClose;
    BtnExit->OnClick([this](ButtonController*) { ClosePopUp(); });
  } else {
    typeClosePopUp = TypeClosePopUp::ClickUpToClose;
  }
  OnActive();
}

void BasePopUp::OnActive() {
  transform().SetLocalScale(engine::Vector3::zero());
  // The closing mode becomes current only once the popup is fully open; until the first opening
  // ends it stays None.
  ScaleTo(engine::Vector3::one(), [this] { currentTypeClosePopUp = typeClosePopUp; });
}

void BasePopUp::ClosePopUp() {
  ScaleToClose(engine::Vector3::zero(), [this] {
    if (_callbackClosePopUp) _callbackClosePopUp();
  });
}

void BasePopupInScene::OpenPopUp() {
  gameObject().SetActive(true);
  // Overrides the configured duration, and since this class closes with ScaleTo, closing takes 0.3
  // s as well.
  timePerforme = 0.3f;
  OnActive();
}

void BasePopupInScene::OnActive() {
  transform().SetLocalScale(engine::Vector3::zero());
  ScaleTo(engine::Vector3::one(), [this] {
    for (const auto& fn : _OpenEvent)
      if (fn) fn();
    currentTypeClosePopUp = typeClosePopUp;
  });
}

void BasePopupInScene::ClosePopUp() {
  ScaleTo(engine::Vector3::zero(), [this] {
    if (_callbackClosePopUp) _callbackClosePopUp();
    for (const auto& fn : _CloseEvent)
      if (fn) fn();
    // Comes last so that the callback and listeners run while the object is still active.
    gameObject().SetActive(false);
  });
}

// Listeners add up and stay registered for every later opening, so register each one once. None
// may add another while the list is being run.
void BasePopupInScene::OpenPopUpEvent(std::function<void()> callback) {
  _OpenEvent.push_back(std::move(callback));
}
void BasePopupInScene::ClosePopUpEvent(std::function<void()> callback) {
  _CloseEvent.push_back(std::move(callback));
}
