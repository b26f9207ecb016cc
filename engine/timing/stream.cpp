/*
 * Supplies the timer-backed streams and the guarded call used by the stream templates. Each
 * factory only stores a lambda; every Subscribe runs it, starting a separate ownerless timer and
 * returning the handle that cancels it.
 */
#include "engine/timing/stream.h"

#include "engine/core/object_life.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/timing/timers.h"

namespace engine {

void detail::GuardedInvoke(void (*fn)(void*), void* ctx) {
  ObjectLife::Guard([&] { fn(ctx); });
}

Stream<int64_t> Observable::Timer(float seconds, Clock clock) {
  return Stream<int64_t>([seconds, clock](Stream<int64_t>::Observer observer) {
    return Runtime::Current().timers().After(
        nullptr, seconds, [observer = std::move(observer)] { observer(int64_t{0}); }, clock);
  });
}

Stream<int64_t> Observable::Interval(float period, Clock clock) {
  return Stream<int64_t>([period, clock](Stream<int64_t>::Observer observer) {
    return Runtime::Current().timers().Interval(
        nullptr, period, [observer = std::move(observer)](int64_t n) { observer(n); }, clock);
  });
}

// A period of 0 makes Timers repeat once a frame, whichever clock is passed; its fire count is
// dropped in favour of the frame count.
Stream<int64_t> Observable::EveryUpdate() {
  return Stream<int64_t>([](Stream<int64_t>::Observer observer) {
    return Runtime::Current().timers().Interval(
        nullptr, 0.0f, [observer = std::move(observer)](int64_t) { observer(Time::frameCount()); },
        Clock::Real);
  });
}

}  // namespace engine
