#pragma once
// Internal to engine/tween: the slots that hold a runtime's tweens, their update order
// and the deferred freeing that keeps a tween alive while its own callbacks run.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/tween/internal/tween_core.h"

namespace engine::detail {

class TweenWorld {
 public:
  TweenWorld();
  ~TweenWorld();
  TweenWorld(const TweenWorld&) = delete;
  TweenWorld& operator=(const TweenWorld&) = delete;

  // While one lives, killed tweens keep their memory; the last one to end frees them.
  // Every entry point that may run user code holds one.
  class Busy {
   public:
    explicit Busy(TweenWorld& w) : w_(w) { ++w_.busy_; }
    ~Busy() {
      if (--w_.busy_ == 0) w_.Collect();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    TweenWorld& w_;
  };

  TweenToken* token() const { return token_; }

  // A new tween, queued to run from the next tick (or this one, when created outside it).
  TweenCore& Create(TweenKind kind, uint32_t& index, uint32_t& generation);
  // The tween in that slot if the generation matches (killed or not), else nullptr.
  TweenCore* Find(uint32_t index, uint32_t generation) const;

  void Tick(int64_t gameTicks, int64_t unscaledTicks);
  // Kill with the rules of TweenHandle::Kill.
  void Kill(TweenCore& c, bool complete);
  int KillTarget(const Object& target, bool complete);
  int KillAll(bool complete);
  int Count() const;

 private:
  struct Slot {
    uint32_t generation = 1;
    std::unique_ptr<TweenCore> core;
  };
  void Collect();
  // Tweens in creation order (a tween killed and collected leaves the list).
  std::vector<TweenCore*> Snapshot() const;

  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<uint32_t> order_;    // slot indices in creation order
  std::vector<uint32_t> pending_;  // created during a tick; join order_ after it
  int busy_ = 0;
  bool ticking_ = false;
  TweenToken* token_ = nullptr;
};

template <class H>
H TweenAccess::Make(TweenWorld& world, uint32_t index, uint32_t generation) {
  H h;
  TweenHandleBase& b = h;
  b.token_ = world.token();
  ++b.token_->refs;
  b.index_ = index;
  b.generation_ = generation;
  return h;
}

}  // namespace engine::detail
