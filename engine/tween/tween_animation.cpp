/*
 * Turns the component's fields into one tween over a Vector4 and keeps its handle in tween_. Build
 * is the one place that makes the tween; its getter and setter go through Read and Write, which
 * map the vector to the chosen property. The DO methods steer the existing tween or call Build
 * when a new one is needed, and the component's life-cycle methods call them in turn. The
 * registration at the end exposes the fields and methods by name.
 */
#include "engine/tween/tween_animation.h"

#include <algorithm>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object_life.h"
#include "engine/core/transform.h"
#include "engine/tween/tweens.h"

namespace engine {

namespace {

Vector3 Xyz(Vector4 v) { return {v.x, v.y, v.z}; }
// Transform properties have three components, so w is filled with 0 here and dropped again by Xyz.
Vector4 Xyz0(Vector3 v) { return {v.x, v.y, v.z, 0}; }

}  // namespace

std::vector<std::pair<std::string, int32_t>> EnumNames<TweenProperty>::Get() {
  return {{"Position", static_cast<int32_t>(TweenProperty::Position)},
          {"LocalPosition", static_cast<int32_t>(TweenProperty::LocalPosition)},
          {"Rotation", static_cast<int32_t>(TweenProperty::Rotation)},
          {"LocalRotation", static_cast<int32_t>(TweenProperty::LocalRotation)},
          {"Scale", static_cast<int32_t>(TweenProperty::Scale)},
          {"Custom", static_cast<int32_t>(TweenProperty::Custom)}};
}

// A target that was never set means this object, while one that was set and then destroyed gives
// null. Build then fails instead of animating the wrong object.
Transform* TweenAnimation::AnimatedTransform() {
  if (!target.WasAssigned()) return &transform();
  if (GameObject* go = target.get()) return &go->transform();
  return nullptr;
}

// The property field is consulted on every write rather than copied into the tween, so changing it
// redirects a running tween at once.
void TweenAnimation::Write(Transform* t, Vector4 v) {
  switch (property) {
    case TweenProperty::Position:
      t->SetPosition(Xyz(v));
      break;
    case TweenProperty::LocalPosition:
      t->SetLocalPosition(Xyz(v));
      break;
    case TweenProperty::Rotation:
      t->SetEulerAngles(Xyz(v));
      break;
    case TweenProperty::LocalRotation:
      t->SetLocalEulerAngles(Xyz(v));
      break;
    case TweenProperty::Scale:
      t->SetLocalScale(Xyz(v));
      break;
    case TweenProperty::Custom:
      if (customSetter) customSetter(v);
      break;
  }
}

Vector4 TweenAnimation::Read(Transform* t) const {
  switch (property) {
    case TweenProperty::Position:
      return Xyz0(t->position());
    case TweenProperty::LocalPosition:
      return Xyz0(t->localPosition());
    case TweenProperty::Rotation:
      return Xyz0(t->eulerAngles());
    case TweenProperty::LocalRotation:
      return Xyz0(t->localEulerAngles());
    case TweenProperty::Scale:
      return Xyz0(t->localScale());
    case TweenProperty::Custom:
      // Without a getter the current value is unknown, so `from` serves as the start even when
      // fromCurrent is set.
      return customGetter ? customGetter() : from;
  }
  // Reached only when property holds a number outside the enum.
  return from;
}

bool TweenAnimation::Build(bool play) {
  // The old tween goes first so that two never write the same property. Clearing the handle means
  // a failed build below leaves the component with no tween.
  tween_.Kill();
  tween_ = TweenHandle();
  Transform* t = AnimatedTransform();
  if (!t) {
    Log::Warning("TweenAnimation on " + ToString() + ": its target has been destroyed");
    return false;
  }
  if (property == TweenProperty::Custom && !customSetter) {
    Log::Error("TweenAnimation on " + ToString() +
               ": property Custom has no setter, so there is nothing to animate");
    return false;
  }
  // Must follow the null check, because Write dereferences the transform.
  if (!fromCurrent) ObjectLife::Guard([&] { Write(t, from); });

  // The tween writes through `t` and `this`: the link to the animated object and the
  // target on this component kill it as soon as either is destroyed.
  const Vector4 start = from;
  // These copies fix the start settings for this tween; later edits to `from` or fromCurrent count
  // from the next Build.
  const bool readCurrent = fromCurrent;
  // Rotations travel as plain numbers here, not quaternions: going from 0 to 350 degrees passes
  // through 175 rather than taking the short way of 10 degrees.
  tween_ = Tweens::To([this, t, start, readCurrent] { return readCurrent ? Read(t) : start; },
                      [this, t](Vector4 v) { Write(t, v); }, to, duration)
               .SetEase(ease)
               .SetDelay(delay)
               .SetLoops(loops, loopType)
               .SetUpdate(ignoreTimeScale)
               .SetAutoKill(false)
               .SetTarget(*this)
               .SetLink(t->gameObject())
               .OnComplete([this] { onComplete.Invoke(); });
  if (!play) tween_.Pause();
  return true;
}

void TweenAnimation::DOPlay() {
  // A tween that has completed forward is still active, and Play leaves it at its end; DORestart
  // is the way to run it again.
  if (tween_.IsActive()) {
    tween_.Play();
  } else {
    Build(true);
  }
}

void TweenAnimation::DOPlayForward() {
  if (tween_.IsActive()) {
    tween_.PlayForward();
  } else {
    Build(true);
  }
}

void TweenAnimation::DOPlayBackwards() { tween_.PlayBackwards(); }

void TweenAnimation::DORestart() { Build(true); }

void TweenAnimation::DOPause() { tween_.Pause(); }

void TweenAnimation::DOKill() {
  tween_.Kill();
  tween_ = TweenHandle();
}

float TweenAnimation::TotalDuration() const {
  // Delay 0.5, duration 2 and 3 loops give 6.5 seconds. With loops at -1 the count is raised to 1,
  // giving 2.5.
  return std::max(0.0f, delay) + std::max(0.0f, duration) * static_cast<float>(std::max(1, loops));
}

void TweenAnimation::Start() {
  if (autoPlay) DORestart();
}

void TweenAnimation::OnEnable() {
  // The first enable comes before Start and is skipped, since Start plays the animation itself;
  // without the check it would be built twice.
  if (autoPlay && started()) DORestart();
}

// Pausing keeps the position, so with autoPlay off a later DOPlay resumes from there.
void TweenAnimation::OnDisable() { tween_.Pause(); }

// The tween's functions capture `this`, so it must not outlive the component.
void TweenAnimation::OnDestroy() { DOKill(); }

}  // namespace engine

