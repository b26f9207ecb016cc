#pragma once
// SequenceHandle: a timeline of tweens, intervals and callbacks played as one tween.
//
//   Tweens::Sequence()
//       .Append(DOMove(t, a, 0.5f))     // 0.0 .. 0.5
//       .Join(DOScale(t, 2.0f, 0.25f))  // 0.0 .. 0.25, with the move
//       .AppendInterval(0.2f)           // nothing until 0.7
//       .AppendCallback(fn)             // at 0.7
//       .SetLoops(-1, LoopType::Yoyo);
//
// Tweens added to a sequence stop running on their own: the sequence drives them, reads
// their start values when its playhead reaches them, and calls their callbacks. The
// sequence's layout is fixed once it starts playing; adding to a started sequence is
// refused with an error. Items that start at the same time run in the order they were
// added. Sequences have no easing of their own (each tween keeps its ease). Incremental
// loops behave as Restart loops for a sequence.

#include <functional>

#include "engine/tween/tween_handle.h"

namespace engine {

class SequenceHandle : public TweenControls<SequenceHandle> {
 public:
  // After everything added so far.
  SequenceHandle Append(const TweenHandleBase& tween);
  // At the start time of the item appended or inserted last.
  SequenceHandle Join(const TweenHandleBase& tween);
  // At `atTime` seconds from the sequence's start.
  SequenceHandle Insert(float atTime, const TweenHandleBase& tween);
  // Extends the end by `seconds`.
  SequenceHandle AppendInterval(float seconds);
  // Shifts everything added so far `seconds` later.
  SequenceHandle PrependInterval(float seconds);
  // A callback at the current end.
  SequenceHandle AppendCallback(std::function<void()> fn);
  SequenceHandle InsertCallback(float atTime, std::function<void()> fn);

  // A sequence can be appended to another one like any tween.
  operator TweenHandle() const;
};

}  // namespace engine
