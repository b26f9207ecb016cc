#pragma once
// Tweens: every tween, sequence and delayed call of a runtime. The runtime owns one and
// ticks it once per frame after Update; game code creates tweens through the static
// functions below (they act on the current runtime's instance) or through the shortcuts
// in engine/tween/shortcuts.h.
//
// Rules a caller can rely on:
// - Tweens advance by the frame's game delta (the unscaled delta with SetUpdate(true))
//   and are updated in creation order. A tween created inside a tween callback first runs
//   on the next tick; a tween killed inside a callback is not updated again.
// - A tween of duration d (no delay) created before a frame's tween phase lands exactly on
//   its end value on the tick where its elapsed time reaches d, then calls OnComplete once.
//   Duration 0 applies the end value on the first tick.
// - The start value is read when the tween starts, after its delay.
// - Time is counted in the engine's integer ticks, so 60 frames are exactly 1 s and
//   durations are rounded to the nearest 1/3000 s.

#include <functional>
#include <memory>

#include "engine/core/math.h"
#include "engine/tween/sequence_handle.h"
#include "engine/tween/tween_handle.h"

namespace engine {

class Object;

namespace detail {
class TweenWorld;
}

class Tweens {
 public:
  Tweens();
  ~Tweens();
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  // Advances every tween by this frame's delta. The frame calls it.
  void Tick();

  // Value tweens: `get` is read when the tween starts, `set` receives each new value.
  static TweenHandle To(std::function<float()> get, std::function<void(float)> set, float end,
                        float duration);
  static TweenHandle To(std::function<Vector2()> get, std::function<void(Vector2)> set, Vector2 end,
                        float duration);
  static TweenHandle To(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 end,
                        float duration);
  static TweenHandle To(std::function<Vector4()> get, std::function<void(Vector4)> set, Vector4 end,
                        float duration);
  // Spherical interpolation (the shortest way round).
  static TweenHandle To(std::function<Quaternion()> get, std::function<void(Quaternion)> set,
                        Quaternion end, float duration);
  static TweenHandle To(std::function<Color()> get, std::function<void(Color)> set, Color end,
                        float duration);

  // An empty sequence, playing as soon as it has content.
  static SequenceHandle Sequence();

  // Calls `fn` once after `delay` seconds (game clock, or unscaled with ignoreTimeScale).
  static TweenHandle DelayedCall(float delay, std::function<void()> fn,
                                 bool ignoreTimeScale = false);

  // Kills every tween targeting or linked to `target`; returns how many.
  static int Kill(Object& target, bool complete = false);
  static int KillAll(bool complete = false);
  // Live tweens (sequences and the tweens inside them included).
  static int Count();

  // Engine internals.
  detail::TweenWorld& world() { return *world_; }
  static Tweens& Current();

 private:
  std::unique_ptr<detail::TweenWorld> world_;
};

}  // namespace engine
