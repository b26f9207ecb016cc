#pragma once
// Routine: a timed routine written as a C++20 coroutine, run by a behaviour.
//
//   Routine Guard::Patrol() {
//     while (true) {
//       co_await WaitForSeconds{2.0f};          // game seconds
//       co_await WaitUntil{[this] { return ready_; }};
//       co_await TurnAround();                  // another Routine, run to its end inline
//       co_await scenes.LoadSceneAsync("Next"); // any shared_ptr<T> with bool isDone()
//     }
//   }
//   StartCoroutine(Patrol());
//
// A started routine runs at once, inside the call that starts it, up to its first
// co_await; the routine scheduler (Routines) resumes it after Update in a later timer
// phase. Waits: NextFrame (the next frame), WaitForSeconds (game clock, stands still at
// timeScale 0), WaitForSecondsRealtime (real clock), WaitUntil / WaitWhile (checked once a
// frame), WaitFor(request) or co_await request, another Routine, or a RoutineHandle (until
// that routine ends). Anything else does not compile.
//
// Lambdas: a capturing lambda that is itself a coroutine dies at the end of the statement
// that calls it, leaving the routine with dangling captures. Wrap it in MakeRoutine, which
// keeps the lambda alive as long as the routine runs.

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

class Behaviour;

namespace detail {

enum class RoutineWaitKind : uint8_t { None, Frame, GameClock, RealClock, Condition };

// What a started routine waits for and which of its (nested) frames to resume. One per
// started routine, shared by the routines it awaits.
struct RoutineWait {
  RoutineWaitKind kind = RoutineWaitKind::None;
  int64_t due = 0;  // frame count (Frame) or clock ticks (GameClock, RealClock)
  std::function<bool()> condition;
  std::coroutine_handle<> leaf;
};

struct RoutineTask;  // the scheduler's record of a started routine

template <class T>
concept Request = requires(const T& t) {
  { t.isDone() } -> std::convertible_to<bool>;
};
template <class T>
struct IsRequestPtr : std::false_type {};
template <class T>
struct IsRequestPtr<std::shared_ptr<T>> : std::bool_constant<Request<T>> {};

template <class T>
concept RoutineAwaitable = requires {
  typename T::RoutineAwaitableTag;
};

}  // namespace detail

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;
  using RoutineAwaitableTag = void;

  Routine() = default;  // empty: starting or awaiting it does nothing
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  // Destroys the coroutine frame (its locals' destructors run).
  ~Routine() { Reset(); }

  explicit operator bool() const { return bool(handle_); }
  // Ran to its end (or empty).
  bool done() const { return !handle_ || handle_.done(); }

  struct Awaiter;
  Awaiter operator co_await() & noexcept;
  Awaiter operator co_await() && noexcept;

 private:
  friend class Routines;
  struct FinalAwaiter;
  explicit Routine(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_) std::exchange(handle_, {}).destroy();
  }

  Handle handle_;
};

struct Routine::FinalAwaiter {
  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(Handle h) noexcept;
  void await_resume() const noexcept {}
};

struct Routine::promise_type {
  detail::RoutineWait* wait = nullptr;  // set when started or awaited
  std::coroutine_handle<> parent;       // the routine awaiting this one, if any
  std::exception_ptr error;

  Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
  // Nothing runs until the routine is started or awaited.
  std::suspend_always initial_suspend() noexcept { return {}; }
  FinalAwaiter final_suspend() noexcept { return {}; }
  void return_void() noexcept {}
  void unhandled_exception() noexcept { error = std::current_exception(); }

  template <class A>
  decltype(auto) await_transform(A&& a);
};

inline std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  if (!p.parent) return std::noop_coroutine();
  if (p.wait) p.wait->leaf = p.parent;
  return p.parent;
}

// co_await routine: runs it inline until it ends (its waits are the awaiting routine's);
// an exception it ends with is thrown at the co_await.
struct Routine::Awaiter {
  Handle child;
  bool await_ready() const noexcept { return !child || child.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept {
    promise_type& c = child.promise();
    c.wait = parent.promise().wait;
    c.parent = parent;
    if (c.wait) c.wait->leaf = child;
    return child;
  }
  void await_resume() {
    if (child)
      if (std::exception_ptr e = std::exchange(child.promise().error, nullptr))
        std::rethrow_exception(e);
  }
};

inline Routine::Awaiter Routine::operator co_await() & noexcept { return Awaiter{handle_}; }
inline Routine::Awaiter Routine::operator co_await() && noexcept { return Awaiter{handle_}; }

// ---- waits --------------------------------------------------------------------------------

// Resumes in the next frame's timer phase.
struct NextFrame {
  using RoutineAwaitableTag = void;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Resumes once the game clock has advanced `seconds` (scaled time).
struct WaitForSeconds {
  using RoutineAwaitableTag = void;
  float seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Resumes once the real (unscaled) clock has advanced `seconds`.
struct WaitForSecondsRealtime {
  using RoutineAwaitableTag = void;
  float seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Resumes at the first timer phase in which `condition` returns true (an empty one counts
// as true). A condition that throws is logged and ends the routine.
struct WaitUntil {
  using RoutineAwaitableTag = void;
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

// Resumes at the first timer phase in which `condition` returns false.
struct WaitWhile {
  using RoutineAwaitableTag = void;
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

// Waits for a request to finish (a null request counts as finished).
template <detail::Request T>
WaitUntil WaitFor(std::shared_ptr<T> request) {
  return WaitUntil{[r = std::move(request)] { return !r || bool(r->isDone()); }};
}

// A started routine, as the scheduler knows it. Cheap to copy; reads as not running once
// the routine has ended, was stopped, or its scheduler is gone.
class RoutineHandle {
 public:
  using RoutineAwaitableTag = void;

  RoutineHandle() = default;
  bool IsRunning() const;
  // The behaviour running it; nullptr once ended or when the behaviour is gone.
  Behaviour* owner() const;

  // co_await handle: resumes at the first timer phase after that routine has ended.
  bool await_ready() const { return !IsRunning(); }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}

 private:
  friend class Routines;
  std::weak_ptr<detail::RoutineTask> task_;
};

template <class A>
decltype(auto) Routine::promise_type::await_transform(A&& a) {
  using D = std::remove_cvref_t<A>;
  if constexpr (detail::IsRequestPtr<D>::value) {
    return WaitFor(D(std::forward<A>(a)));
  } else {
    static_assert(detail::RoutineAwaitable<D>,
                  "a Routine can co_await only NextFrame, WaitForSeconds, "
                  "WaitForSecondsRealtime, WaitUntil, WaitWhile, a request "
                  "(shared_ptr<T> with isDone()), another Routine or a RoutineHandle");
    if constexpr (std::is_lvalue_reference_v<A> && std::is_copy_constructible_v<D>) {
      return D(a);  // a wait kept in a variable stays reusable
    } else {
      return std::forward<A>(a);
    }
  }
}

// Keeps a callable that returns a Routine (typically a capturing lambda coroutine) alive for
// as long as the routine it returns runs.
template <class F>
requires std::same_as<std::invoke_result_t<F&>, Routine> Routine MakeRoutine(F fn) {
  co_await fn();
}

}  // namespace engine
