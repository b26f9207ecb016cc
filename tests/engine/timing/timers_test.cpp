/*
 * Checks when timers fire, in what order, and what cancels them, by stepping a headless runtime
 * one frame at a time. A frame advances real time by 50 ticks of 1/3000 s and game time by that
 * amount times the time scale, so expected frames can be worked out exactly. After, Interval and
 * NextFrame take an optional owner and return a Disposable; disposing the handle or destroying the
 * owner cancels the timer. The last group runs the Observable shortcuts on the same clocks and
 * checks that they leave no timers behind.
 */
#include "engine/timing/timers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/timing/stream.h"
#include "tests/support/test_runtime.h"

namespace engine {
namespace {

// A component that counts calls made on it, so a call after its destruction shows up as a
// use-after-free under the sanitizer.
class Counter : public Behaviour {
 public:
  int calls = 0;
};

// Runs a hook in its Update (to create timers from inside the frame).
class UpdateHook : public Behaviour {
 public:
  std::function<void()> onUpdate;
  void Update() override {
    // The hook may be unset, and calling an empty std::function throws.
    if (onUpdate) onUpdate();
  }
};

class TimersTest : public ::testing::Test {
 protected:
  Timers& timers() { return rt.timers(); }
  // Runs frames until `done` holds or `limit` frames have run.
  void RunUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit && !done(); ++i) rt.Frame();
  }

  // As a fixture member this outlives the locals of a test body, which many callbacks capture by
  // reference. Timers still pending at the end must therefore be dropped, not fired, when the
  // runtime goes.
  Runtime rt{testing_support::QuietOptions()};
};

struct FireCase {
  float delay;
  Clock clock;
  float timeScale;
  int64_t expectedFrame;  // -1: does not fire within the frames run
};

class TimerFireFrameTest : public TimersTest, public ::testing::WithParamInterface<FireCase> {};

TEST_P(TimerFireFrameTest, FiresOnceOnTheFirstFrameItsClockReachesTheDelay) {
  const FireCase c = GetParam();
  Time::SetTimeScale(c.timeScale);
  std::vector<int64_t> firedOn;
  timers().After(
      nullptr, c.delay, [&] { firedOn.push_back(Time::frameCount()); }, c.clock);
  // Has to be more than 240, the latest expected frame, so that a -1 case means never and not
  // merely late.
  rt.RunFrames(300);
  if (c.expectedFrame < 0) {
    // The message is evaluated only when the check fails, which is when firedOn has an element, so
    // front() is not called on an empty vector.
    EXPECT_TRUE(firedOn.empty()) << "fired on frame " << firedOn.front();
  } else {
    // Stops the test here if nothing fired, since the next line reads the first element.
    ASSERT_EQ(firedOn.size(), 1u);
    EXPECT_EQ(firedOn[0], c.expectedFrame);
  }
}

