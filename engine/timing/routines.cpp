/*
 * Runs coroutines on behalf of behaviours, resuming each when its recorded wait is over. Start
 * wraps the coroutine in a shared task and runs it to its first co_await, where an await_suspend
 * writes the wait into the task's record. Tick then walks the tasks, ends those whose owner is
 * gone or inactive, asks Ready about the rest and passes the ready ones to Resume. Every finish
 * goes through End, which destroys the frame at once, while the emptied task stays listed until a
 * tick erases it.
 */
#include "engine/timing/routines.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>
#include <utility>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object_life.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"

namespace engine {

// One started routine, held by shared_ptr so that its address stays fixed: the promise keeps a raw
// pointer to `wait`, while handles hold weak references.
struct detail::RoutineTask {
  uint64_t seq = 0;
  Ref<Behaviour> owner;
  Routine root;
  RoutineWait wait;
  bool running = false;        // resumed or evaluating its condition right now
  bool stopRequested = false;  // stopped while running: end it once it suspends
  bool ended = false;
};

namespace {

using detail::RoutineWaitKind;

detail::RoutineWait& WaitOf(Routine::Handle h) {
  detail::RoutineWait* w = h.promise().wait;
  assert(w && "a routine awaited before it was started");
  return *w;
}

const TimeState& Clocks() { return Runtime::Current().time(); }

int64_t WaitTicks(const char* what, float seconds) {
  // Tested first because clamping does not remove a NaN. Negative times do clamp, so -3 waits 0
  // seconds.
  if (std::isnan(seconds)) {
    Log::Error(std::string(what) + ": the time in seconds is not a number; waiting 0 seconds");
    return 0;
  }
  // Longer than this (or +infinity) is "practically never" without overflowing the clock.
  return SecondsToTicks(std::clamp(double(seconds), 0.0, 1e12));
}

}  // namespace

// ---- waits --------------------------------------------------------------------------------

void NextFrame::await_suspend(Routine::Handle h) const {
  detail::RoutineWait& w = WaitOf(h);
  w.kind = RoutineWaitKind::Frame;
  // Ready wants a frame count above this one: a wait recorded in frame 10 is over in frame 11, not
  // later in frame 10.
  w.due = Clocks().frameCount;
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
  detail::RoutineWait& w = WaitOf(h);
  w.kind = RoutineWaitKind::GameClock;
  w.due = Clocks().gameTicks + WaitTicks("WaitForSeconds", seconds);
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const {
  detail::RoutineWait& w = WaitOf(h);
  w.kind = RoutineWaitKind::RealClock;
  w.due = Clocks().unscaledTicks + WaitTicks("WaitForSecondsRealtime", seconds);
}

void WaitUntil::await_suspend(Routine::Handle h) {
  detail::RoutineWait& w = WaitOf(h);
  w.kind = RoutineWaitKind::Condition;
  w.condition = std::move(condition);
}

void WaitWhile::await_suspend(Routine::Handle h) {
  detail::RoutineWait& w = WaitOf(h);
  w.kind = RoutineWaitKind::Condition;
  // Wrapping an empty function would give a non-empty one that throws when called; left empty, it
  // makes Ready report true.
  if (condition)
    w.condition = [c = std::move(condition)] { return !c(); };
  else
    w.condition = nullptr;
}

bool RoutineHandle::IsRunning() const {
  auto task = task_.lock();
  return task && !task->ended;
}

Behaviour* RoutineHandle::owner() const {
  auto task = task_.lock();
  return task && !task->ended ? task->owner.get() : nullptr;
}

void RoutineHandle::await_suspend(Routine::Handle h) const {
  detail::RoutineWait& w = WaitOf(h);
  w.kind = RoutineWaitKind::Condition;
  // The weak reference keeps the waiter from holding the other task alive. An expired one counts
  // as ended, so awaiting a finished routine resumes at the next look.
  w.condition = [weak = task_] {
    auto task = weak.lock();
    return !task || task->ended;
  };
}

// ---- scheduler ----------------------------------------------------------------------------

Routines::Routines() = default;

Routines::~Routines() {
  // The scenes may be gone already: end every routine without looking at its owner.
  std::vector<std::shared_ptr<detail::RoutineTask>> tasks = std::move(tasks_);
  tasks_.clear();
  for (auto& task : tasks) End(*task);
}

RoutineHandle Routines::Start(Behaviour& owner, Routine routine) {
  RoutineHandle handle;
  if (routine.done() || owner.IsDestroyed()) return handle;
  if (!owner.gameObject().activeInHierarchy()) {
    Log::Error("Coroutine couldn't be started because the game object '" + owner.name() +
               "' is inactive!");
    return handle;
  }
  auto task = std::make_shared<detail::RoutineTask>();
  task->seq = nextSeq_++;
  task->owner = &owner;
  task->root = std::move(routine);
  // Must be set before Resume, since each await_suspend finds the task's wait record through this
  // pointer.
  task->root.handle_.promise().wait = &task->wait;
  task->wait.leaf = task->root.handle_;
  // Listed before its first run, so a routine started during that run lands behind it and the list
  // keeps start order.
  tasks_.push_back(task);
  handle.task_ = task;
  Resume(*task);  // runs up to its first co_await, inside this call
  return handle;
}

void Routines::Stop(const RoutineHandle& handle) {
  if (auto task = handle.task_.lock()) StopTask(*task);
}

void Routines::StopAll(Behaviour& owner) {
  // Ending a routine runs destructors that may start or stop others: walk a snapshot.
  std::vector<std::shared_ptr<detail::RoutineTask>> snapshot = tasks_;
  for (auto& task : snapshot)
    if (!task->ended && task->owner.get() == &owner) StopTask(*task);
}

void Routines::StopTask(detail::RoutineTask& task) {
  if (task.ended) return;
  if (task.running)
    task.stopRequested = true;  // its frame is on the stack: end it once it suspends
  else
    End(task);
}

void Routines::End(detail::RoutineTask& task) {
  if (task.ended) return;
  // Set before anything is destroyed, so a local's destructor that stops this routine again
  // returns early instead of ending it twice.
  task.ended = true;
  task.stopRequested = false;
  task.owner = nullptr;
  std::function<bool()> condition = std::move(task.wait.condition);
  task.wait.condition = nullptr;
  task.wait.leaf = nullptr;
  Routine frame = std::move(task.root);
  // `frame` goes first: destroying it runs the routine's locals' destructors, then the
  // condition's captures are freed.
}

bool Routines::Ready(detail::RoutineTask& task) {
  detail::RoutineWait& w = task.wait;
  const TimeState& t = Clocks();
  switch (w.kind) {
    case RoutineWaitKind::None:
      return true;
    case RoutineWaitKind::Frame:
      return t.frameCount > w.due;
    case RoutineWaitKind::GameClock:
      return t.gameTicks >= w.due;
    case RoutineWaitKind::RealClock:
      return t.unscaledTicks >= w.due;
    case RoutineWaitKind::Condition: {
      if (!w.condition) return true;
      bool ready = false;
      // Cleared only once the condition has returned, so it stays true when Guard caught an
      // exception; the routine then ends.
      bool threw = true;
      task.running = true;  // the condition may stop this very routine
      ObjectLife::Guard([&] {
        ready = w.condition();
        threw = false;
      });
      task.running = false;
      if (threw || task.stopRequested) {
        End(task);
        return false;
      }
      return ready;
    }
  }
  return true;
}

void Routines::Resume(detail::RoutineTask& task) {
  detail::RoutineWait& w = task.wait;
  // Reset so that None after the resume means no wait was recorded.
  w.kind = RoutineWaitKind::None;
  w.condition = nullptr;
  std::coroutine_handle<> leaf = w.leaf;
  task.running = true;
  ObjectLife::Guard([&] { leaf.resume(); });
  task.running = false;
  if (task.root.done()) {
    // Taken out before End, which destroys the frame and the promise in it. The rethrow inside
    // Guard then reports the error when the task already reads as ended.
    std::exception_ptr error = std::exchange(task.root.handle_.promise().error, nullptr);
    End(task);
    if (error) ObjectLife::Guard([&] { std::rethrow_exception(error); });
    return;
  }
  if (task.stopRequested) {
    End(task);
    return;
  }
  if (w.kind == RoutineWaitKind::None) {
    // Every wait records itself (await_transform admits no others); be safe regardless.
    w.kind = RoutineWaitKind::Frame;
    w.due = Clocks().frameCount;
  }
}

void Routines::Tick() {
  // A routine may call Tick itself; the nested call does nothing, so the list being walked is not
  // erased from underneath the outer loop.
  if (ticking_) return;
  ticking_ = true;
  // Routines started during this walk ran already; they are looked at from the next tick.
  const size_t n = tasks_.size();
  for (size_t i = 0; i < n; ++i) {
    // A copy, not a reference: a resumed routine may start others and make tasks_ reallocate.
    std::shared_ptr<detail::RoutineTask> task = tasks_[i];
    if (task->ended) continue;
    Behaviour* owner = task->owner.get();
    if (!owner || !owner->gameObject().activeInHierarchy()) {
      End(*task);
      continue;
    }
    if (Ready(*task)) Resume(*task);
  }
  ticking_ = false;
  // Erased only after the walk, because removal shifts the indices. End has already moved the
  // frames and conditions out.
  std::erase_if(tasks_, [](const std::shared_ptr<detail::RoutineTask>& t) { return t->ended; });
}

size_t Routines::Count() const {
  size_t n = 0;
  for (auto& task : tasks_)
    if (!task->ended) ++n;
  return n;
}

size_t Routines::CountFor(const Behaviour& owner) const {
  size_t n = 0;
  for (auto& task : tasks_)
    if (!task->ended && task->owner.get() == &owner) ++n;
  return n;
}

// ---- Behaviour conveniences -----------------------------------------------------------------

RoutineHandle Behaviour::StartCoroutine(Routine r) {
  return Runtime::Current().routines().Start(*this, std::move(r));
}

void Behaviour::StopCoroutine(const RoutineHandle& h) {
  // owner() is null once the routine has ended, so a stale handle is ignored just like another
  // behaviour's.
  if (h.owner() == this) Runtime::Current().routines().Stop(h);
}

void Behaviour::StopAllCoroutines() { Runtime::Current().routines().StopAll(*this); }

}  // namespace engine
