#pragma once
// Routines: the scheduler of timed routines. The runtime ticks it once a frame, right
// after Update and before the timers.
//
// Rules:
// - Start runs the routine at once up to its first co_await. Afterwards each routine is
//   looked at once per tick, in the order the routines were started; a routine that began
//   its wait during this tick (or was started during it) is first looked at next tick.
// - A routine stops when its behaviour is destroyed or the behaviour's game object is
//   inactive in the hierarchy at a tick; disabling only the component does not stop it.
// - Stopping destroys the coroutine frame, so its locals' destructors run. A routine that
//   stops itself (or is stopped while it runs) ends at its next co_await.
// - A routine that throws is logged ("Type: message") and ends; the others go on.
// - Destroying the scheduler destroys every frame without touching the behaviours.
// - Behaviour::StopCoroutine stops only that behaviour's own routines; Stop stops any.
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/timing/routine.h"

namespace engine {

class Behaviour;

class Routines {
 public:
  Routines();
  ~Routines();
  Routines(const Routines&) = delete;
  Routines& operator=(const Routines&) = delete;

  // An owner whose game object is inactive cannot start routines (logged as an error);
  // the handle then reads as not running.
  RoutineHandle Start(Behaviour& owner, Routine routine);
  void Stop(const RoutineHandle& handle);
  void StopAll(Behaviour& owner);

  // Once a frame (the runtime calls it in the timer phase).
  void Tick();

  // Routines still running (all, or one behaviour's).
  size_t Count() const;
  size_t CountFor(const Behaviour& owner) const;

 private:
  bool Ready(detail::RoutineTask& task);
  void Resume(detail::RoutineTask& task);
  void StopTask(detail::RoutineTask& task);
  void End(detail::RoutineTask& task);

  std::vector<std::shared_ptr<detail::RoutineTask>> tasks_;
  uint64_t nextSeq_ = 1;
  bool ticking_ = false;
};

}  // namespace engine