// Headless frames are 50 ticks (1/60 s) of real time; game time is that times timeScale.
INSTANTIATE_TEST_SUITE_P(
    DelayClockScale, TimerFireFrameTest,
    ::testing::Values(FireCase{0.0f, Clock::Game, 1.0f, 1},       //
                      FireCase{0.0f, Clock::Game, 0.0f, 1},       // already due at start
                      FireCase{-2.0f, Clock::Game, 1.0f, 1},      // negative reads as 0
                      FireCase{1.0f / 60, Clock::Game, 1.0f, 1},  // exactly one frame
                      FireCase{0.02f, Clock::Game, 1.0f, 2},      // 60 ticks: just past one
                      FireCase{0.1f, Clock::Game, 1.0f, 6},       //
                      FireCase{1.0f, Clock::Game, 1.0f, 60},      //
                      FireCase{1.0f, Clock::Game, 2.0f, 30},      //
                      FireCase{1.0f, Clock::Game, 0.5f, 120},     //
                      FireCase{1.0f, Clock::Game, 0.25f, 240},    // 12.5 ticks a frame
                      FireCase{1.0f, Clock::Game, 0.0f, -1},      // paused game clock
                      FireCase{1.0f, Clock::Real, 0.0f, 60},      // real time runs on
                      FireCase{1.0f, Clock::Real, 0.5f, 60},      //
                      FireCase{1.0f, Clock::Real, 3.0f, 60}),
    // Stable readable names (the default prints the struct's bytes, padding included).
    [](const ::testing::TestParamInfo<FireCase>& caseInfo) {
      const FireCase& c = caseInfo.param;
      // Turns a number into text that is valid in a test name, where a minus sign or a decimal
      // point is not allowed. Values are scaled by 1000 and rounded: 1/60 becomes 17 and -2
      // becomes minus2000.
      auto num = [](float f) {
        std::string s = std::to_string(int(std::lround(f * 1000)));
        return s[0] == '-' ? "minus" + s.substr(1) : s;
      };
      // The index keeps names unique even if two cases round to the same text. The fifth case
      // reads Case4_20ms_game_scale1000.
      return "Case" + std::to_string(caseInfo.index) + "_" + num(c.delay) + "ms_" +
             (c.clock == Clock::Game ? "game" : "real") + "_scale" + num(c.timeScale);
    });

TEST_F(TimersTest, After_CreatedInUpdate_CountsFromTheClockAtCreation) {
  auto* hook = GameObject::Create("hook")->AddComponent<UpdateHook>();
  int64_t firedOn = -1;
  // The delay has to be measured from frame 10, when the timer is made. Counted from the start of
  // the run it would fire on frame 30 instead of 40.
  hook->onUpdate = [&] {
    if (Time::frameCount() == 10)
      timers().After(nullptr, 0.5f, [&] { firedOn = Time::frameCount(); });
  };
  rt.RunFrames(60);
  EXPECT_EQ(firedOn, 40);  // 10 * 50 + 1500 ticks
}

TEST_F(TimersTest, After_ZeroDelayInUpdate_FiresInTheSameFrame) {
  auto* hook = GameObject::Create("hook")->AddComponent<UpdateHook>();
  int64_t firedOn = -1;
  // Timers are looked at after Update within a frame, so one that is already due when created here
  // still fires in frame 5.
  hook->onUpdate = [&] {
    if (Time::frameCount() == 5) timers().After(nullptr, 0, [&] { firedOn = Time::frameCount(); });
  };
  rt.RunFrames(8);
  EXPECT_EQ(firedOn, 5);
}

TEST_F(TimersTest, After_ZeroDelayInsideATimerCallback_FiresInTheNextTick) {
  std::vector<int64_t> frames;
  timers().After(nullptr, 0, [&] {
    frames.push_back(Time::frameCount());
    // Created while the timers are being fired, so it has to wait for the next tick. If the
    // running tick picked it up, a callback that keeps re-arming itself with zero delay would
    // never let the frame end.
    timers().After(nullptr, 0, [&] { frames.push_back(Time::frameCount()); });
  });
  rt.RunFrames(3);
  EXPECT_EQ(frames, (std::vector<int64_t>{1, 2}));
}

TEST_F(TimersTest, Tick_FiresByDueTickThenCreationOrder) {
  // One frame at timeScale 40 covers 2000 game ticks, so all four are due in one tick.
  Time::SetTimeScale(40);
  std::string order;
  // Due at 1500 ticks for a and c and at 600 for b and d. The earlier due time goes first although
  // it was created later, and equal due times keep creation order.
  timers().After(nullptr, 0.5f, [&] { order += "a"; });
  timers().After(nullptr, 0.2f, [&] { order += "b"; });
  timers().After(nullptr, 0.5f, [&] { order += "c"; });
  timers().After(nullptr, 0.2f, [&] { order += "d"; });
  rt.Frame();
  EXPECT_EQ(order, "bdac");
}

