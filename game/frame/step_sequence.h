#pragma once
// StepSequence: a sequence of steps that a component could run as a timed routine, one
// step per frame. MoveNext() runs the next step and returns true while the sequence wants
// to be resumed on a later frame; false once it has ended. Nothing in the frame runs
// these sequences yet; they are what multi-scene singletons hand back on a new scene.

#include <functional>
#include <utility>

class StepSequence {
 public:
  // A sequence that ends at once.
  StepSequence() = default;
  explicit StepSequence(std::function<bool()> moveNext) : moveNext_(std::move(moveNext)) {}

  // Waits `frames` frames, then ends; does nothing else.
  static StepSequence WaitFrames(int frames) {
    return StepSequence([left = frames]() mutable { return left-- > 0; });
  }

  bool MoveNext() {
    if (!moveNext_) return false;
    if (moveNext_()) return true;
    moveNext_ = nullptr;
    return false;
  }

 private:
  std::function<bool()> moveNext_;
};
