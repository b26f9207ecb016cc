/*
 * Implements the handle as a reference to a shared, counted token plus an index and a generation.
 * Each call resolves these to a TweenCore through the token's world, and an unresolved handle
 * makes the call a no-op or returns a neutral value. Playback controls other than Kill go through
 * Controllable, which refuses tweens driven by a sequence, while queries and settings use
 * LiveCore, which accepts them. Cores keep time in integer ticks, and conversion to and from float
 * seconds happens only here at the edge.
 */
#include "engine/tween/tween_handle.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/tween/internal/tween_core.h"
#include "engine/tween/internal/tween_world.h"

namespace engine {

using detail::TweenAccess;
using detail::TweenCore;
using detail::TweenWorld;

namespace {

// Seconds from game code to ticks: negative and NaN count as 0.
int64_t ToTicks(float seconds) {
  // The test is negated on purpose: comparisons with NaN are false, so `seconds <= 0` would let
  // NaN through.
  if (!(seconds > 0)) return 0;
  // The cap keeps infinity and huge values out of the conversion to integer ticks.
  return SecondsToTicks(std::min<double>(seconds, 1e9));
}

float ToSeconds(int64_t ticks) { return static_cast<float>(TicksToSeconds(ticks)); }

// A tween whose playback the caller may drive directly; logs why not otherwise.
TweenCore* Controllable(const TweenHandleBase& h, const char* what) {
  // A dead handle is ignored silently, since handles may outlive their tweens; only a live tween
  // inside a sequence earns a warning.
  TweenCore* c = TweenAccess::Core(h);
  if (!c || !c->Live()) return nullptr;
  if (c->parent) {
    Log::Warning(std::string("Tweens: ") + what +
                 " on a tween inside a sequence is ignored; control the sequence instead");
    return nullptr;
  }
  return c;
}

TweenCore* LiveCore(const TweenHandleBase& h) {
  TweenCore* c = TweenAccess::Core(h);
  return c && c->Live() ? c : nullptr;
}

}  // namespace

std::vector<std::pair<std::string, int32_t>> EnumNames<LoopType>::Get() {
  return {{"Restart", static_cast<int32_t>(LoopType::Restart)},
          {"Yoyo", static_cast<int32_t>(LoopType::Yoyo)},
          {"Incremental", static_cast<int32_t>(LoopType::Incremental)}};
}

namespace detail {
TweenCore* TweenAccess::Core(const TweenHandleBase& h) {
  // The token can outlast its world, in which case its world pointer is null and the handle finds
  // nothing.
  if (!h.token_ || !h.token_->world) return nullptr;
  return h.token_->world->Find(h.index_, h.generation_);
}
TweenWorld* TweenAccess::World(const TweenHandleBase& h) {
  return h.token_ ? h.token_->world : nullptr;
}
}  // namespace detail

TweenHandleBase::TweenHandleBase(const TweenHandleBase& o)
    : token_(o.token_), index_(o.index_), generation_(o.generation_) {
  if (token_) ++token_->refs;
}

TweenHandleBase::TweenHandleBase(TweenHandleBase&& o) noexcept
    : token_(o.token_), index_(o.index_), generation_(o.generation_) {
  // The reference moves over without touching the count, and the emptied source no longer releases
  // it in its destructor.
  o.token_ = nullptr;
}

TweenHandleBase& TweenHandleBase::operator=(const TweenHandleBase& o) {
  if (this != &o) {
    // The new reference is taken before the old one is dropped. When two handles share one token
    // the count goes from 2 to 3 and back to 2.
    if (o.token_) ++o.token_->refs;
    if (token_ && --token_->refs == 0) delete token_;
    token_ = o.token_;
    index_ = o.index_;
    generation_ = o.generation_;
  }
  return *this;
}

TweenHandleBase& TweenHandleBase::operator=(TweenHandleBase&& o) noexcept {
  // Without this check a self-move would release the handle's own token and then clear it.
  if (this != &o) {
    if (token_ && --token_->refs == 0) delete token_;
    token_ = o.token_;
    index_ = o.index_;
    generation_ = o.generation_;
    o.token_ = nullptr;
  }
  return *this;
}

TweenHandleBase::~TweenHandleBase() {
  if (token_ && --token_->refs == 0) delete token_;
}

bool TweenHandleBase::IsActive() const { return LiveCore(*this) != nullptr; }

bool TweenHandleBase::IsPlaying() const {
  const TweenCore* c = LiveCore(*this);
  if (!c) return false;
  // Inside a sequence the tween's own playing flag is not consulted: the parent must be running
  // and this tween must not have finished its part.
  if (c->parent) return c->parent->playing && !c->parent->complete && !c->complete;
  return c->playing && !c->complete;
}

bool TweenHandleBase::IsComplete() const {
  const TweenCore* c = LiveCore(*this);
  return c && c->complete;
}

bool TweenHandleBase::IsInSequence() const {
  const TweenCore* c = LiveCore(*this);
  return c && c->parent;
}

void TweenHandleBase::Kill(bool complete) {
  // LiveCore would hide a tween whose linked object is gone, so the core is looked up directly to
  // let the next check deal with it.
  TweenCore* c = TweenAccess::Core(*this);
  if (!c || c->killed) return;
  TweenWorld& w = *TweenAccess::World(*this);
  // This comes before the sequence check, so a tween with a dead link is killed even inside a
  // sequence. The complete flag is ignored here, as jumping to the end would write to a destroyed
  // object.
  if (c->LinkDead()) {
    TweenWorld::Busy busy(w);
    detail::KillCore(*c);
    return;
  }
  if (c->parent) {
    Log::Warning("Tweens: Kill on a tween inside a sequence is ignored; kill the sequence");
    return;
  }
  w.Kill(*c, complete);
}

void TweenHandleBase::Pause() {
  if (TweenCore* c = Controllable(*this, "Pause")) c->playing = false;
}

void TweenHandleBase::Play() {
  TweenCore* c = Controllable(*this, "Play");
  // A tween that finished going forward has nothing left to play in that direction, so it stays
  // stopped.
  if (!c || (c->complete && !c->backwards)) return;
  c->playing = true;
}

void TweenHandleBase::Restart() {
  TweenCore* c = Controllable(*this, "Restart");
  if (!c) return;
  TweenWorld::Busy busy(*TweenAccess::World(*this));
  detail::RestartCore(*c);
}

void TweenHandleBase::PlayBackwards() {
  TweenCore* c = Controllable(*this, "PlayBackwards");
  if (!c) return;
  // The epoch rises on every call here, but in PlayForward only when the direction really changes.
  ++c->epoch;
  c->backwards = true;
  // Clearing this lets a finished tween run again, and IsComplete reads false from now on.
  c->complete = false;
  c->playing = true;
}

void TweenHandleBase::PlayForward() {
  TweenCore* c = Controllable(*this, "PlayForward");
  if (!c) return;
  if (c->backwards) ++c->epoch;
  c->backwards = false;
  // A completed tween keeps its place at the end; one turned round on its way back has had
  // complete cleared and carries on.
  if (!c->complete) c->playing = true;
}

void TweenHandleBase::Complete() {
  TweenCore* c = Controllable(*this, "Complete");
  if (!c) return;
  TweenWorld::Busy busy(*TweenAccess::World(*this));
  detail::CompleteCore(*c);
}

float TweenHandleBase::Elapsed(bool includeLoops) const {
  const TweenCore* c = LiveCore(*this);
  if (!c) return 0;
  if (includeLoops) return ToSeconds(c->Elapsed());
  if (c->kind == detail::TweenKind::Sequence) return ToSeconds(c->seqPos);
  // Guards the remainder below against division by zero.
  if (c->duration <= 0) return 0;
  // At the very end the remainder would wrap to 0. With 3 loops of 2 seconds, 5 seconds elapsed
  // reads as 1, while 6 reads as the full 2.
  if (!c->Endless() && c->elapsed >= c->Total()) return ToSeconds(c->duration);
  return ToSeconds(c->elapsed % c->duration);
}

float TweenHandleBase::Duration(bool includeLoops) const {
  const TweenCore* c = LiveCore(*this);
  if (!c) return 0;
  if (!includeLoops) return ToSeconds(c->duration);
  // Must come before the multiplication, where the endless mark of -1 would give a negative
  // length.
  if (c->Endless()) return std::numeric_limits<float>::infinity();
  return ToSeconds(c->duration * c->loops);
}

float TweenHandleBase::Delay() const {
  const TweenCore* c = LiveCore(*this);
  return c ? ToSeconds(c->delay) : 0;
}

int TweenHandleBase::CompletedLoops() const {
  const TweenCore* c = LiveCore(*this);
  if (!c) return 0;
  // Checked first so that a finished tween of zero length still reports all its loops. Otherwise
  // whole loops are counted: 5 seconds into loops of 2 gives 2.
  if (c->complete) return c->loops;
  if (c->kind == detail::TweenKind::Sequence) return static_cast<int>(c->seqLoop);
  if (c->duration <= 0) return 0;
  return static_cast<int>(c->elapsed / c->duration);
}

void TweenHandleBase::SetDelayImpl(float seconds) {
  if (TweenCore* c = LiveCore(*this)) c->delay = ToTicks(seconds);
}

void TweenHandleBase::SetLoopsImpl(int count, LoopType type) {
  TweenCore* c = LiveCore(*this);
  if (!c) return;
  // Every negative count is stored as -1, so -5 also means endless, and 0 becomes 1.
  c->loops = count < 0 ? -1 : std::max(1, count);
  c->loopType = type;
}

void TweenHandleBase::SetUpdateImpl(bool ignoreTimeScale) {
  if (TweenCore* c = LiveCore(*this)) c->ignoreTimeScale = ignoreTimeScale;
}

void TweenHandleBase::SetAutoKillImpl(bool autoKill) {
  if (TweenCore* c = LiveCore(*this)) c->autoKill = autoKill;
}

void TweenHandleBase::SetLinkImpl(GameObject& go) {
  // Kept as a Ref rather than a raw pointer so that the object's destruction can be noticed; a new
  // link replaces the earlier one.
  if (TweenCore* c = LiveCore(*this)) c->link = Ref<Object>(static_cast<Object*>(&go));
}

void TweenHandleBase::SetTargetImpl(Object& target) {
  if (TweenCore* c = LiveCore(*this)) c->target = Ref<Object>(&target);
}

void TweenHandleBase::SetEaseImpl(Ease ease, float overshoot) {
  TweenCore* c = LiveCore(*this);
  if (!c) return;
  c->ease = ease;
  c->overshoot = overshoot;
}

void TweenHandleBase::SetRelativeImpl(bool relative) {
  if (TweenCore* c = LiveCore(*this)) c->relative = relative;
}

void TweenHandleBase::SetCallbackImpl(Callback which, std::function<void()> fn) {
  TweenCore* c = LiveCore(*this);
  if (!c) return;
  // Each event has a single slot, so setting a callback again replaces the earlier one instead of
  // adding to it, and an empty function clears it.
  switch (which) {
    case Callback::Start:
      c->onStart = std::move(fn);
      break;
    case Callback::Update:
      c->onUpdate = std::move(fn);
      break;
    case Callback::StepComplete:
      c->onStepComplete = std::move(fn);
      break;
    case Callback::Complete:
      c->onComplete = std::move(fn);
      break;
    case Callback::Kill:
      c->onKill = std::move(fn);
      break;
  }
}

}  // namespace engine
