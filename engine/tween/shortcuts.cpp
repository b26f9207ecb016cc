/*
 * Builds ready-made tweens by handing a getter, a setter, an end value and a duration to
 * Tweens::To. The transform versions capture a raw pointer and pass the result through
 * OnTransform, which gives the tween its target and link. Single-axis moves share AxisTween, while
 * Euler, look-at and uniform-scale versions convert their arguments and call a more general
 * shortcut. The punch has no end value to move to, so it supplies its own plug that computes the
 * scale from the tween's progress.
 */
#include "engine/tween/shortcuts.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/tween/internal/value_plug.h"
#include "engine/tween/tweens.h"

namespace engine {

namespace {

// The tween writes through a raw Transform*: safe because the link to the game object
// kills the tween before any update once the object is destroyed.
TweenHandle OnTransform(Transform& t, TweenHandle h) {
  // A tween holds one target and one link, so a later SetTarget or SetLink on the returned handle
  // replaces these.
  return h.SetTarget(t).SetLink(t.gameObject());
}

// One axis of a vector held by the transform.
template <class Get, class Set>
TweenHandle AxisTween(Transform& t, int axis, float end, float duration, Get get, Set set) {
  Transform* p = &t;
  return OnTransform(t, Tweens::To([p, axis, get] { return (p->*get)()[axis]; },
                                   [p, axis, get, set](float v) {
                                     // The vector is read afresh on every write so that only one
                                     // component changes. If x is being moved to 5 while other
                                     // code has set y to 3, the write keeps that 3, and tweens on
                                     // different axes can run side by side.
                                     Vector3 cur = (p->*get)();
                                     cur[axis] = v;
                                     (p->*set)(cur);
                                   },
                                   end, duration));
}

// Drives a punch: value = start + punch * wave(t), the wave decaying to 0 at the end.
class PunchPlug final : public detail::ValuePlug {
 public:
  // A vibrato below 1 is raised to 1 so the wave has at least one swing, and elasticity is held
  // within 0..1.
  PunchPlug(Transform* t, Vector3 punch, int vibrato, float elasticity)
      : t_(t),
        punch_(punch),
        vibrato_(std::max(1, vibrato)),
        elasticity_(Mathf::Clamp01(elasticity)) {}
  // Apply works from this stored scale and never from the current one, so swings don't pile up
  // from update to update.
  void Capture(bool) override { start_ = t_->localScale(); }
  void Apply(float e, int64_t) override {
    // Progress at or beyond either end writes the stored scale itself. Past 1 the factor (1 - e)
    // would turn negative and flip the swing.
    if (e <= 0 || e >= 1) {
      t_->SetLocalScale(start_);
      return;
    }
    // Vibrato counts half waves, alternately along the punch and against it, under a fading
    // factor. With vibrato 10, e = 0.05 gives sin(0.5 pi) * 0.95 = 0.95, and e = 0.15 gives
    // sin(1.5 pi) * 0.85 = -0.85.
    float wave = std::sin(e * static_cast<float>(vibrato_) * Mathf::PI) * (1 - e);
    // Only swings against the punch are scaled: -0.85 becomes -0.425 at elasticity 0.5, and at 0
    // the scale rests at its start during those halves.
    if (wave < 0) wave *= elasticity_;
    t_->SetLocalScale(start_ + punch_ * wave);
  }

