#pragma once
// Internal to engine/tween: the state of one tween or sequence and the playback rules.
// Only the tween library's .cpp files include this.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween_handle.h"

namespace engine::detail {

class TweenWorld;

// Shared by a world and the handles to its tweens; the world clears `world` when it is
// destroyed, and the last owner frees the token. Main thread only, like Ref's LifeToken.
struct TweenToken {
  TweenWorld* world = nullptr;
  uint32_t refs = 0;
};

// Reads the start value and writes interpolated values for one value tween.
class ValuePlug {
 public:
  virtual ~ValuePlug() = default;
  // Reads the start value (and, when relative, makes the end count from it).
  virtual void Capture(bool relative) = 0;
  // Writes the value at eased progress `e`; `loopOffset` whole start-to-end steps are
  // added on top (incremental loops).
  virtual void Apply(float e, int64_t loopOffset) = 0;
};

enum class TweenKind : uint8_t { Tweener, Sequence };

inline constexpr int64_t kEndless = std::numeric_limits<int64_t>::max() / 4;

struct TweenCore;

struct SequenceItem {
  TweenCore* tween = nullptr;  // nullptr: a callback item
  std::function<void()> callback;
  int64_t start = 0;     // ticks from the sequence's start
  int64_t length = 0;    // the tween's delay plus all its loops
  int64_t reached = -1;  // local time applied in the current pass; -1: not reached
};

struct TweenCore {
  TweenKind kind = TweenKind::Tweener;

  // Settings.
  int64_t duration = 0;  // ticks of one loop
  int64_t delay = 0;     // ticks
  int32_t loops = 1;     // -1: endless
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  float overshoot = kDefaultOvershoot;
  bool ignoreTimeScale = false;
  bool autoKill = true;
  bool relative = false;
  Ref<Object> target;  // found by Tweens::Kill(object)
  Ref<Object> link;    // lifetime: destroyed, the tween dies
  std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;
  std::unique_ptr<ValuePlug> plug;

  // State.
  int64_t delayElapsed = 0;
  int64_t elapsed = 0;  // ticks after the delay, over all loops (tweeners)
  bool playing = true;
  bool backwards = false;
  bool started = false;
  bool complete = false;
  bool killed = false;
  // Bumped by jumps (restart, complete, direction change): a pass interrupted by one of
  // them from inside a callback stops instead of carrying on with stale positions.
  uint32_t epoch = 0;
  TweenCore* parent = nullptr;  // the sequence that drives it

  // Sequences.
  std::vector<SequenceItem> items;
  int64_t lastStart = 0;  // where Join puts the next item
  int64_t seqLoop = 0;    // current loop
  int64_t seqPos = 0;     // position in the current loop
  bool seqFresh = true;   // the playhead sits before the start of a new pass

  bool Endless() const { return loops < 0; }
  // Target or link set and since destroyed.
  bool LinkDead() const {
    return (target.WasAssigned() && !target) || (link.WasAssigned() && !link);
  }
  bool Live() const { return !killed && !LinkDead(); }
  // Ticks of all loops after the delay (kEndless for endless loops).
  int64_t Total() const {
    if (Endless() || (duration > 0 && duration > kEndless / loops)) return kEndless;
    return duration * loops;
  }
  int64_t Elapsed() const {
    return kind == TweenKind::Sequence ? seqLoop * duration + seqPos : elapsed;
  }
};

// Playback. Every user callback runs through ObjectLife::Guard; after any callback the
// functions check `killed` and stop touching a tween that died.
void StartCore(TweenCore& c);
// One frame for a top-level tween: delay, direction, loops, completion.
void AdvanceCore(TweenCore& c, int64_t dt);
void CompleteCore(TweenCore& c);
void RestartCore(TweenCore& c);
// Marks the tween (and a sequence's tweens) killed and calls OnKill.
void KillCore(TweenCore& c);
// Sequences: lays out one more item.
void AddSequenceItem(TweenCore& seq, SequenceItem item);

// Builds handles from cores.
struct TweenAccess {
  static TweenCore* Core(const TweenHandleBase& h);
  static TweenWorld* World(const TweenHandleBase& h);
  template <class H>
  static H Make(TweenWorld& world, uint32_t index, uint32_t generation);
};

}  // namespace engine::detail
