#include "engine/timing/timers.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/object_life.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"

namespace engine {

namespace {

enum class Kind : uint8_t { Frame, Game, Real };

// Longest delay kept exactly; longer ones (and +infinity) mean "practically never". The
// bound keeps start + delay far from overflowing the tick counter.
constexpr double kMaxDelaySeconds = 1e12;

// Seconds to a delay in ticks; false (after logging which call got what) for NaN.
bool DelayTicks(const char* what, float seconds, int64_t* out) {
  if (std::isnan(seconds)) {
    Log::Error(std::string(what) + ": the time in seconds is not a number; no timer was made");
    return false;
  }
  double s = std::clamp(double(seconds), 0.0, kMaxDelaySeconds);
  *out = SecondsToTicks(s);
  return true;
}

}  // namespace

struct Timers::Entry {
  uint64_t seq = 0;
  Kind kind = Kind::Game;
  int64_t due = 0;     // in ticks of its clock, or a frame count for Kind::Frame
  int64_t period = 0;  // same unit as `due`
  bool repeat = false;
  bool cancelled = false;
  bool running = false;  // inside its callback: keep `fn` alive until it returns
  int64_t fires = 0;
  std::function<void(int64_t)> fn;
  Disposable handle;
};

namespace {

int64_t Now(const TimeState& t, Kind kind) {
  switch (kind) {
    case Kind::Frame:
      return t.frameCount;
    case Kind::Game:
      return t.gameTicks;
    case Kind::Real:
      return t.unscaledTicks;
  }
  return 0;
}

}  // namespace

Timers::Timers() = default;

Timers::~Timers() {
  // Callbacks' captures may do anything when freed; free them from a list we no longer use.
  std::vector<std::shared_ptr<Entry>> entries = std::move(entries_);
  entries_.clear();
  for (auto& e : entries) e->cancelled = true;
  entries.clear();
}

Disposable Timers::Add(Object* owner, Clock clock, int64_t delayTicks, int64_t periodTicks,
                       bool everyFrame, std::function<void(int64_t)> fn) {
  if (!fn) return Disposable();
  const TimeState& t = Runtime::Current().time();
  auto e = std::make_shared<Entry>();
  e->seq = nextSeq_++;
  if (everyFrame) {
    e->kind = Kind::Frame;
    e->due = t.frameCount + 1;
    e->period = 1;
    e->repeat = periodTicks > 0;
  } else {
    e->kind = clock == Clock::Game ? Kind::Game : Kind::Real;
    e->due = Now(t, e->kind) + delayTicks;
    e->period = periodTicks;
    e->repeat = periodTicks > 0;
  }
  e->fn = std::move(fn);
  std::weak_ptr<Entry> weak = e;
  e->handle = Disposable::Create([weak] {
    if (auto entry = weak.lock()) {
      entry->cancelled = true;
      if (!entry->running) entry->fn = nullptr;
    }
  });
  Disposable handle = e->handle;
  if (owner) handle.AddTo(*owner);  // an owner already destroyed disposes it at once
  entries_.push_back(std::move(e));
  return handle;
}

Disposable Timers::After(Object* owner, float seconds, std::function<void()> fn, Clock clock) {
  int64_t delay = 0;
  if (!fn || !DelayTicks("Timers::After", seconds, &delay)) return Disposable();
  return Add(owner, clock, delay, 0, false, [fn = std::move(fn)](int64_t) { fn(); });
}

Disposable Timers::Interval(Object* owner, float period, std::function<void()> fn, Clock clock) {
  if (!fn) return Disposable();
  return Interval(
      owner, period, [fn = std::move(fn)](int64_t) { fn(); }, clock);
}

Disposable Timers::Interval(Object* owner, float period, std::function<void(int64_t)> fn,
                            Clock clock) {
  int64_t ticks = 0;
  if (!fn || !DelayTicks("Timers::Interval", period, &ticks)) return Disposable();
  if (ticks <= 0) return Add(owner, clock, 0, 1, true, std::move(fn));
  return Add(owner, clock, ticks, ticks, false, std::move(fn));
}

Disposable Timers::NextFrame(Object* owner, std::function<void()> fn) {
  if (!fn) return Disposable();
  return Add(owner, Clock::Real, 0, 0, true, [fn = std::move(fn)](int64_t) { fn(); });
}

void Timers::Tick() {
  const TimeState& t = Runtime::Current().time();
  // Timers made from here on wait for the next tick.
  const uint64_t limit = nextSeq_;

  struct Due {
    int rank;  // next-frame callbacks first
    int64_t due;
    uint64_t seq;
    Entry* entry;  // owned by entries_, which only shrinks after the loop
  };
  auto later = [](const Due& a, const Due& b) {
    if (a.rank != b.rank) return a.rank > b.rank;
    if (a.due != b.due) return a.due > b.due;
    return a.seq > b.seq;
  };
  auto isDue = [&t](const Entry& e) { return !e.cancelled && Now(t, e.kind) >= e.due; };
  auto rankOf = [](const Entry& e) { return e.kind == Kind::Frame ? 0 : 1; };

  std::vector<Due> heap;
  const size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    Entry& e = *entries_[i];
    if (e.seq >= limit || e.cancelled) continue;
    // A gone owner disposes the handle (cancelling the entry) and frees the callback now.
    if (!e.handle.CheckAlive()) continue;
    if (isDue(e)) heap.push_back({rankOf(e), e.due, e.seq, &e});
  }
  std::make_heap(heap.begin(), heap.end(), later);

  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    Entry& e = *heap.back().entry;
    heap.pop_back();
    if (e.cancelled) continue;
    // An owner that is gone disposes the handle, which cancels the entry: no call.
    if (!e.handle.CheckAlive()) continue;
    const int64_t count = e.fires++;
    if (!e.repeat) {
      e.cancelled = true;
      std::function<void(int64_t)> fn = std::move(e.fn);
      e.fn = nullptr;
      ObjectLife::Guard([&] { fn(count); });
      e.handle.Dispose();  // fired: the handle reads as disposed
      continue;
    }
    e.running = true;
    ObjectLife::Guard([&] { e.fn(count); });
    e.running = false;
    if (e.cancelled) {
      e.fn = nullptr;
      continue;
    }
    e.due += e.period;
    // Catch up on periods this tick's clock already covered; frame repeats wait a frame.
    if (e.kind != Kind::Frame && isDue(e)) {
      heap.push_back({rankOf(e), e.due, e.seq, &e});
      std::push_heap(heap.begin(), heap.end(), later);
    }
  }

  // Drop finished and cancelled entries. Freeing a callback may run code that adds a
  // timer, so the list is rebuilt first and the dead ones freed after.
  std::vector<std::shared_ptr<Entry>> live;
  std::vector<std::shared_ptr<Entry>> dead;
  live.reserve(entries_.size());
  for (auto& e : entries_) (e->cancelled ? dead : live).push_back(std::move(e));
  entries_.swap(live);
  live.clear();
  dead.clear();
}

size_t Timers::Count() const {
  size_t n = 0;
  for (auto& e : entries_)
    if (!e->cancelled) ++n;
  return n;
}

}  // namespace engine