TEST_F(TimersTest, Interval_FiresEveryPeriodWithItsCount) {
  std::vector<int64_t> frames;
  std::vector<int64_t> counts;
  // The count passed in starts at 0, and the first call comes after one full period, not at
  // creation. 180 frames are 3 s, which holds six periods of 0.5 s.
  timers().Interval(nullptr, 0.5f, [&](int64_t n) {
    frames.push_back(Time::frameCount());
    counts.push_back(n);
  });
  rt.RunFrames(180);
  EXPECT_EQ(frames, (std::vector<int64_t>{30, 60, 90, 120, 150, 180}));
  EXPECT_EQ(counts, (std::vector<int64_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(TimersTest, Interval_ShorterThanAFrame_FiresOncePerCoveredPeriod) {
  // 0.01 s = 30 ticks; frames end at 50, 100, 150 ticks: due at 30 | 60 90 | 120 150.
  std::vector<int64_t> frames;
  // A period shorter than a frame is caught up rather than skipped: frames 2 and 3 each fire
  // twice, making five calls in 150 ticks.
  timers().Interval(nullptr, 0.01f, [&] { frames.push_back(Time::frameCount()); });
  rt.RunFrames(3);
  EXPECT_EQ(frames, (std::vector<int64_t>{1, 2, 2, 3, 3}));
}

TEST_F(TimersTest, Interval_GameClockPausedAtTimeScaleZero_RealClockRunsOn) {
  Time::SetTimeScale(0);
  int game = 0;
  int real = 0;
  timers().Interval(nullptr, 0.25f, [&] { ++game; });
  timers().Interval(
      nullptr, 0.25f, [&] { ++real; }, Clock::Real);
  // 60 frames are one second of real time, which holds four periods of 0.25 s. The game clock does
  // not move, so its timer never comes due.
  rt.RunFrames(60);
  EXPECT_EQ(game, 0);
  EXPECT_EQ(real, 4);
}

TEST_F(TimersTest, Interval_ZeroPeriod_FiresOncePerFrameFromTheNextFrame) {
  std::vector<int64_t> frames;
  // Moves to frame 1 before the timer is made, so that the first call on frame 2 shows it starts
  // with the following frame. A zero period is due again immediately, so it is limited to one call
  // per frame.
  rt.Frame();
  timers().Interval(nullptr, 0, [&] { frames.push_back(Time::frameCount()); });
  rt.RunFrames(3);
  EXPECT_EQ(frames, (std::vector<int64_t>{2, 3, 4}));
}

TEST_F(TimersTest, Interval_DisposedInsideItsCallback_StopsAfterThatCall) {
  int calls = 0;
  // Declared first so that the callback can capture it; the assignment is complete before any
  // frame can run the callback.
  Disposable handle;
  handle = timers().Interval(nullptr, 0.1f, [&] {
    if (++calls == 3) handle.Dispose();
  });
  // Two seconds would hold 20 periods, so a dispose that failed to stop the timer would show
  // clearly.
  rt.RunFrames(120);
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(handle.IsDisposed());
}

TEST_F(TimersTest, NextFrame_FiresNextFrameEvenWhenPaused) {
  Time::SetTimeScale(0);
  auto* hook = GameObject::Create("hook")->AddComponent<UpdateHook>();
  int64_t firedOn = -1;
  // Made in the Update of frame 3 and called in frame 4. A zero-delay After made at the same point
  // would fire within frame 3, so the two are not interchangeable.
  hook->onUpdate = [&] {
    if (Time::frameCount() == 3) timers().NextFrame(nullptr, [&] { firedOn = Time::frameCount(); });
  };
  rt.RunFrames(6);
  EXPECT_EQ(firedOn, 4);
}

TEST_F(TimersTest, Dispose_BeforeFiring_CancelsTheCall) {
  int calls = 0;
  Disposable handle = timers().After(nullptr, 0.5f, [&] { ++calls; });
  // Ten frames are 500 of the 1500 ticks, so the timer is still pending and its handle reads
  // alive.
  rt.RunFrames(10);
  EXPECT_FALSE(handle.IsDisposed());
  handle.Dispose();
  rt.RunFrames(60);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(handle.IsDisposed());
  EXPECT_EQ(timers().Count(), 0u);
}

TEST_F(TimersTest, Dispose_OfALaterTimerDueInTheSameTick_PreventsItsCall) {
  std::string order;
  // Filled in after the first timer is created, but before the frame in which that timer's
  // callback uses it. Creation order makes the first one fire first, although both are due.
  Disposable second;
  timers().After(nullptr, 0, [&] {
    order += "a";
    second.Dispose();
  });
  second = timers().After(nullptr, 0, [&] { order += "b"; });
  rt.Frame();
  EXPECT_EQ(order, "a");
}

TEST_F(TimersTest, Handle_AfterAOneShotFired_ReadsDisposed) {
  Disposable handle = timers().After(nullptr, 0, [] {});
  EXPECT_FALSE(handle.IsDisposed());
  // Firing a one-shot uses it up, so its handle reads disposed without anyone calling Dispose.
  rt.Frame();
  EXPECT_TRUE(handle.IsDisposed());
}

TEST_F(TimersTest, OwnerDestroyed_CancelsItsTimersWithoutCallingThem) {
  auto* go = GameObject::Create("owner");
  auto* counter = go->AddComponent<Counter>();
  // The callbacks touch the component: a call after it is freed is an ASan failure.
  Disposable once = timers().After(counter, 0.5f, [counter] { ++counter->calls; });
  Disposable every = timers().Interval(counter, 0.1f, [counter] { ++counter->calls; });
  Disposable unbound = timers().After(nullptr, 0.5f, [] {});
  // Three frames are 150 ticks, short of the 300 the interval needs, so neither owned timer has
  // been called when the owner goes.
  rt.RunFrames(3);
  Destroy(go);
  rt.Frame();  // the flush destroys it
  // Long enough for all three to have come due. The unbound timer fires on frame 30, and the empty
  // count shows that the cancelled ones were removed, not just silenced.
  rt.RunFrames(60);
  EXPECT_TRUE(once.IsDisposed());
  EXPECT_TRUE(every.IsDisposed());
  EXPECT_TRUE(unbound.IsDisposed());  // fired normally
  EXPECT_EQ(timers().Count(), 0u);
}

TEST_F(TimersTest, OwnerComponentDestroyedAlone_CancelsItsTimers) {
  auto* go = GameObject::Create("owner");
  auto* counter = go->AddComponent<Counter>();
  int calls = 0;
  // The callback writes to a local and not to the component, so a call made after the owner is
  // gone is counted instead of touching freed memory.
  timers().Interval(counter, 0.1f, [&calls] { ++calls; });
  rt.RunFrames(6);  // 0.1 s: one call
  ASSERT_EQ(calls, 1);
  // The game object stays alive; the timer is bound to the component alone, and that is enough to
  // cancel it.
  Destroy(counter);
  rt.Frame();
  // Another half second, which would have brought five more calls.
  rt.RunFrames(30);
  EXPECT_EQ(calls, 1);
}

TEST_F(TimersTest, OwnerInactive_DoesNotCancel) {
  auto* go = GameObject::Create("owner");
  auto* counter = go->AddComponent<Counter>();
  int calls = 0;
  timers().After(counter, 0.1f, [&calls] { ++calls; });
  // Deactivation does not count as destruction: the timer still fires on frame 6 of the ten.
  go->SetActive(false);
  rt.RunFrames(10);
  EXPECT_EQ(calls, 1);
}

TEST_F(TimersTest, ThrowingCallback_IsLoggedAndOthersStillFire) {
  LogCapture cap;
  bool laterRan = false;
  // Created first and due in the same tick as the next one, so the exception comes before the
  // other timer's turn.
  timers().After(nullptr, 0, [] { throw std::runtime_error("boom"); });
  timers().After(nullptr, 0, [&] { laterRan = true; });
  rt.Frame();
  EXPECT_TRUE(cap.Contains(LogLevel::Error, "std::runtime_error: boom"));
  EXPECT_TRUE(laterRan);
}

TEST_F(TimersTest, NotANumberDelay_IsRefusedWithAnError) {
  LogCapture cap;
  int calls = 0;
  // Not a number cannot be ordered against a due time, so it is refused instead of being read as 0
  // like a negative delay. The caller still gets a handle, already disposed.
  Disposable handle = timers().After(nullptr, std::nanf(""), [&] { ++calls; });
  rt.RunFrames(3);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(handle.IsDisposed());
  EXPECT_TRUE(cap.Contains(
      LogLevel::Error, "Timers::After: the time in seconds is not a number; no timer was made"));
}

// ---- reactive shortcuts on the timers ----------------------------------------------------

TEST_F(TimersTest, ObservableTimer_DeliversOnceAfterTheDelay) {
  std::vector<int64_t> frames;
  // The handle is dropped and the value, 0, still arrives on frame 30. Running on to frame 90
  // shows that it comes only once.
  Observable::Timer(0.5f).Subscribe([&](const int64_t& v) {
    EXPECT_EQ(v, 0);
    frames.push_back(Time::frameCount());
  });
  rt.RunFrames(90);
  EXPECT_EQ(frames, (std::vector<int64_t>{30}));
}

TEST_F(TimersTest, ObservableTimer_RealClock_DeliversWhilePaused) {
  Time::SetTimeScale(0);
  int calls = 0;
  Observable::Timer(0.5f, Clock::Real).Subscribe([&] { ++calls; });
  // Half a second of real time is exactly 30 frames, so the call falls on the last frame run.
  rt.RunFrames(30);
  EXPECT_EQ(calls, 1);
}

TEST_F(TimersTest, ObservableTimer_AddToDestroyedComponent_NeverDelivers) {
  auto* go = GameObject::Create("owner");
  auto* counter = go->AddComponent<Counter>();
  Disposable sub =
      Observable::Timer(0.5f).Subscribe([counter] { ++counter->calls; }).AddTo(*counter);
  rt.RunFrames(5);
  // Only 5 of the 30 frames have passed. The zero count below shows that the timer under the
  // stream is gone too, not just the subscription.
  Destroy(go);
  rt.RunFrames(60);
  EXPECT_TRUE(sub.IsDisposed());
  EXPECT_EQ(timers().Count(), 0u);
}

TEST_F(TimersTest, ObservableInterval_DeliversCountsAndStopsWhenDisposed) {
  std::vector<int64_t> values;
  Disposable sub =
      Observable::Interval(0.25f).Subscribe([&](const int64_t& v) { values.push_back(v); });
  // The period is 750 ticks, so values come on frames 15, 30 and 45. The third falls on the last
  // frame before the dispose.
  rt.RunFrames(45);  // 0.75 s
  sub.Dispose();
  rt.RunFrames(60);
  EXPECT_EQ(values, (std::vector<int64_t>{0, 1, 2}));
}

TEST_F(TimersTest, ObservableEveryUpdate_DeliversTheFrameCountEachFrame) {
  std::vector<int64_t> values;
  Disposable sub =
      Observable::EveryUpdate().Subscribe([&](const int64_t& v) { values.push_back(v); });
  // Subscribing delivers nothing by itself, so the first value is frame 1. The two frames after
  // the dispose add none.
  rt.RunFrames(3);
  sub.Dispose();
  rt.RunFrames(2);
  EXPECT_EQ(values, (std::vector<int64_t>{1, 2, 3}));
}

}  // namespace
}  // namespace engine
