#pragma once
// Timers: one-shot and repeating callbacks on the game clock or the real clock, bound to
// an owner object whose destruction cancels them. The runtime ticks them once a frame,
// after Update and the routines.
//
// Rules:
// - A timer fires in the first timer phase in which its clock has reached its start (the
//   clock when it was created) plus its delay. Game-clock timers stand still at
//   timeScale 0; real-clock ones keep running.
// - Timers created while the timers are ticking (inside a timer callback) are first looked
//   at in the next tick, even with delay 0.
// - Within a tick, next-frame callbacks fire first (in creation order), then the due
//   timers by due tick, then by creation order. A repeating timer
//   fires once for every period its clock covered (its k-th fire is due at start + k *
//   period), so the count does not depend on the frame rate.
// - A timer whose owner is gone is dropped without a call. Every callback runs inside its
//   own catch; a failure is logged and the other timers still fire.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/timing/clock.h"
#include "engine/timing/disposable.h"

namespace engine {

class Object;

class Timers {
 public:
  Timers();
  ~Timers();
  Timers(const Timers&) = delete;
  Timers& operator=(const Timers&) = delete;

  // `owner` may be nullptr (a timer bound to nothing). The handle cancels; it reads as
  // disposed once a one-shot timer has fired or was dropped.
  Disposable After(Object* owner, float seconds, std::function<void()> fn,
                   Clock clock = Clock::Game);
  // First fire one period after now. `fn` may take the fire count (0, 1, 2, ...). A period
  // of zero or less fires once a frame, starting next frame.
  Disposable Interval(Object* owner, float period, std::function<void()> fn,
                      Clock clock = Clock::Game);
  Disposable Interval(Object* owner, float period, std::function<void(int64_t)> fn,
                      Clock clock = Clock::Game);
  // Fires in the timer phase of the next frame, whatever the time scale.
  Disposable NextFrame(Object* owner, std::function<void()> fn);

  // Once a frame (the runtime calls it in the timer phase).
  void Tick();

  // Timers still pending (cancelled ones may count until the next tick).
  size_t Count() const;

 private:
  struct Entry;
  Disposable Add(Object* owner, Clock clock, int64_t delayTicks, int64_t periodTicks,
                 bool everyFrame, std::function<void(int64_t)> fn);

  std::vector<std::shared_ptr<Entry>> entries_;
  uint64_t nextSeq_ = 1;
};

}  // namespace engine
