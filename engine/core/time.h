#pragma once
// The clocks. Time is kept in integer ticks of 1/3000 s, which hold both 1/60 s frames
// and 0.02 s fixed steps exactly; the float values are derived from the ticks.
//
// Two clocks: the unscaled clock (headless: exactly 1/60 s a frame; windowed: the wall
// clock, each step clamped to maximumDeltaTime) and the game clock (unscaled steps times
// timeScale). "Real time" everywhere in the engine means the unscaled clock.

#include <cstdint>

namespace engine {

inline constexpr int64_t kTicksPerSecond = 3000;
inline constexpr int64_t kTicksPerHeadlessFrame = kTicksPerSecond / 60;  // 50
inline constexpr int64_t kTicksPerFixedStep = kTicksPerSecond / 50;      // 60 = 0.02 s

constexpr int64_t SecondsToTicks(double s) {
  double t = s * double(kTicksPerSecond);
  return int64_t(t >= 0 ? t + 0.5 : t - 0.5);
}
constexpr double TicksToSeconds(int64_t t) { return double(t) / double(kTicksPerSecond); }

// The state behind Time::*, owned by the runtime.
struct TimeState {
  int64_t unscaledTicks = 0;       // unscaled clock since start
  int64_t gameTicks = 0;           // game clock since start
  int64_t unscaledDeltaTicks = 0;  // this frame
  int64_t gameDeltaTicks = 0;      // this frame
  double gameTickCarry = 0;        // fraction of a tick not yet added to the game clock
  int64_t fixedTicks = 0;          // game time covered by fixed steps so far
  int64_t fixedStepTicks = kTicksPerFixedStep;
  int64_t maximumDeltaTicks = kTicksPerSecond / 3;  // 0.333 s
  float timeScale = 1.0f;
  int64_t frameCount = 0;
  bool inFixedStep = false;
};

// Game code reads the clocks through these, like the engines it was written for.
namespace Time {
float deltaTime();            // game seconds of this frame (fixedDeltaTime inside FixedUpdate)
float unscaledDeltaTime();    // unscaled seconds of this frame
float time();                 // game seconds since start (fixed-step time inside FixedUpdate)
float unscaledTime();         // unscaled seconds since start
float realtimeSinceStartup();  // same clock as unscaledTime
float fixedDeltaTime();
float fixedTime();
float timeScale();
void SetTimeScale(float scale);  // negative values are clamped to 0
float maximumDeltaTime();
void SetMaximumDeltaTime(float seconds);
int64_t frameCount();
bool inFixedTimeStep();
}  // namespace Time

}  // namespace engine
