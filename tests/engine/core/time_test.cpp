// Conformance tests for the clocks: exact integer time (rule 12), the headless and
// windowed clocks (rule 13) and time scale 0 (rule 14).

#include "engine/core/time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "tests/support/test_runtime.h"

namespace {

using engine::GameObject;

// Counts calls and remembers the clocks it saw.
class ClockWatcher : public engine::Behaviour {
 public:
  int fixedSteps = 0;
  int updates = 0;
  int lateUpdates = 0;
  // The deltas start at -1 and the two flags at the opposite of what the tests expect, so a
  // callback that did not run cannot pass for a correct reading.
  float fixedDelta = -1;
  float lastDelta = -1;
  float lastUnscaledDelta = -1;
  bool inFixedSeenInFixed = false;
  bool inFixedSeenInUpdate = true;
  void FixedUpdate() override {
    ++fixedSteps;
    fixedDelta = engine::Time::deltaTime();
    inFixedSeenInFixed = engine::Time::inFixedTimeStep();
  }
  void Update() override {
    ++updates;
    lastDelta = engine::Time::deltaTime();
    lastUnscaledDelta = engine::Time::unscaledDeltaTime();
    inFixedSeenInUpdate = engine::Time::inFixedTimeStep();
  }
  void LateUpdate() override { ++lateUpdates; }
};

class TimeTest : public ::testing::Test {
 protected:
  // Members are built in declaration order: the runtime has to exist before the initialiser of
  // watcher creates an object.
  engine::Runtime rt{testing_support::QuietOptions(testing_support::FixtureDir("engine"))};
  ClockWatcher* watcher = GameObject::Create("Clock")->AddComponent<ClockWatcher>();

