#pragma once
// KeyUI: the HUD's key icon. When it is activated it pops up (scale to 1 in 0.5 s, ease out
// with overshoot) and a second later flies to its slot (`targetMove`) in 0.5 s. SetActive
// shrinks it away and then sets the object's state.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/tween/tween_handle.h"

class KeyUI : public engine::Behaviour {
 public:
  engine::Ref<engine::Transform> targetMove;

  void OnEnable() override;
  void SetActive(bool active);

 private:
  engine::TweenHandle pop_;
  engine::TweenHandle fly_;
};
