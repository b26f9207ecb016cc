/*
 * Turns the current runtime's integer ticks into float seconds at each read, so float rounding
 * does not build up in the stored clocks.
 */
#include "engine/core/time.h"

#include "engine/core/runtime.h"

namespace engine::Time {

namespace {
TimeState& T() { return Runtime::Current().time(); }
}  // namespace

float deltaTime() {
  TimeState& t = T();
  if (t.inFixedStep) return float(TicksToSeconds(t.fixedStepTicks));
  return float(TicksToSeconds(t.gameDeltaTicks) + 0.0);
}
float unscaledDeltaTime() { return float(TicksToSeconds(T().unscaledDeltaTicks)); }
float time() {
  TimeState& t = T();
  // Counts the running step as well as those already covered: 120 + 60 ticks reads as 0.06 s.
  if (t.inFixedStep) return float(TicksToSeconds(t.fixedTicks + t.fixedStepTicks));
  return float(TicksToSeconds(t.gameTicks));
}
float unscaledTime() { return float(TicksToSeconds(T().unscaledTicks)); }
float realtimeSinceStartup() { return unscaledTime(); }
float fixedDeltaTime() { return float(TicksToSeconds(T().fixedStepTicks)); }
float fixedTime() { return float(TicksToSeconds(T().fixedTicks)); }
float timeScale() { return T().timeScale; }
void SetTimeScale(float scale) { T().timeScale = scale < 0 ? 0.0f : scale; }
float maximumDeltaTime() { return float(TicksToSeconds(T().maximumDeltaTicks)); }
void SetMaximumDeltaTime(float seconds) {
  // Rounds to the nearest tick, but stores at least one: 0.0001 s is 0.3 ticks, rounds to 0 and
  // becomes 1.
  int64_t ticks = SecondsToTicks(seconds);
  T().maximumDeltaTicks = ticks < 1 ? 1 : ticks;
}
int64_t frameCount() { return T().frameCount; }
bool inFixedTimeStep() { return T().inFixedStep; }

}  // namespace engine::Time
