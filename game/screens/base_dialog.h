#pragma once
// BaseDialog: the base of the framework's dialogs (settings, consent, rating). A dialog pops
// its main panel in (scale 0 to 1 in 0.5 s, ease out with overshoot, on the real clock so it
// plays over a paused game) and draws above every other open dialog: each dialog shown with
// `isStack` joins the shared StackBox, and on enable takes the highest canvas order among
// the live, active dialogs there plus one. Re-showing a dialog raises it again.
//
// Game::BaseDialog is the game's simpler dialog: it plays its animator's fade-in state when
// enabled and fade-out on Close; clip events call AciveGameObject / DeaciveGameObject.

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

class BaseDialog : public engine::Behaviour {
 public:
  std::function<void()> OnCloseBox;
  engine::Ref<engine::RectTransform> mainPanel;
  bool isAnim = true;
  std::function<void()> OnAppearDone;
  // One-shot: run when the dialog is disabled.
  std::function<void()> actionCloseBase;
  bool isStack = true;
  engine::Ref<engine::Canvas> canvas;

  // Every dialog enabled with isStack, in order; never pruned (dead or inactive entries are
  // skipped when read).
  static std::vector<engine::Ref<BaseDialog>>& StackBox();

  void Awake() override;
  void Start() override {}
  virtual void OnStart();
  virtual void ActionDoOff() {}
  virtual void DoAppear();
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override {}
  virtual void Show();
  virtual void Hide();
  // Runs OnCloseBox and destroys the dialog's object.
  void DestroyBox();
};

namespace Game {

class BaseDialog : public engine::Behaviour {
 public:
  engine::Ref<engine::Animator> _animator;
  std::string _fadeIn = "FadeIn";
  std::string _fadeOut = "FadeOut";

  void Start() override;
  void OnEnable() override;
  virtual void Close();
  void AciveGameObject();
  void DeaciveGameObject();
};

}  // namespace Game
