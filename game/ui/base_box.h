#pragma once
// BaseBox: the base of the game's dialog boxes (shop, unlock-shop, skill selection,
// settings). A concrete box has a static Setup() that makes its one object from its
// template on first use (SetupBox below) and activates it. Enabling a box pops its main
// panel in (0.5 s, ease out with overshoot, real clock) and gives its canvas the order one
// above every other active box; it closes through its back-stack panel (BackObj), whose
// close action becomes this box's ActionDoOff.

#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "game/screens/back_stack.h"
#include "game/screens/setup_from_template.h"

class BaseBox : public engine::Behaviour {
 public:
  std::function<void()> OnCloseBox;
  engine::Ref<engine::RectTransform> mainPanel;
  engine::Ref<BackObj> backObj;
  bool isClose = false;
  bool isAnim = true;
  std::function<void()> OnAppearDone;
  // One-shot: run when the box is disabled.
  std::function<void()> actionCloseBase;
  bool isStack = true;
  engine::Ref<engine::Canvas> canvas;

  void Awake() override;
  void Start() override {}
  virtual void OnClickCloseButton();
  virtual void OnStart();
  virtual void ActionDoOff() {}
  virtual void DoAppear();
  void OnEnable() override;
  void OnDisable() override;
  virtual void Show();
  virtual void Hide();
  // Asks the back-stack panel to close once; later calls are ignored until the box is
  // shown again. Always false.
  virtual bool CloseCurrentBox();
  virtual void Close();
  void DestroyBox();

  // The Setup() of a concrete box: reuse `instance` while it lives, else instantiate the
  // template at `path`; the box comes back active.
  template <class T>
  static T* SetupBox(engine::Ref<T>& instance, const std::string& path) {
    return SetupFromTemplate(instance, path, SetupActivation::Activate);
  }
};