  // Fixed steps in each of the next `frames` frames.
  std::vector<int> StepsPerFrame(int frames) {
    std::vector<int> out;
    for (int i = 0; i < frames; ++i) {
      // The counter is cumulative, so the difference across one Frame() is that frame's own step
      // count.
      int before = watcher->fixedSteps;
      rt.Frame();
      out.push_back(watcher->fixedSteps - before);
    }
    return out;
  }
};

// ---- rule 12 --------------------------------------------------------------------------

using TimeIsExact = TimeTest;

// 60 frames of 50 ticks make 3000 ticks, which is one second, and 3000 / 60 gives 50 fixed steps.
// The floats are compared exactly because time is kept in whole ticks and no rounding builds up
// from frame to frame.
TEST_F(TimeIsExact, SixtyFramesAreExactlyOneSecond) {
  rt.RunFrames(60);
  EXPECT_EQ(engine::Time::time(), 1.0f);
  EXPECT_EQ(engine::Time::unscaledTime(), 1.0f);
  EXPECT_EQ(rt.time().gameTicks, engine::kTicksPerSecond);
  EXPECT_EQ(engine::Time::frameCount(), 60);
  EXPECT_EQ(engine::Time::fixedTime(), 1.0f);
  EXPECT_EQ(watcher->fixedSteps, 50);
  rt.RunFrames(3540);  // one minute
  EXPECT_EQ(engine::Time::time(), 60.0f);
  EXPECT_EQ(watcher->fixedSteps, 3000);
}

TEST_F(TimeIsExact, FixedStepsFallOnTheSameFramesEveryRun) {
  // 50-tick frames against 60-tick steps: five steps in every six frames, the first
  // frame of each six without one.
  const std::vector<int> pattern = {0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1};
  // Game time after the first six frames is 50, 100, 150, 200, 250 and 300 ticks; whole steps of
  // 60 in that are 0, 1, 2, 3, 4 and 5. At 300 nothing is left over, so the cycle restarts.
  EXPECT_EQ(StepsPerFrame(18), pattern);

  // The second run needs its own watcher, created after the new runtime, and its own loop, because
  // StepsPerFrame drives rt.
  engine::Runtime again(testing_support::QuietOptions(testing_support::FixtureDir("engine")));
  watcher = GameObject::Create("Clock")->AddComponent<ClockWatcher>();
  std::vector<int> second;
  for (int i = 0; i < 18; ++i) {
    int before = watcher->fixedSteps;
    again.Frame();
    second.push_back(watcher->fixedSteps - before);
  }
  EXPECT_EQ(second, pattern);
}

TEST_F(TimeIsExact, DeltaTimeIsTheFixedStepInsideFixedUpdateAndTheFrameOutside) {
  // Two frames are needed: the first covers 50 ticks and has no fixed step, so fixedDelta would
  // still be -1 after it.
  rt.RunFrames(2);
  EXPECT_EQ(watcher->fixedDelta, 0.02f);
  EXPECT_TRUE(watcher->inFixedSeenInFixed);
  EXPECT_FALSE(watcher->inFixedSeenInUpdate);
  EXPECT_EQ(watcher->lastDelta, float(50.0 / 3000.0));
  EXPECT_EQ(engine::Time::fixedDeltaTime(), 0.02f);
}

TEST_F(TimeIsExact, HalfSpeedCoversHalfTheGameTimeExactly) {
  engine::Time::SetTimeScale(0.5f);
  // 120 frames are 6000 unscaled ticks, but each adds 25 to game time: 3000 ticks, one second, 50
  // steps.
  rt.RunFrames(120);
  EXPECT_EQ(engine::Time::time(), 1.0f);
  EXPECT_EQ(engine::Time::unscaledTime(), 2.0f);
  EXPECT_EQ(watcher->fixedSteps, 50);
}

TEST_F(TimeIsExact, TickConversionsRoundToTheNearestTick) {
  struct Case {
    double seconds;
    int64_t ticks;
  } cases[] = {{0, 0}, {1.0 / 60.0, 50}, {0.02, 60}, {0.333, 999}, {1.5, 4500}, {-0.02, -60}};
  for (auto c : cases) {
    // A product such as 0.333 * 3000 may land slightly beside 999 in binary floating point;
    // rounding keeps the tick that truncation could lose.
    EXPECT_EQ(engine::SecondsToTicks(c.seconds), c.ticks) << c.seconds;
    EXPECT_DOUBLE_EQ(engine::TicksToSeconds(c.ticks), double(c.ticks) / 3000.0);
  }
}

// ---- rule 13 --------------------------------------------------------------------------

using HeadlessAndWindowedClocks = TimeTest;

TEST_F(HeadlessAndWindowedClocks,
       HeadlessFramesAdvanceTheUnscaledClockBySixtiethsWhateverTheScale) {
  engine::Time::SetTimeScale(2.0f);
  // 30 frames of 50 ticks are 1500 unscaled ticks (0.5 s); at scale 2 each frame adds 100 game
  // ticks, 3000 in total. The realtime clock agrees with the unscaled one here, so it follows
  // frames and not the wall clock.
  rt.RunFrames(30);
  EXPECT_EQ(engine::Time::unscaledTime(), 0.5f);
  EXPECT_EQ(engine::Time::realtimeSinceStartup(), 0.5f);
  EXPECT_EQ(engine::Time::time(), 1.0f);
  EXPECT_EQ(watcher->lastUnscaledDelta, float(50.0 / 3000.0));
  EXPECT_EQ(watcher->lastDelta, float(100.0 / 3000.0));
}

TEST_F(HeadlessAndWindowedClocks, WindowedStepIsClampedToTheMaximumDelta) {
  rt.Frame(engine::kTicksPerSecond * 5);  // a five-second hitch
  EXPECT_EQ(engine::Time::unscaledDeltaTime(), engine::Time::maximumDeltaTime());
  // A third of a second is 1000 ticks, which holds 16 steps of 60 (960 ticks) with 40 left over.
  EXPECT_EQ(rt.time().unscaledTicks, engine::kTicksPerSecond / 3);
  // The steps the clamped frame covers, not the 250 the hitch would have asked for.
  EXPECT_EQ(watcher->fixedSteps, 16);

  engine::Time::SetMaximumDeltaTime(0.1f);
  rt.Frame(engine::kTicksPerSecond);
  // 0.1 s is 300 ticks, so the 3000 passed in are cut to that.
  EXPECT_EQ(rt.time().unscaledDeltaTicks, 300);
  rt.Frame(40);  // a short frame is kept as measured
  EXPECT_EQ(rt.time().unscaledDeltaTicks, 40);
}

// ---- rule 14 --------------------------------------------------------------------------

using TimeScaleZero = TimeTest;

TEST_F(TimeScaleZero, NoFixedStepsAndZeroDeltaButUpdatesStillRun) {
  rt.RunFrames(6);
  const int stepsBefore = watcher->fixedSteps;
  const float timeBefore = engine::Time::time();
  engine::Time::SetTimeScale(0.0f);
  rt.RunFrames(30);
  EXPECT_EQ(watcher->fixedSteps, stepsBefore);
  // Updates go on through the stop: 6 + 30 frames. The unscaled clock does too, with 36 * 50 =
  // 1800 ticks, or 0.6 s.
  EXPECT_EQ(watcher->updates, 36);
  EXPECT_EQ(watcher->lateUpdates, 36);
  EXPECT_EQ(watcher->lastDelta, 0.0f);
  EXPECT_EQ(watcher->lastUnscaledDelta, float(50.0 / 3000.0));
  EXPECT_EQ(engine::Time::time(), timeBefore);
  EXPECT_EQ(engine::Time::unscaledTime(), 0.6f);
}

TEST_F(TimeScaleZero, ResumingDoesNotCatchUpTheStoppedTime) {
  rt.RunFrames(6);  // 300 ticks, 5 steps
  engine::Time::SetTimeScale(0.0f);
  rt.RunFrames(100);
  engine::Time::SetTimeScale(1.0f);
  // The 100 stopped frames would be worth 5000 ticks, or 83 steps, if they were caught up. Since
  // game time stood at 300, a multiple of 60, the pattern starts afresh with an empty frame.
  EXPECT_EQ(StepsPerFrame(6), (std::vector<int>{0, 1, 1, 1, 1, 1}));
}

TEST_F(TimeScaleZero, NegativeScaleIsClampedToZero) {
  engine::Time::SetTimeScale(-1.0f);
  EXPECT_EQ(engine::Time::timeScale(), 0.0f);
  // At normal speed three frames would already give two steps, so a count of 0 shows the clamp at
  // work.
  rt.RunFrames(3);
  EXPECT_EQ(engine::Time::time(), 0.0f);
  EXPECT_EQ(watcher->fixedSteps, 0);
}

}  // namespace