 private:
  Transform* t_;
  Vector3 punch_;
  int vibrato_;
  float elasticity_;
  Vector3 start_{};
};

}  // namespace

TweenHandle DOMove(Transform& t, Vector3 end, float duration) {
  Transform* p = &t;
  return OnTransform(t, Tweens::To([p] { return p->position(); },
                                   [p](Vector3 v) { p->SetPosition(v); }, end, duration));
}

TweenHandle DOLocalMove(Transform& t, Vector3 end, float duration) {
  Transform* p = &t;
  return OnTransform(t, Tweens::To([p] { return p->localPosition(); },
                                   [p](Vector3 v) { p->SetLocalPosition(v); }, end, duration));
}

TweenHandle DOMoveX(Transform& t, float end, float duration) {
  return AxisTween(t, 0, end, duration, &Transform::position, &Transform::SetPosition);
}
TweenHandle DOMoveY(Transform& t, float end, float duration) {
  return AxisTween(t, 1, end, duration, &Transform::position, &Transform::SetPosition);
}
TweenHandle DOMoveZ(Transform& t, float end, float duration) {
  return AxisTween(t, 2, end, duration, &Transform::position, &Transform::SetPosition);
}
TweenHandle DOLocalMoveX(Transform& t, float end, float duration) {
  return AxisTween(t, 0, end, duration, &Transform::localPosition, &Transform::SetLocalPosition);
}
TweenHandle DOLocalMoveY(Transform& t, float end, float duration) {
  return AxisTween(t, 1, end, duration, &Transform::localPosition, &Transform::SetLocalPosition);
}
TweenHandle DOLocalMoveZ(Transform& t, float end, float duration) {
  return AxisTween(t, 2, end, duration, &Transform::localPosition, &Transform::SetLocalPosition);
}

TweenHandle DORotate(Transform& t, Vector3 endEuler, float duration) {
  // The angles become one orientation before the tween exists, so 370 degrees about an axis ends
  // like 10 degrees, without a full extra turn.
  return DORotateQuaternion(t, Quaternion::Euler(endEuler), duration);
}

TweenHandle DORotateQuaternion(Transform& t, Quaternion end, float duration) {
  Transform* p = &t;
  return OnTransform(t, Tweens::To([p] { return p->rotation(); },
                                   [p](Quaternion q) { p->SetRotation(q); }, end, duration));
}

TweenHandle DOLocalRotate(Transform& t, Vector3 endEuler, float duration) {
  return DOLocalRotateQuaternion(t, Quaternion::Euler(endEuler), duration);
}

TweenHandle DOLocalRotateQuaternion(Transform& t, Quaternion end, float duration) {
  Transform* p = &t;
  return OnTransform(t, Tweens::To([p] { return p->localRotation(); },
                                   [p](Quaternion q) { p->SetLocalRotation(q); }, end, duration));
}

TweenHandle DOLookAt(Transform& t, Vector3 worldPoint, float duration, Vector3 up) {
  const Vector3 dir = worldPoint - t.position();
  // A point exactly at the transform's position gives no direction to look along, so the current
  // rotation becomes the end and the tween turns nothing.
  const Quaternion end = dir.sqrMagnitude() > 0 ? Quaternion::LookRotation(dir, up) : t.rotation();
  return DORotateQuaternion(t, end, duration);
}

TweenHandle DOScale(Transform& t, Vector3 end, float duration) {
  Transform* p = &t;
  return OnTransform(t, Tweens::To([p] { return p->localScale(); },
                                   [p](Vector3 v) { p->SetLocalScale(v); }, end, duration));
}

TweenHandle DOScale(Transform& t, float end, float duration) {
  return DOScale(t, Vector3(end, end, end), duration);
}

TweenHandle DOPunchScale(Transform& t, Vector3 punch, float duration, int vibrato,
                         float elasticity) {
  TweenHandle h =
      detail::CreateTween(std::make_unique<PunchPlug>(&t, punch, vibrato, elasticity), duration);
  // Linear replaces the default OutQuad because Apply expects even progress; an easing curve would
  // bunch the swings together at one end.
  return OnTransform(t, h.SetEase(Ease::Linear));
}

TweenHandle DOFade(std::function<float()> get, std::function<void(float)> set, float endAlpha,
                   float duration) {
  // No transform is known here, so no target or link is set. Whatever the two functions reach must
  // outlive the tween unless the caller adds a link.
  return Tweens::To(std::move(get), std::move(set), endAlpha, duration);
}

TweenHandle DOFillAmount(std::function<float()> get, std::function<void(float)> set, float endFill,
                         float duration) {
  return Tweens::To(std::move(get), std::move(set), endFill, duration);
}

TweenHandle DOColor(std::function<Color()> get, std::function<void(Color)> set, Color end,
                    float duration) {
  return Tweens::To(std::move(get), std::move(set), end, duration);
}

}  // namespace engine
