/*
 * Creates tweens and passes the runtime's frame deltas to the world that runs them. The To
 * overloads pack a getter, a setter and an end value into a plug, and CreateTween stores it with a
 * duration in a new core of the current runtime's TweenWorld. Callers get a handle built from that
 * world, an index and a generation, while the world keeps the core. The static functions go
 * through Current(), so they need a current runtime.
 */
#include "engine/tween/tweens.h"

#include <algorithm>
#include <utility>

#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/tween/internal/tween_core.h"
#include "engine/tween/internal/tween_world.h"
#include "engine/tween/internal/value_plug.h"

namespace engine {

using detail::TweenAccess;
using detail::TweenCore;
using detail::TweenWorld;

namespace {

// The negated test also sends NaN to 0, which a plain seconds <= 0 would let through. The cap
// keeps infinity and huge values within range of the integer: at 1/3000 s per tick, 1e9 s is 3e12
// ticks, which fits easily in int64_t.
int64_t ToTicks(float seconds) {
  if (!(seconds > 0)) return 0;
  return SecondsToTicks(std::min<double>(seconds, 1e9));
}

template <class T>
TweenHandle MakeValueTween(std::function<T()> get, std::function<void(T)> set, T end,
                           float duration) {
  return detail::CreateTween(
      std::make_unique<detail::GetSetPlug<T>>(std::move(get), std::move(set), end), duration);
}

}  // namespace

namespace detail {

// A null plug is accepted and gives a pure timer, which DelayedCall relies on. Create fills in
// index and generation, and the handle must be made from that same pair.
TweenHandle CreateTween(std::unique_ptr<ValuePlug> plug, float duration) {
  TweenWorld& w = Tweens::Current().world();
  uint32_t index = 0;
  uint32_t generation = 0;
  TweenCore& c = w.Create(TweenKind::Tweener, index, generation);
  c.duration = ToTicks(duration);
  c.plug = std::move(plug);
  return TweenAccess::Make<TweenHandle>(w, index, generation);
}

}  // namespace detail

Tweens::Tweens() : world_(std::make_unique<detail::TweenWorld>()) {}

Tweens::~Tweens() = default;

Tweens& Tweens::Current() { return Runtime::Current().tweens(); }

void Tweens::Tick() {
  const TimeState& time = Runtime::Current().time();
  // Both deltas are passed because the clock is chosen per tween, through ignoreTimeScale.
  world_->Tick(time.gameDeltaTicks, time.unscaledDeltaTicks);
}

TweenHandle Tweens::To(std::function<float()> get, std::function<void(float)> set, float end,
                       float duration) {
  return MakeValueTween<float>(std::move(get), std::move(set), end, duration);
}

TweenHandle Tweens::To(std::function<Vector2()> get, std::function<void(Vector2)> set, Vector2 end,
                       float duration) {
  return MakeValueTween<Vector2>(std::move(get), std::move(set), end, duration);
}

TweenHandle Tweens::To(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 end,
                       float duration) {
  return MakeValueTween<Vector3>(std::move(get), std::move(set), end, duration);
}

TweenHandle Tweens::To(std::function<Vector4()> get, std::function<void(Vector4)> set, Vector4 end,
                       float duration) {
  return MakeValueTween<Vector4>(std::move(get), std::move(set), end, duration);
}

TweenHandle Tweens::To(std::function<Quaternion()> get, std::function<void(Quaternion)> set,
                       Quaternion end, float duration) {
  return MakeValueTween<Quaternion>(std::move(get), std::move(set), end, duration);
}

TweenHandle Tweens::To(std::function<Color()> get, std::function<void(Color)> set, Color end,
                       float duration) {
  return MakeValueTween<Color>(std::move(get), std::move(set), end, duration);
}

SequenceHandle Tweens::Sequence() {
  TweenWorld& w = Current().world();
  uint32_t index = 0;
  uint32_t generation = 0;
  w.Create(detail::TweenKind::Sequence, index, generation);
  return TweenAccess::Make<SequenceHandle>(w, index, generation);
}

// The delay becomes the tween's duration, so a zero, negative or NaN delay becomes 0 ticks and fn
// runs on the first tick, not inside this call.
TweenHandle Tweens::DelayedCall(float delay, std::function<void()> fn, bool ignoreTimeScale) {
  // A tween with no value whose completion is the call.
  TweenHandle h = detail::CreateTween(nullptr, delay);
  TweenCore* c = TweenAccess::Core(h);
  c->ease = Ease::Linear;
  c->ignoreTimeScale = ignoreTimeScale;
  c->onComplete = std::move(fn);
  return h;
}

int Tweens::Kill(Object& target, bool complete) {
  return Current().world().KillTarget(target, complete);
}

int Tweens::KillAll(bool complete) { return Current().world().KillAll(complete); }

int Tweens::Count() { return Current().world().Count(); }

}  // namespace engine
