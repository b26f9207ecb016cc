/*
 * Implements two independent dialog classes that share a name, one global and one in namespace
 * Game. The global one finds its canvas in Awake, and each enable then appends it to the shared
 * list, starts the pop-in and picks a drawing order for that canvas. The Game one only starts
 * animator states and leaves switching the object on and off to separate methods.
 */
#include "game/screens/base_dialog.h"

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/render/render_components.h"
#include "game/screens/player_options.h"
#include "game/ui/pop_in.h"

ENGINE_REGISTER_COMPONENT(BaseDialog) {
  t.Field("mainPanel", &BaseDialog::mainPanel);
  t.Field("isAnim", &BaseDialog::isAnim);
  t.Field("isStack", &BaseDialog::isStack);
  t.Method("Show", &BaseDialog::Show);
  t.Method("Hide", &BaseDialog::Hide);
  t.Method("DestroyBox", &BaseDialog::DestroyBox);
}
ENGINE_REGISTER_COMPONENT(Game::BaseDialog) {
  t.Field("_animator", &Game::BaseDialog::_animator);
  t.Field("_fadeIn", &Game::BaseDialog::_fadeIn);
  t.Field("_fadeOut", &Game::BaseDialog::_fadeOut);
  t.Method("Close", &Game::BaseDialog::Close);
  t.Method("AciveGameObject", &Game::BaseDialog::AciveGameObject);
  t.Method("DeaciveGameObject", &Game::BaseDialog::DeaciveGameObject);
}

namespace {
struct DialogStack {
  std::vector<engine::Ref<BaseDialog>> boxes;
};
}  // namespace

std::vector<engine::Ref<BaseDialog>>& BaseDialog::StackBox() {
  return engine::Runtime::Current().Global<DialogStack>().boxes;
}

void BaseDialog::Awake() {
  PlayerOptions::EnlargeTexts(gameObject());
  canvas = GetComponent<engine::Canvas>();
  // The engine has no sorting layers: the dialog's order is its canvas's sortingOrder.
  if (canvas) canvas->worldCamera = engine::Camera::main();
}

void BaseDialog::OnEnable() {
  // With isStack off, enabling neither animates the dialog nor changes its order, and OnDisable
  // leaves actionCloseBase unrun.
  if (!isStack) return;
  StackBox().emplace_back(this);
  DoAppear();
  OnStart();
}

void BaseDialog::OnStart() {
  int32_t highest = 0;
  for (const engine::Ref<BaseDialog>& d : StackBox()) {
    // This dialog is already in the list, so its own old order counts too: with another open at 3
    // and this one at 5, it moves to 6. Repeated entries from earlier shows do not change the
    // maximum, and with nothing higher than 0 the result is 1.
    if (!d || !d->gameObject().activeInHierarchy() || !d->canvas) continue;
    highest = std::max(highest, d->canvas->sortingOrder);
  }
  if (canvas) canvas->sortingOrder = highest + 1;
}

void BaseDialog::DoAppear() { PopIn(isAnim, mainPanel, OnAppearDone); }

void BaseDialog::OnDisable() {
  if (isStack) RunOnce(actionCloseBase);
}

void BaseDialog::Show() { gameObject().SetActive(true); }
void BaseDialog::Hide() { gameObject().SetActive(false); }

void BaseDialog::DestroyBox() {
  // The callback runs before the destroy request, so it can still use the dialog and its object.
  if (OnCloseBox) OnCloseBox();
  engine::Destroy(&gameObject());
}

namespace Game {

void BaseDialog::Start() {
  if (!_animator) _animator = GetComponent<engine::Animator>();
}

void BaseDialog::OnEnable() {
  if (_animator) _animator->Play(_fadeIn);
}

void BaseDialog::Close() {
  if (_animator) _animator->Play(_fadeOut);
}

void BaseDialog::AciveGameObject() { gameObject().SetActive(true); }
void BaseDialog::DeaciveGameObject() { gameObject().SetActive(false); }

}  // namespace Game
