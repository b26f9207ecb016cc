/*
 * Lays out a sequence's timeline before it first plays. The builder methods turn tweens and
 * callbacks into items with a start in ticks, kept sorted for playback, while intervals only move
 * times. The sequence's duration serves as the cursor for appending and `lastStart` as the one for
 * joining, so the order of calls decides the layout. A refused call still returns the handle, so
 * chains carry on.
 */
#include "engine/tween/sequence_handle.h"

#include <algorithm>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/tween/internal/tween_core.h"
#include "engine/tween/internal/tween_world.h"

namespace engine {

using detail::SequenceItem;
using detail::TweenAccess;
using detail::TweenCore;

namespace {

// Zero, negative and NaN inputs all fail the comparison and give 0; the cap bounds huge or
// infinite times before conversion.
int64_t ToTicks(float seconds) {
  if (!(seconds > 0)) return 0;
  return SecondsToTicks(std::min<double>(seconds, 1e9));
}

// The sequence if it can still take items; logs why not otherwise.
TweenCore* Editable(const SequenceHandle& h, const char* what) {
  TweenCore* seq = TweenAccess::Core(h);
  if (!seq || !seq->Live()) return nullptr;
  if (seq->started) {
    Log::Error(std::string("Tweens: ") + what +
               " on a sequence that has already started is ignored (its layout is fixed)");
    return nullptr;
  }
  return seq;
}

// Walks from `outer` up through its parents. With A already inside B, adding B to A finds B on the
// way up and is refused; a parent cycle would make this loop endless.
bool Contains(const TweenCore& outer, const TweenCore& inner) {
  for (const TweenCore* p = &outer; p; p = p->parent)
    if (p == &inner) return true;
  return false;
}

// Adds `tween` to the sequence: at its current end, at the last item's start (Join) or at
// `start` ticks.
void AddTween(const SequenceHandle& h, const TweenHandleBase& tween, int64_t start, bool atEnd,
              bool atLastStart, const char* what) {
  TweenCore* seq = Editable(h, what);
  if (!seq) return;
  TweenCore* t = TweenAccess::Core(tween);
  if (!t || !t->Live() || TweenAccess::World(tween) != TweenAccess::World(h)) {
    Log::Error(std::string("Tweens: ") + what + " was given a tween that is not active");
    return;
  }
  if (t->parent) {
    Log::Error(std::string("Tweens: ") + what + " was given a tween that is already in a sequence");
    return;
  }
  if (Contains(*seq, *t)) {
    Log::Error(std::string("Tweens: ") + what + " cannot put a sequence inside itself");
    return;
  }
  if (t->Endless()) {
    Log::Warning(std::string("Tweens: ") + what +
                 " was given a tween with endless loops; inside a sequence it plays once");
    // Must come before the length is taken, or Total() would return kEndless and stretch the
    // sequence's duration.
    t->loops = 1;
  }
  // From here the world's Tick skips the tween and only the sequence drives it.
  t->parent = seq;
  SequenceItem item;
  item.tween = t;
  // Append 100 ticks, Join 150, then Append again: the starts are 0, 0 and 150.
  item.start = atEnd ? seq->duration : (atLastStart ? seq->lastStart : start);
  item.length = t->delay + t->Total();
  detail::AddSequenceItem(*seq, std::move(item));
}

}  // namespace

SequenceHandle SequenceHandle::Append(const TweenHandleBase& tween) {
  AddTween(*this, tween, 0, true, false, "Append");
  return *this;
}

SequenceHandle SequenceHandle::Join(const TweenHandleBase& tween) {
  AddTween(*this, tween, 0, false, true, "Join");
  return *this;
}

SequenceHandle SequenceHandle::Insert(float atTime, const TweenHandleBase& tween) {
  AddTween(*this, tween, ToTicks(atTime), false, false, "Insert");
  return *this;
}

SequenceHandle SequenceHandle::AppendInterval(float seconds) {
  // A gap is stored as no item, so a following Join still lines up with the last tween.
  if (TweenCore* seq = Editable(*this, "AppendInterval")) seq->duration += ToTicks(seconds);
  return *this;
}

SequenceHandle SequenceHandle::PrependInterval(float seconds) {
  TweenCore* seq = Editable(*this, "PrependInterval");
  if (!seq) return *this;
  const int64_t d = ToTicks(seconds);
  // Shifting all starts equally keeps them sorted.
  for (SequenceItem& it : seq->items) it.start += d;
  seq->duration += d;
  seq->lastStart += d;
  return *this;
}

SequenceHandle SequenceHandle::AppendCallback(std::function<void()> fn) {
  TweenCore* seq = Editable(*this, "AppendCallback");
  if (!seq) return *this;
  SequenceItem item;
  item.callback = std::move(fn);
  item.start = seq->duration;
  const int64_t lastStart = seq->lastStart;
  detail::AddSequenceItem(*seq, std::move(item));
  seq->lastStart = lastStart;  // a callback is not something to Join to
  return *this;
}

SequenceHandle SequenceHandle::InsertCallback(float atTime, std::function<void()> fn) {
  TweenCore* seq = Editable(*this, "InsertCallback");
  if (!seq) return *this;
  SequenceItem item;
  item.callback = std::move(fn);
  // A time past the end extends the sequence to it.
  item.start = ToTicks(atTime);
  const int64_t lastStart = seq->lastStart;
  detail::AddSequenceItem(*seq, std::move(item));
  seq->lastStart = lastStart;  // a callback is not something to Join to
  return *this;
}

SequenceHandle::operator TweenHandle() const {
  TweenHandle h;
  static_cast<TweenHandleBase&>(h) = static_cast<const TweenHandleBase&>(*this);
  return h;
}

}  // namespace engine
