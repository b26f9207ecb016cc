/*
 * Builds the tweens that UI classes use to move, scale, rotate or count. The To methods start a
 * tween and hand it to the caller untracked, while the Update methods first kill the tween kept in
 * `id` and store the new one there. Opening gives all of them the same ease and link to this
 * object, except ScaleToClose, which has its own ease and duration.
 */
#include "game/ui/behaviour_controller.h"

#include <memory>
#include <utility>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/tweens.h"

ENGINE_REGISTER_COMPONENT(BehaviourController) {
  t.Field("timePerforme", &BehaviourController::timePerforme);
  t.Field("timeClose", &BehaviourController::timeClose);
  t.Field("_TweenType", &BehaviourController::_TweenType);
  t.Field("_TweenCloseType", &BehaviourController::_TweenCloseType);
}

namespace {
// Sets a completion callback only when there is one, so callers can pass nullptr freely.
engine::TweenHandle WithDone(engine::TweenHandle t, BehaviourController::Done done) {
  if (done) t.OnComplete(std::move(done));
  return t;
}
}  // namespace

engine::TweenHandle BehaviourController::Opening(engine::TweenHandle t, Done onComplete) {
  return WithDone(t.SetEase(_TweenType).SetLink(gameObject()), std::move(onComplete));
}

// There is a single slot for all the Update methods, so callers must kill the old tween before its
// handle is overwritten here.
void BehaviourController::Keep(engine::TweenHandle t) { id = t; }

engine::TweenHandle BehaviourController::ScaleTo(engine::Vector3 target, Done onComplete) {
  // Scale tweens are the only ones here that ask for SetUpdate(true); moves, rotations and counted
  // values keep the default.
  return Opening(engine::DOScale(transform(), target, timePerforme).SetUpdate(true),
                 std::move(onComplete));
}

engine::TweenHandle BehaviourController::ScaleToClose(engine::Vector3 target, Done onComplete) {
  // Does not go through Opening, which would apply the opening ease instead of _TweenCloseType.
  return WithDone(engine::DOScale(transform(), target, timeClose)
                      .SetEase(_TweenCloseType)
                      .SetUpdate(true)
                      .SetLink(gameObject()),
                  std::move(onComplete));
}

// Does not touch `id`, so it neither stops an earlier tween nor is stopped by a later Update call;
// overlapping moves are for the caller to manage through the returned handle.
engine::TweenHandle BehaviourController::MoveToPos(engine::Vector3 target, Done onComplete) {
  return Opening(engine::DOMove(transform(), target, timePerforme), std::move(onComplete));
}

// The target is in the parent's space here, and in world space in MoveToPos.
engine::TweenHandle BehaviourController::MoveToPosLocal(engine::Vector3 target, Done onComplete) {
  return Opening(engine::DOLocalMove(transform(), target, timePerforme), std::move(onComplete));
}

engine::TweenHandle BehaviourController::RotationTo(engine::Vector3 euler, Done onComplete) {
  return Opening(engine::DORotate(transform(), euler, timePerforme), std::move(onComplete));
}

void BehaviourController::MoveUpdate(engine::Vector3 target, Done onComplete) {
  // Stops whatever the slot holds, whatever its kind: a RotationUpdate started earlier ends here
  // too, so a move and a rotation cannot run together through these methods.
  id.Kill();
  Keep(Opening(engine::DOMove(transform(), target, timePerforme), std::move(onComplete)));
}

void BehaviourController::MoveUpdateLocal(engine::Vector3 target, Done onComplete) {
  id.Kill();
  Keep(Opening(engine::DOLocalMove(transform(), target, timePerforme), std::move(onComplete)));
}

void BehaviourController::ScaleUpdate(engine::Vector3 target) {
  id.Kill();
  Keep(Opening(engine::DOScale(transform(), target, timePerforme).SetUpdate(true), nullptr));
}

void BehaviourController::RotationUpdate(engine::Vector3 euler) {
  id.Kill();
  Keep(Opening(engine::DORotate(transform(), euler, timePerforme), nullptr));
}

void BehaviourController::UpdateValue(float first, float last, std::function<void(float)> onUpdate,
                                      Done onComplete) {
  id.Kill();
  // The getter and setter run after this function has returned and must see the same number, so it
  // lives on the heap, owned by both lambdas. A local captured by reference would be gone by the
  // first step.
  auto value = std::make_shared<float>(first);
  Keep(Opening(engine::Tweens::To([value] { return *value; },
                                  [value, onUpdate = std::move(onUpdate)](float v) {
                                    *value = v;
                                    // The shared value is written first, then reported. Counting
                                    // from 0 to 10, the listener gets the values in between as
                                    // they are reached, and an empty listener is allowed.
                                    if (onUpdate) onUpdate(v);
                                  },
                                  last, timePerforme),
               std::move(onComplete)));
}

// Same scheme for a pair of numbers. It uses the same slot, so starting it ends a float count
// still in progress on this object.
void BehaviourController::UpdateValue(engine::Vector2 first, engine::Vector2 last,
                                      std::function<void(engine::Vector2)> onUpdate,
                                      Done onComplete) {
  id.Kill();
  auto value = std::make_shared<engine::Vector2>(first);
  Keep(Opening(engine::Tweens::To([value] { return *value; },
                                  [value, onUpdate = std::move(onUpdate)](engine::Vector2 v) {
                                    *value = v;
                                    if (onUpdate) onUpdate(v);
                                  },
                                  last, timePerforme),
               std::move(onComplete)));
}

// Only reports colours; applying them to a graphic is up to onUpdate. It shares the slot as well,
// so a fade and a counted value on one object replace each other.
void BehaviourController::UpdateColor(engine::Color first, engine::Color last,
                                      std::function<void(engine::Color)> onUpdate,
                                      Done onComplete) {
  id.Kill();
  auto value = std::make_shared<engine::Color>(first);
  Keep(Opening(engine::Tweens::To([value] { return *value; },
                                  [value, onUpdate = std::move(onUpdate)](engine::Color v) {
                                    *value = v;
                                    if (onUpdate) onUpdate(v);
                                  },
                                  last, timePerforme),
               std::move(onComplete)));
}
