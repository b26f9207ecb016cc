#pragma once
// TweenAnimation: a tween set up by a designer in content. It animates one property of
// its own object (or of `target`) from `from` to `to`, with the usual tween settings, and
// offers play, play forward, play backwards, restart, pause and kill to code and to
// content events (the methods are declared by name).
//
// The tween is built on first play and kept (it is not killed on completion), so an
// animation can be played forward and backwards again and again. DORestart rebuilds it
// from the current field values. Unless `fromCurrent` is set, playing from the start
// writes `from` to the property at once, so the object waits out the delay on its start
// value. With `autoPlay` the animation starts at the component's Start (so fields set by
// code right after AddComponent count) and restarts on every later enable. Disabling the
// component pauses the tween. Destroying the component or the animated object kills it.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/event_binding.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween_handle.h"

namespace engine {

class GameObject;
class Transform;

// Stored in content by value: append, never reorder.
enum class TweenProperty : int32_t {
  Position,       // world position (x, y, z)
  LocalPosition,  // (x, y, z)
  Rotation,       // world Euler angles in degrees (x, y, z), interpolated angle by angle
  LocalRotation,  // local Euler angles in degrees
  Scale,          // local scale (x, y, z)
  Custom,         // whatever customGetter/customSetter reach (alpha, fill amount, colour)
};

template <class T>
struct EnumNames;
template <>
struct EnumNames<TweenProperty> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};

class TweenAnimation : public Behaviour {
 public:
  // Declared fields.
  Ref<GameObject> target;  // empty: this object
  TweenProperty property = TweenProperty::LocalPosition;
  // x, y, z for positions, angles and scales; x alone for a single value (alpha, fill);
  // all four for a colour (r, g, b, a).
  Vector4 from{};
  Vector4 to{};
  bool fromCurrent = false;  // start from the property's value when the tween starts
  float duration = 1;
  Ease ease = Ease::OutQuad;
  float delay = 0;
  int32_t loops = 1;  // -1: endless
  LoopType loopType = LoopType::Restart;
  bool autoPlay = true;
  bool ignoreTimeScale = false;
  EventBinding onComplete;  // each time the animation reaches its end going forward

  // The Custom property: set from code by the components it animates (UI).
  std::function<Vector4()> customGetter;
  std::function<void(Vector4)> customSetter;

  // Plays (building the tween first if there is none) in the current direction.
  void DOPlay();
  void DOPlayForward();
  // Plays back toward `from`; nothing to do for an animation never played.
  void DOPlayBackwards();
  // Rebuilds the tween from the fields and plays it from the start.
  void DORestart();
  void DOPause();
  void DOKill();

  TweenHandle tween() const { return tween_; }
  // delay + duration × loops (one loop for endless ones): what a caller waits for.
  float TotalDuration() const;

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  bool Build(bool play);
  Transform* AnimatedTransform();
  void Write(Transform* t, Vector4 v);
  Vector4 Read(Transform* t) const;

  TweenHandle tween_;
};

}  // namespace engine
