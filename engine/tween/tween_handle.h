#pragma once
// TweenHandle: the caller's grip on one tween. Handles are small and cheap to copy; they
// are generational, so a handle kept after its tween finished (or after the runtime that
// made it is gone) simply reads as inactive and every call on it does nothing.
//
//   TweenHandle t = DOMove(transform(), target, 0.5f).SetEase(Ease::Linear).OnComplete(fn);
//   ...
//   t.Kill();
//
// A tween placed in a sequence is driven by the sequence: its own playback controls
// (Play, Pause, Kill, ...) are then refused with a warning; control the sequence instead.
// Configure a tween (delay, loops, ease) before adding it to a sequence.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/tween/ease.h"

namespace engine {

class Object;
class GameObject;

enum class LoopType : int32_t {
  Restart,      // each loop starts again from the start value
  Yoyo,         // odd loops play back toward the start value
  Incremental,  // each loop continues from where the last one ended (not for rotations)
};

template <class T>
struct EnumNames;
template <>
struct EnumNames<LoopType> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};

namespace detail {
struct TweenToken;
struct TweenCore;
struct TweenAccess;
}  // namespace detail

// What every handle (tween or sequence) can query and control.
class TweenHandleBase {
 public:
  TweenHandleBase() = default;
  TweenHandleBase(const TweenHandleBase& o);
  TweenHandleBase(TweenHandleBase&& o) noexcept;
  TweenHandleBase& operator=(const TweenHandleBase& o);
  TweenHandleBase& operator=(TweenHandleBase&& o) noexcept;
  ~TweenHandleBase();

  // Alive: not killed, and its target (if any) not destroyed. A completed tween with
  // auto-kill off stays active.
  bool IsActive() const;
  // Active, not paused and not finished (also true while waiting out its delay).
  bool IsPlaying() const;
  // Reached its end (forward) and has not been sent back since.
  bool IsComplete() const;
  // Placed in a sequence (and so driven by it).
  bool IsInSequence() const;

  // Kills the tween; with `complete` it first jumps to its end (OnComplete runs). OnKill
  // runs in both cases. Endless loops have no end: Kill(true) just kills them.
  void Kill(bool complete = false);
  void Pause();
  // Resumes in the current direction.
  void Play();
  // Back to the beginning (start values applied, delay waited again), then plays forward.
  void Restart();
  // Plays toward the start; it stops there (paused, not killed, no OnComplete).
  void PlayBackwards();
  void PlayForward();
  // Jumps to the end: end values applied, OnComplete called, killed unless auto-kill is
  // off. Does nothing for endless loops.
  void Complete();

  // Seconds played after the delay, over all loops (or within the current loop).
  float Elapsed(bool includeLoops = true) const;
  // Seconds of one loop, or of all loops (infinity for endless loops). 0 when inactive.
  float Duration(bool includeLoops = true) const;
  float Delay() const;
  int CompletedLoops() const;

  explicit operator bool() const { return IsActive(); }
  // Same tween (a stale handle equals nothing live).
  friend bool operator==(const TweenHandleBase& a, const TweenHandleBase& b) {
    return a.token_ == b.token_ && a.index_ == b.index_ && a.generation_ == b.generation_;
  }

 protected:
  void SetDelayImpl(float seconds);
  void SetLoopsImpl(int count, LoopType type);
  void SetUpdateImpl(bool ignoreTimeScale);
  void SetAutoKillImpl(bool autoKill);
  void SetLinkImpl(GameObject& go);
  void SetTargetImpl(Object& target);
  void SetEaseImpl(Ease ease, float overshoot);
  void SetRelativeImpl(bool relative);
  enum class Callback { Start, Update, StepComplete, Complete, Kill };
  void SetCallbackImpl(Callback which, std::function<void()> fn);

 private:
  friend struct detail::TweenAccess;
  detail::TweenToken* token_ = nullptr;
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

// The fluent settings, returning the concrete handle type so chains keep it.
template <class Self>
class TweenControls : public TweenHandleBase {
 public:
  // Seconds to wait before starting; the start value is read when the wait is over.
  Self SetDelay(float seconds) {
    SetDelayImpl(seconds);
    return Me();
  }
  // `count` loops in all (-1: endless, 0 counts as 1).
  Self SetLoops(int count, LoopType type = LoopType::Restart) {
    SetLoopsImpl(count, type);
    return Me();
  }
  // True: runs on the unscaled clock, so it also plays while the time scale is 0.
  Self SetUpdate(bool ignoreTimeScale) {
    SetUpdateImpl(ignoreTimeScale);
    return Me();
  }
  // On by default: the tween is killed once complete. Off: it stays and can be replayed.
  Self SetAutoKill(bool autoKill) {
    SetAutoKillImpl(autoKill);
    return Me();
  }
  // Destroying the object kills the tween (OnKill runs, OnComplete does not), and it is
  // found by Tweens::Kill(object).
  Self SetLink(GameObject& go) {
    SetLinkImpl(go);
    return Me();
  }
  Self SetTarget(Object& target) {
    SetTargetImpl(target);
    return Me();
  }
  // Callbacks run inside their own catch: a throw is logged and the other tweens go on.
  // OnStart: once, when the delay is over. OnUpdate: each time values are applied.
  // OnStepComplete: at the end of every loop. OnComplete: once, at the end of the last
  // loop. OnKill: when the tween dies for whatever reason.
  Self OnStart(std::function<void()> fn) {
    SetCallbackImpl(Callback::Start, std::move(fn));
    return Me();
  }
  Self OnUpdate(std::function<void()> fn) {
    SetCallbackImpl(Callback::Update, std::move(fn));
    return Me();
  }
  Self OnStepComplete(std::function<void()> fn) {
    SetCallbackImpl(Callback::StepComplete, std::move(fn));
    return Me();
  }
  Self OnComplete(std::function<void()> fn) {
    SetCallbackImpl(Callback::Complete, std::move(fn));
    return Me();
  }
  Self OnKill(std::function<void()> fn) {
    SetCallbackImpl(Callback::Kill, std::move(fn));
    return Me();
  }

 private:
  Self Me() const { return static_cast<const Self&>(*this); }
};

// A single tween (a value tween, a shortcut or a delayed call).
class TweenHandle : public TweenControls<TweenHandle> {
 public:
  // New tweens ease with OutQuad. `overshoot` is read by the Back curves.
  TweenHandle SetEase(Ease ease, float overshoot = kDefaultOvershoot) {
    SetEaseImpl(ease, overshoot);
    return *this;
  }
  // The end value counts from the start value (end = start + end; for rotations the end
  // rotation is applied on top of the start rotation).
  TweenHandle SetRelative(bool relative = true) {
    SetRelativeImpl(relative);
    return *this;
  }
};

}  // namespace engine
