#pragma once
// BehaviourController: the small tween kit the boxes, popups, bars and UI effects share.
// Every tween acts on the component's own object and is linked to it (destroying the
// object kills it). Opening tweens use `timePerforme` and `_TweenType` (spring by default),
// closing ones `timeClose` and `_TweenCloseType` (linear).
//
// The fire-and-forget tweens (ScaleTo, ScaleToClose, MoveToPos, MoveToPosLocal,
// RotationTo) run side by side. The cancellable ones (the *Update tweens, UpdateValue,
// UpdateColor) first kill the tween whose handle is in `id` and then keep their own there,
// so a new press of a button cancels the grow of the previous one.
//
// ScaleTo, ScaleToClose and ScaleUpdate run on the real clock: pop-ins play while paused.

#include <functional>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween_handle.h"

class BehaviourController : public engine::Behaviour {
 public:
  using Done = std::function<void()>;

  float timePerforme = 0.3f;
  float timeClose = 0.02f;
  // The running cancellable tween.
  engine::TweenHandle id;
  engine::Ease _TweenType = engine::Ease::Spring;
  engine::Ease _TweenCloseType = engine::Ease::Linear;

  engine::TweenHandle ScaleTo(engine::Vector3 target, Done onComplete = nullptr);
  engine::TweenHandle ScaleToClose(engine::Vector3 target, Done onComplete = nullptr);
  engine::TweenHandle MoveToPos(engine::Vector3 target, Done onComplete = nullptr);
  engine::TweenHandle MoveToPosLocal(engine::Vector3 target, Done onComplete = nullptr);
  engine::TweenHandle RotationTo(engine::Vector3 euler, Done onComplete = nullptr);

  void MoveUpdate(engine::Vector3 target, Done onComplete = nullptr);
  void MoveUpdateLocal(engine::Vector3 target, Done onComplete = nullptr);
  void ScaleUpdate(engine::Vector3 target);
  void RotationUpdate(engine::Vector3 euler);
  void UpdateValue(float first, float last, std::function<void(float)> onUpdate,
                   Done onComplete = nullptr);
  void UpdateValue(engine::Vector2 first, engine::Vector2 last,
                   std::function<void(engine::Vector2)> onUpdate, Done onComplete = nullptr);
  void UpdateColor(engine::Color first, engine::Color last,
                   std::function<void(engine::Color)> onUpdate, Done onComplete = nullptr);

 protected:
  engine::TweenHandle Opening(engine::TweenHandle t, Done onComplete);
  void Keep(engine::TweenHandle t);
};
