// Playback rules of tweens and sequences. Positions are integer ticks. A tweener's
// position is its elapsed time after the delay over all its loops; a sequence keeps its
// loop index and the position in that loop, and walks its timeline (items sorted by
// start time) from the previous playhead to the new one, so every item and callback in
// between is visited in order even when one frame covers several of them.

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/object_life.h"
#include "engine/tween/internal/tween_core.h"

namespace engine::detail {

namespace {

// Runs one user callback. The function is copied first: the callback may replace itself
// (OnComplete(...) on its own handle) while it runs.
void Call(const std::function<void()>& fn) {
  if (!fn) return;
  std::function<void()> copy = fn;
  ObjectLife::Guard([&] { copy(); });
}

bool Interrupted(const TweenCore& c, uint32_t epoch) { return c.killed || c.epoch != epoch; }

// Loops finished at position `e`.
int64_t LoopsDone(const TweenCore& c, int64_t e) {
  if (c.duration <= 0) return c.Endless() ? 0 : c.loops;
  if (!c.Endless() && e >= c.Total()) return c.loops;
  return e / c.duration;
}

// Writes a tweener's value for position `e`, then calls OnUpdate.
void ApplyAt(TweenCore& c, int64_t e) {
  int64_t loopIndex = 0;
  float t = 1;
  if (c.duration > 0) {
    if (!c.Endless() && e >= c.Total()) {
      loopIndex = c.loops - 1;
    } else {
      loopIndex = e / c.duration;
      t = static_cast<float>(static_cast<double>(e % c.duration) / static_cast<double>(c.duration));
    }
  } else if (!c.Endless()) {
    loopIndex = c.loops - 1;
  }
  if (c.loopType == LoopType::Yoyo && loopIndex % 2 == 1) t = 1 - t;
  const float eased = Evaluate(c.ease, t, c.overshoot);
  const int64_t offset = c.loopType == LoopType::Incremental ? loopIndex : 0;
  if (c.plug) ObjectLife::Guard([&] { c.plug->Apply(eased, offset); });
  if (c.killed) return;
  Call(c.onUpdate);
}

void FireSteps(TweenCore& c, int64_t fromDone, int64_t toDone) {
  for (int64_t k = fromDone; k < toDone && !c.killed; ++k) Call(c.onStepComplete);
}

// Reached the end of the last loop going forward.
void Finish(TweenCore& c) {
  c.complete = true;
  if (!c.parent) c.playing = false;
  Call(c.onComplete);
  if (!c.killed && c.autoKill && !c.parent) KillCore(c);
}

// Uses up the delay; false while it lasts. `dt` keeps what is left of the frame.
bool ConsumeDelay(TweenCore& c, int64_t& dt) {
  if (c.delayElapsed >= c.delay) return true;
  c.delayElapsed += dt;
  if (c.delayElapsed < c.delay) return false;
  dt = c.delayElapsed - c.delay;
  c.delayElapsed = c.delay;
  return true;
}

void SeqForward(TweenCore& c, int64_t dt);
void SeqBackward(TweenCore& c, int64_t dt);
void RewindTo0(TweenCore& c);

// Moves a tween inside a sequence from local time `prev` (-1: not reached in this pass)
// to `local` (both within [0, length], delay included).
void DriveNested(TweenCore& n, int64_t prev, int64_t local, int64_t length) {
  if (n.killed) return;
  if (n.LinkDead()) {
    KillCore(n);
    return;
  }
  const int64_t u = local - n.delay;
  if (n.kind == TweenKind::Sequence) {
    if (u < 0) {
      if (n.started) RewindTo0(n);
      return;
    }
    if (!n.started) {
      StartCore(n);
      if (n.killed) return;
    }
    const int64_t target = std::min(u, n.Total());
    const int64_t cur = n.Elapsed();
    if (target > cur || (target == cur && n.seqFresh)) {
      SeqForward(n, target - cur);
    } else if (target < cur) {
      n.complete = false;
      SeqBackward(n, cur - target);
    }
    return;
  }
  if (u < 0) {
    if (n.started && (n.elapsed != 0 || n.complete)) {
      n.elapsed = 0;
      n.complete = false;
      ApplyAt(n, 0);
    }
    return;
  }
  bool first = false;
  if (!n.started) {
    StartCore(n);
    if (n.killed) return;
    first = true;
  }
  const int64_t prevU = std::max<int64_t>(prev - n.delay, 0);
  n.elapsed = std::min(u, n.Total());
  ApplyAt(n, n.elapsed);
  if (n.killed) return;
  if (local > prev) {
    FireSteps(n, first ? 0 : LoopsDone(n, prevU), LoopsDone(n, n.elapsed));
    if (n.killed) return;
    if (prev < length && local >= length) Finish(n);
  } else if (local < length) {
    n.complete = false;
  }
}

// Playhead moving forward from `a` (exclusive; -1 for the start of a pass) to `b`.
void TimelineForward(TweenCore& c, int64_t a, int64_t b, bool fire) {
  const uint32_t epoch = c.epoch;
  for (size_t i = 0; i < c.items.size(); ++i) {
    SequenceItem& it = c.items[i];
    if (b < it.start) break;  // sorted by start
    if (!it.tween) {
      if (fire && a < it.start) {
        std::function<void()> fn = it.callback;
        ObjectLife::Guard([&] {
          if (fn) fn();
        });
        if (Interrupted(c, epoch)) return;
      }
      continue;
    }
    const int64_t local = std::min(b - it.start, it.length);
    if (local == it.reached) continue;
    const int64_t prev = it.reached;
    it.reached = local;
    DriveNested(*it.tween, prev, local, it.length);
    if (Interrupted(c, epoch)) return;
  }
}

// Playhead moving backward from `a` to `b` (inclusive), items in reverse order.
void TimelineBackward(TweenCore& c, int64_t a, int64_t b, bool fire) {
  const uint32_t epoch = c.epoch;
  for (size_t i = c.items.size(); i-- > 0;) {
    SequenceItem& it = c.items[i];
    if (!it.tween) {
      if (fire && b <= it.start && it.start < a) {
        std::function<void()> fn = it.callback;
        ObjectLife::Guard([&] {
          if (fn) fn();
        });
        if (Interrupted(c, epoch)) return;
      }
      continue;
    }
    if (it.reached < 0) continue;
    const int64_t local = std::clamp<int64_t>(b - it.start, 0, it.length);
    if (local == it.reached) continue;
    const int64_t prev = it.reached;
    it.reached = local;
    DriveNested(*it.tween, prev, local, it.length);
    if (Interrupted(c, epoch)) return;
  }
}

// Runs the timeline for the loop position moving from p0 to p1 in the current loop.
void RunPass(TweenCore& c, int64_t p0, int64_t p1, bool fire) {
  const bool mirrored = c.loopType == LoopType::Yoyo && c.seqLoop % 2 == 1;
  const int64_t h0 = mirrored ? c.duration - p0 : p0;
  const int64_t h1 = mirrored ? c.duration - p1 : p1;
  const bool fresh = c.seqFresh && !mirrored;
  c.seqFresh = false;
  if (h1 > h0 || (h1 == h0 && fresh)) {
    TimelineForward(c, fresh ? -1 : h0, h1, fire);
  } else if (h1 < h0) {
    TimelineBackward(c, h0, h1, fire);
  }
}

// Every item back to its start, last first, so overlapping items end on the earliest
// start value. The next forward pass fires the callbacks at time 0 again.
void RewindTo0(TweenCore& c) {
  if (c.kind == TweenKind::Tweener) {
    c.complete = false;
    if (c.started && !c.killed) {
      c.elapsed = 0;
      ApplyAt(c, 0);
    }
    return;
  }
  const uint32_t epoch = c.epoch;
  for (size_t i = c.items.size(); i-- > 0;) {
    SequenceItem& it = c.items[i];
    if (it.tween && it.reached >= 0 && it.tween->Live()) {
      RewindTo0(*it.tween);
      if (Interrupted(c, epoch)) return;
    }
    it.reached = -1;
  }
  c.seqLoop = 0;
  c.seqPos = 0;
  c.seqFresh = true;
  c.complete = false;
}

void SeqForward(TweenCore& c, int64_t dt) {
  const uint32_t epoch = c.epoch;
  const int64_t d = c.duration;
  if (d <= 0) {
    RunPass(c, 0, 0, true);
    if (Interrupted(c, epoch) || c.Endless() || c.complete) return;
    c.seqLoop = c.loops - 1;
    FireSteps(c, 0, c.loops);
    if (Interrupted(c, epoch)) return;
    Finish(c);
    return;
  }
  int64_t remaining = dt;
  while (true) {
    const int64_t step = std::min(remaining, d - c.seqPos);
    const int64_t p0 = c.seqPos;
    c.seqPos += step;
    remaining -= step;
    RunPass(c, p0, c.seqPos, true);
    if (Interrupted(c, epoch)) return;
    if (c.seqPos < d) return;
    Call(c.onStepComplete);
    if (Interrupted(c, epoch)) return;
    if (!c.Endless() && c.seqLoop + 1 >= c.loops) {
      Finish(c);
      return;
    }
    ++c.seqLoop;
    c.seqPos = 0;
    if (c.loopType != LoopType::Yoyo) {
      const int64_t loop = c.seqLoop;
      RewindTo0(c);  // also resets the loop counter
      if (Interrupted(c, epoch)) return;
      c.seqLoop = loop;
      RunPass(c, 0, 0, true);
      if (Interrupted(c, epoch)) return;
    }
    if (remaining == 0) return;
  }
}

void SeqBackward(TweenCore& c, int64_t dt) {
  const uint32_t epoch = c.epoch;
  const int64_t d = c.duration;
  int64_t remaining = dt;
  while (true) {
    if (c.seqPos == 0) {
      if (c.seqLoop == 0 || d <= 0) {
        if (!c.parent) c.playing = false;
        return;
      }
      if (remaining == 0) return;
      --c.seqLoop;
      c.seqPos = d;
      if (c.loopType != LoopType::Yoyo) {
        // Back across a restart: the earlier loop ended with every item at its end.
        c.seqFresh = true;
        TimelineForward(c, -1, d, false);
        if (Interrupted(c, epoch)) return;
        c.seqFresh = false;
      }
    }
    const int64_t step = std::min(remaining, c.seqPos);
    if (step == 0) return;
    const int64_t p0 = c.seqPos;
    c.seqPos -= step;
    remaining -= step;
    RunPass(c, p0, c.seqPos, true);
    if (Interrupted(c, epoch)) return;
  }
}

void AdvanceTweener(TweenCore& c, int64_t dt) {
  if (c.backwards) {
    if (!c.started) {
      c.playing = false;
      return;
    }
    if (dt == 0) return;
    c.complete = false;
    c.elapsed = std::max<int64_t>(0, c.elapsed - dt);
    ApplyAt(c, c.elapsed);
    if (!c.killed && c.elapsed == 0) c.playing = false;
    return;
  }
  if (!ConsumeDelay(c, dt)) return;
  bool first = false;
  if (!c.started) {
    StartCore(c);
    if (c.killed) return;
    first = true;
  } else if (dt == 0) {
    return;  // frozen clock: nothing moves
  }
  const int64_t prev = c.elapsed;
  c.elapsed = c.Endless() ? prev + dt : std::min(prev + dt, c.Total());
  ApplyAt(c, c.elapsed);
  if (c.killed) return;
  FireSteps(c, first ? 0 : LoopsDone(c, prev), LoopsDone(c, c.elapsed));
  if (c.killed) return;
  if (!c.Endless() && c.elapsed >= c.Total()) Finish(c);
}

void AdvanceSequence(TweenCore& c, int64_t dt) {
  if (c.backwards) {
    if (!c.started) {
      c.playing = false;
      return;
    }
    if (dt == 0) return;
    c.complete = false;
    SeqBackward(c, dt);
    return;
  }
  if (!ConsumeDelay(c, dt)) return;
  if (!c.started) {
    StartCore(c);
    if (c.killed) return;
  } else if (dt == 0) {
    return;
  }
  SeqForward(c, dt);
}

}  // namespace

void StartCore(TweenCore& c) {
  c.started = true;
  if (c.plug) ObjectLife::Guard([&] { c.plug->Capture(c.relative); });
  if (c.killed) return;
  Call(c.onStart);
}

void AdvanceCore(TweenCore& c, int64_t dt) {
  if (c.kind == TweenKind::Sequence) {
    AdvanceSequence(c, dt);
  } else {
    AdvanceTweener(c, dt);
  }
}

void CompleteCore(TweenCore& c) {
  if (c.killed || c.Endless() || c.complete) return;
  if (c.LinkDead()) {
    KillCore(c);
    return;
  }
  ++c.epoch;
  c.backwards = false;
  c.delayElapsed = c.delay;
  if (!c.started) {
    StartCore(c);
    if (c.killed) return;
  }
  if (c.kind == TweenKind::Sequence) {
    SeqForward(c, c.Total() - c.Elapsed());
    return;
  }
  const int64_t prev = c.elapsed;
  c.elapsed = c.Total();
  ApplyAt(c, c.elapsed);
  if (c.killed) return;
  FireSteps(c, LoopsDone(c, prev), LoopsDone(c, c.elapsed));
  if (c.killed) return;
  Finish(c);
}

void RestartCore(TweenCore& c) {
  if (c.killed) return;
  if (c.LinkDead()) {
    KillCore(c);
    return;
  }
  ++c.epoch;
  c.delayElapsed = 0;
  c.backwards = false;
  c.complete = false;
  c.playing = true;
  RewindTo0(c);
}

void KillCore(TweenCore& c) {
  if (c.killed) return;
  c.killed = true;
  c.playing = false;
  for (SequenceItem& it : c.items)
    if (it.tween) KillCore(*it.tween);
  Call(c.onKill);
}

void AddSequenceItem(TweenCore& seq, SequenceItem item) {
  auto pos = std::upper_bound(seq.items.begin(), seq.items.end(), item.start,
                              [](int64_t s, const SequenceItem& it) { return s < it.start; });
  seq.duration = std::max(seq.duration, item.start + item.length);
  seq.lastStart = item.start;
  seq.items.insert(pos, std::move(item));
}

}  // namespace engine::detail
