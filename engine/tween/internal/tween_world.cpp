#include "engine/tween/internal/tween_world.h"

#include <utility>

namespace engine::detail {

TweenWorld::TweenWorld() : token_(new TweenToken{this, 1}) {}

TweenWorld::~TweenWorld() {
  // No callbacks at teardown: the objects they would touch are going away too.
  token_->world = nullptr;
  if (--token_->refs == 0) delete token_;
}

TweenCore& TweenWorld::Create(TweenKind kind, uint32_t& index, uint32_t& generation) {
  uint32_t idx;
  if (!freeSlots_.empty()) {
    idx = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    idx = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[idx];
  slot.core = std::make_unique<TweenCore>();
  slot.core->kind = kind;
  if (kind == TweenKind::Sequence) slot.core->ease = Ease::Linear;
  (ticking_ ? pending_ : order_).push_back(idx);
  index = idx;
  generation = slot.generation;
  return *slot.core;
}

TweenCore* TweenWorld::Find(uint32_t index, uint32_t generation) const {
  if (index >= slots_.size()) return nullptr;
  const Slot& slot = slots_[index];
  return slot.generation == generation ? slot.core.get() : nullptr;
}

void TweenWorld::Tick(int64_t gameTicks, int64_t unscaledTicks) {
  if (ticking_) return;  // a callback asked for a frame inside the tween phase
  Busy busy(*this);
  ticking_ = true;
  // Tweens made during the walk wait in pending_, so this list does not change.
  const size_t n = order_.size();
  for (size_t i = 0; i < n; ++i) {
    TweenCore* c = slots_[order_[i]].core.get();
    if (!c || c->killed || c->parent) continue;
    if (c->LinkDead()) {
      KillCore(*c);
      continue;
    }
    if (!c->playing) continue;
    AdvanceCore(*c, c->ignoreTimeScale ? unscaledTicks : gameTicks);
  }
  ticking_ = false;
  order_.insert(order_.end(), pending_.begin(), pending_.end());
  pending_.clear();
}

void TweenWorld::Kill(TweenCore& c, bool complete) {
  Busy busy(*this);
  if (c.parent) {
    KillCore(c);  // its sequence skips it from now on
    return;
  }
  if (complete) CompleteCore(c);
  KillCore(c);
}

std::vector<TweenCore*> TweenWorld::Snapshot() const {
  std::vector<TweenCore*> out;
  out.reserve(order_.size() + pending_.size());
  for (uint32_t idx : order_) out.push_back(slots_[idx].core.get());
  for (uint32_t idx : pending_) out.push_back(slots_[idx].core.get());
  return out;
}

int TweenWorld::KillTarget(const Object& target, bool complete) {
  Busy busy(*this);
  int killed = 0;
  // Cores stay allocated while busy, so the snapshot's pointers stay valid.
  for (TweenCore* c : Snapshot()) {
    if (!c || c->killed) continue;
    if (c->target.get() != &target && c->link.get() != &target) continue;
    Kill(*c, complete);
    ++killed;
  }
  return killed;
}

int TweenWorld::KillAll(bool complete) {
  Busy busy(*this);
  int killed = 0;
  for (TweenCore* c : Snapshot()) {
    if (!c || c->killed || c->parent) continue;
    Kill(*c, complete);
    ++killed;
  }
  return killed;
}

int TweenWorld::Count() const {
  int n = 0;
  for (TweenCore* c : Snapshot())
    if (c && c->Live()) ++n;
  return n;
}

void TweenWorld::Collect() {
  if (ticking_) return;
  // Decide first, then free: a tween inside a live sequence stays until the sequence
  // goes (the sequence still points at it), and a sequence and its tweens die together.
  std::vector<uint8_t> freeable(order_.size(), 0);
  bool any = false;
  for (size_t i = 0; i < order_.size(); ++i) {
    const TweenCore* c = slots_[order_[i]].core.get();
    freeable[i] = c->killed && (!c->parent || c->parent->killed);
    any = any || freeable[i];
  }
  if (!any) return;
  std::vector<std::unique_ptr<TweenCore>> dead;
  size_t kept = 0;
  for (size_t i = 0; i < order_.size(); ++i) {
    const uint32_t idx = order_[i];
    if (!freeable[i]) {
      order_[kept++] = idx;
      continue;
    }
    Slot& slot = slots_[idx];
    dead.push_back(std::move(slot.core));
    ++slot.generation;
    freeSlots_.push_back(idx);
  }
  order_.resize(kept);
  // `dead` goes here, after the lists are consistent: destroying a callback's captures
  // may run code that comes back into the tweens.
}

}  // namespace engine::detail