// customGetter and customSetter are left out because they are functions that only code can set.
ENGINE_REGISTER_COMPONENT(engine::TweenAnimation) {
  using engine::TweenAnimation;
  t.Field("target", &TweenAnimation::target);
  t.Field("property", &TweenAnimation::property);
  t.Field("from", &TweenAnimation::from);
  t.Field("to", &TweenAnimation::to);
  t.Field("fromCurrent", &TweenAnimation::fromCurrent);
  t.Field("duration", &TweenAnimation::duration);
  t.Field("ease", &TweenAnimation::ease);
  t.Field("delay", &TweenAnimation::delay);
  t.Field("loops", &TweenAnimation::loops);
  t.Field("loopType", &TweenAnimation::loopType);
  t.Field("autoPlay", &TweenAnimation::autoPlay);
  t.Field("ignoreTimeScale", &TweenAnimation::ignoreTimeScale);
  t.Field("onComplete", &TweenAnimation::onComplete);
  t.Method("DOPlay", &TweenAnimation::DOPlay);
  t.Method("DOPlayForward", &TweenAnimation::DOPlayForward);
  t.Method("DOPlayBackwards", &TweenAnimation::DOPlayBackwards);
  t.Method("DORestart", &TweenAnimation::DORestart);
  t.Method("DOPause", &TweenAnimation::DOPause);
  t.Method("DOKill", &TweenAnimation::DOKill);
}
