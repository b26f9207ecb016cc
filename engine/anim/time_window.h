#pragma once
// When does a timed mark (an animation event, a particle burst) fire during one step?
//
// A playing timeline advances in steps from `prev` to `cur`. A mark at time `at` fires for
// every pass of that time in the half-open window (prev, cur]; on the very first step after
// a (re)start the start time itself counts too, so a mark at the start fires once when
// playback begins. Consecutive windows never overlap, so a mark fires exactly once per pass:
// once per loop of a periodic timeline, also when one step covers several loops, and never
// twice at a loop's wrap.

#include <cmath>
#include <cstdint>

namespace engine {

struct TimeWindow {
  double prev = 0;
  double cur = 0;
  bool includeStart = false;  // first step after a start: `prev` itself is inside
};

// Calls fn(time) for every pass of a mark at `at` (in [0, period]) in the window, in time
// order. With period > 0 the mark repeats at at + k * period for k >= 0; otherwise it
// happens once. `limit` bounds the count for pathological steps (tiny loops, huge steps).
// Returns the number of passes.
template <class Fn>
int64_t ForEachPass(double at, double period, const TimeWindow& w, Fn&& fn, int64_t limit = 1000) {
  if (!(w.cur > w.prev) && !(w.includeStart && w.cur == w.prev)) return 0;
  if (period <= 0) {
    bool in = (at > w.prev && at <= w.cur) || (w.includeStart && at == w.prev);
    if (in) fn(at);
    return in ? 1 : 0;
  }
  // Occurrences k >= 0 with prev < at + k * period <= cur (or == prev on a start).
  double lo = (w.prev - at) / period;  // k > lo
  double hi = (w.cur - at) / period;   // k <= hi
  int64_t kFirst = int64_t(std::floor(lo)) + 1;
  if (w.includeStart && std::floor(lo) == lo) kFirst = int64_t(lo);
  if (kFirst < 0) kFirst = 0;
  int64_t kLast = int64_t(std::floor(hi));
  if (kLast < kFirst) return 0;
  if (kLast - kFirst + 1 > limit) kLast = kFirst + limit - 1;
  for (int64_t k = kFirst; k <= kLast; ++k) fn(at + double(k) * period);
  return kLast - kFirst + 1;
}

inline int64_t CountPasses(double at, double period, const TimeWindow& w, int64_t limit = 1000) {
  return ForEachPass(
      at, period, w, [](double) {}, limit);
}

}  // namespace engine
