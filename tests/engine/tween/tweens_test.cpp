/*
 * Exercises the tween system end to end: completion timing, loops, clocks, playback controls,
 * handles, callbacks, delayed calls, targets and value types. A test builds a tween around a
 * getter and a setter, advances the runtime by whole frames, then compares the written value, the
 * handle's state and the recorded events. Expected frame numbers rest on a step of 1/60 s at time
 * scale 1, so 0.5 s is 30 frames. Recorded events read "name@frame", which lets one comparison
 * check order, timing and the absence of repeats.
 */
#include "engine/tween/tweens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/tween/shortcuts.h"
#include "tests/support/tween_fixture.h"

namespace engine {
namespace {

// A component a tween writes into: under the sanitizer, a write after its destruction
// shows up as a use-after-free.
class Gauge : public Behaviour {
 public:
  float value = 0;
};

// GoogleTest builds a fresh fixture for each test, so `x` starts at 0 unless the test sets it. The
// tweens hold `this`, so they write the fixture's own `x`.
class TweensTest : public TweenFixture {
 protected:
  // A linear float tween of `x` to `end`.
  TweenHandle Linear(float end, float duration) {
    // Linear easing keeps expected values proportional to the time played: 15 of 30 frames towards
    // 10 gives 5.
    return Tweens::To([this] { return x; }, [this](float v) { x = v; }, end, duration)
        .SetEase(Ease::Linear);
  }
  float x = 0;
};

// ---- completion timing ------------------------------------------------------------------

struct ReachCase {
  // The start is copied into `x` before the tween is created, so it is in place whenever the
  // getter is first read.
  float start;
  float duration;
  Ease ease;
  float end;
  int frames;  // frame on which the end value is reached
};

// WithParamInterface adds only GetParam(). TestWithParam would bring in a second ::testing::Test
// base beside the one from the fixture.
class TweenReachTest : public TweensTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(TweenReachTest, LandsOnEndValueExactlyOnTheFrameItsTimeIsUp_AndCompletesOnce) {
  const ReachCase& c = GetParam();
  x = c.start;
  int completes = 0;
  TweenHandle h = Tweens::To([this] { return x; }, [this](float v) { x = v; }, c.end, c.duration)
                      .SetEase(c.ease)
                      .OnComplete([&] { ++completes; });
  // Stops one frame short of the end. In the zero-duration row this is Frames(0), so the checks
  // below also show that such a tween is still playing until its first tick.
  Frames(c.frames - 1);
  EXPECT_EQ(completes, 0);
  EXPECT_TRUE(h.IsPlaying());
  Frames(1);
  EXPECT_EQ(x, c.end);  // exactly, not approximately
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(h.IsActive());  // auto-killed
  // A value no row uses as its start or end, so a late write during the next ten frames would
  // show.
  x = 123;
  Frames(10);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(x, 123);  // nothing writes after completion
  EXPECT_EQ(Tweens::Count(), 0);
}

// The frame count is the duration times 60: 0.25 s gives 15 and 0.3 s gives 18. The zero duration
// still needs one tick.
INSTANTIATE_TEST_SUITE_P(Table, TweenReachTest,
                         // Some start/end pairs do not survive start + (end - start) * 1 in
                         // floats (1.3 to 0.2, 0.7 to 0.1): the end must still be exact.
                         ::testing::Values(ReachCase{0.7f, 0.5f, Ease::Linear, 7.3f, 30},
                                           ReachCase{1.3f, 1.0f, Ease::OutQuad, 0.2f, 60},
                                           ReachCase{0.7f, 0.25f, Ease::InOutBack, 0.1f, 15},
                                           ReachCase{0.7f, 0.1f, Ease::OutBounce, 9.9f, 6},
                                           ReachCase{1.3f, 0.3f, Ease::Spring, 0.2f, 18},
                                           ReachCase{0.7f, 0.0f, Ease::OutQuad, 4.0f, 1}));

TEST_F(TweensTest, NewTween_EasesWithOutQuad) {
  Tweens::To([this] { return x; }, [this](float v) { x = v; }, 10, 1.0f);
  Frames(30);
  // No ease was set, so this pins the default. Halfway, OutQuad gives 1 - (1 - 0.5)^2 = 0.75,
  // hence 7.5 of 10, where Linear would give 5.
  EXPECT_NEAR(x, 7.5f, 1e-4f);
}

TEST_F(TweensTest, Delay_StartValueIsReadWhenTheDelayEnds) {
  Linear(10, 1.0f).SetDelay(0.5f).OnStart(Rec("start")).OnComplete(Rec("complete"));
  Frames(10);
  x = 5;  // changed while the tween waits
  // 10 + 19 = 29 frames, one short of the 0.5 s delay: no start event and no write to `x` yet.
  Frames(19);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(x, 5);
  // Frame 30 ends the delay. The tween starts here with no time played, so `x` keeps the 5 it has
  // just read.
  Frames(1);
  EXPECT_EQ(events, std::vector<std::string>{"start@30"});
  EXPECT_EQ(x, 5);
  Frames(30);
  // Halfway from 5 to 10 is 7.5. A start value read at creation would have been 0 and would give 5
  // here.
  EXPECT_NEAR(x, 7.5f, 1e-5f);
  Frames(30);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(events, (std::vector<std::string>{"start@30", "complete@90"}));
}

// ---- loops ------------------------------------------------------------------------------

struct LoopCase {
  LoopType type;
  int loops;
  std::vector<std::pair<int, float>> samples;  // frame -> value of a 0 to 10 tween of 0.5 s
  // Equals the loop count times the 30 frames of one loop.
  int completeFrame;
};

class TweenLoopTest : public TweensTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoopTest, ValuesFollowTheLoopType_AndCompleteAfterTheLastLoop) {
  const LoopCase& c = GetParam();
  int steps = 0;
  Linear(10, 0.5f)
      .SetLoops(c.loops, c.type)
      .OnStepComplete([&] { ++steps; })
      .OnComplete(Rec("complete"));
  int frame = 0;
  for (auto [at, value] : c.samples) {
    // Samples hold absolute frame numbers while Frames() takes a count, so the difference is
    // passed. The samples of a case must therefore be in ascending order.
    Frames(at - frame);
    frame = at;
    EXPECT_NEAR(x, value, 1e-4f) << "frame " << at;
  }
  // Runs five frames past the expected end, so a second completion would add an event and fail the
  // comparison below.
  Frames(c.completeFrame - frame + 5);
  EXPECT_EQ(events, std::vector<std::string>{"complete@" + std::to_string(c.completeFrame)});
  // The last loop counts as a step too, so there are as many steps as loops.
  EXPECT_EQ(steps, c.loops);
}

// A frame on a loop boundary belongs to the next loop, except at the very end: Restart reads 0 on
// frame 30 but 10 on frame 60. On frame 59 the Yoyo tween is 29 frames into its way back, so 10 *
// (1 - 29/30) = 10/30 remains. Incremental on frame 75 has two full loops and half a third: 20 + 5
// = 25.
INSTANTIATE_TEST_SUITE_P(
    Table, TweenLoopTest,
    ::testing::Values(
        // Yoyo: back at the start exactly after an even number of loops.
        LoopCase{LoopType::Yoyo, 2, {{15, 5}, {30, 10}, {45, 5}, {59, 10.0f / 30}, {60, 0}}, 60},
        LoopCase{LoopType::Yoyo, 3, {{30, 10}, {60, 0}, {75, 5}, {90, 10}}, 90},
        // Restart: each loop begins again from the start value.
        LoopCase{LoopType::Restart, 2, {{29, 10.0f * 29 / 30}, {30, 0}, {45, 5}, {60, 10}}, 60},
        // Incremental: each loop continues from the last one's end.
        LoopCase{LoopType::Incremental, 3, {{30, 10}, {45, 15}, {75, 25}, {90, 30}}, 90}));

TEST_F(TweensTest, YoyoLoop_EndsExactlyOnTheStartValue) {
  x = 0.3f;
  Tweens::To([this] { return x; }, [this](float v) { x = v; }, 0.9f, 0.4f)
      .SetEase(Ease::InOutSine)
      .SetLoops(4, LoopType::Yoyo);
  // 0.4 s is 24 frames, so four loops take 96 and the tween has just finished. The check is exact
  // because an even number of loops has to give back 0.3f itself, without rounding left over from
  // the easing.
  Frames(4 * 24);
  EXPECT_EQ(x, 0.3f);
  EXPECT_EQ(Tweens::Count(), 0);
}

TEST_F(TweensTest, EndlessLoops_NeverComplete) {
  int steps = 0;
  TweenHandle h = Linear(10, 0.5f)
                      .SetLoops(-1, LoopType::Yoyo)
                      .OnStepComplete([&] { ++steps; })
                      .OnComplete(Rec("complete"));
  // 600 frames hold 20 loops of 30 frames, which is the step count expected below. The bounds are
  // asserted on each frame so that the test stops at the first value outside the range.
  for (int i = 0; i < 600; ++i) {
    rt.Frame();
    ASSERT_GE(x, 0);
    ASSERT_LE(x, 10);
  }
  EXPECT_EQ(steps, 20);
  EXPECT_TRUE(h.IsPlaying());
  // The total duration counts the loops, so endless loops make it infinite.
  EXPECT_TRUE(std::isinf(h.Duration()));
  h.Complete();  // no end to jump to
  EXPECT_TRUE(h.IsActive());
  // Asking for completion does not help either: the tween dies, but without an end it reports no
  // completion, so `events` stays empty.
  h.Kill(true);
  EXPECT_FALSE(h.IsActive());
  EXPECT_TRUE(events.empty());
}

// ---- clocks -----------------------------------------------------------------------------

TEST_F(TweensTest, TimeScaleZero_FreezesGameClockTweensButNotUnscaledOnes) {
  float real = 0;
  Time::SetTimeScale(0);
  Linear(10, 0.5f).OnComplete(Rec("game"));
  // SetUpdate(true) puts this tween on the unscaled clock, so it finishes on frame 30 although the
  // game clock stands still.
  Tweens::To([&] { return real; }, [&](float v) { real = v; }, 10, 0.5f)
      .SetUpdate(true)
      .OnComplete(Rec("real"));
  Frames(60);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(real, 10);
  EXPECT_EQ(events, std::vector<std::string>{"real@30"});
  Time::SetTimeScale(1);
  // The frozen tween has lost nothing: its 30 frames begin after the 60 frozen ones, so it
  // completes on frame 90.
  Frames(30);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(events, (std::vector<std::string>{"real@30", "game@90"}));
}

TEST_F(TweensTest, HalfTimeScale_TakesTwiceTheFrames) {
  // Each frame now advances the game clock by 1/120 s, so 0.5 s takes 60 frames.
  Time::SetTimeScale(0.5f);
  Linear(10, 0.5f).OnComplete(Rec("complete"));
  Frames(59);
  EXPECT_LT(x, 10);
  Frames(1);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(events, std::vector<std::string>{"complete@60"});
}

// ---- playback controls ------------------------------------------------------------------

TEST_F(TweensTest, Pause_HoldsTheValueUntilPlay) {
  TweenHandle h = Linear(10, 0.5f).OnComplete(Rec("complete"));
  Frames(10);
  h.Pause();
  const float held = x;
  EXPECT_FALSE(h.IsPlaying());
  EXPECT_TRUE(h.IsActive());
  Frames(20);
  EXPECT_EQ(x, held);
  h.Play();
  // Ten frames were played before the pause and 20 were held, so the remaining 20 end on frame 50.
  // The other ten would expose a second completion.
  Frames(30);
  EXPECT_EQ(events, std::vector<std::string>{"complete@50"});
  EXPECT_EQ(x, 10);
}

TEST_F(TweensTest, Restart_GoesBackToTheStartAtOnceAndPlaysTheWholeDuration) {
  TweenHandle h = Linear(10, 0.5f).OnStart(Rec("start")).OnComplete(Rec("complete"));
  Frames(20);
  EXPECT_GT(x, 6);
  // The start value must be written by the call itself, since no frame runs before the next check.
  h.Restart();
  EXPECT_EQ(x, 0);
  Frames(29);
  EXPECT_LT(x, 10);
  Frames(1);
  EXPECT_EQ(x, 10);
  // The start event is not repeated by a restart, and completion comes a whole duration after it:
  // 20 + 30 = 50.
  EXPECT_EQ(events, (std::vector<std::string>{"start@1", "complete@50"}));
}

TEST_F(TweensTest, RestartWithDelay_WaitsOnTheStartValue) {
  TweenHandle h = Linear(10, 0.5f).SetDelay(0.25f);
  // 15 frames of delay and 15 of play bring `x` to about 5.
  Frames(30);
  ASSERT_GT(x, 4);
  // The restart goes through the delay again, so `x` rests on 0 for 15 frames before the 30 frames
  // of play.
  h.Restart();
  Frames(15);
  EXPECT_EQ(x, 0);
  Frames(30);
  EXPECT_EQ(x, 10);
}

TEST_F(TweensTest, PlayBackwards_ReturnsToTheStartAndStopsThere) {
  int completes = 0;
  // Without auto-kill the tween outlives its completion. With it, the handle would be inactive
  // after frame 30 and there would be nothing to play backwards.
  TweenHandle h = Linear(10, 0.5f).SetAutoKill(false).OnComplete([&] { ++completes; });
  Frames(30);
  EXPECT_TRUE(h.IsComplete());
  EXPECT_TRUE(h.IsActive());
  EXPECT_FALSE(h.IsPlaying());
  h.PlayBackwards();
  Frames(15);
  EXPECT_NEAR(x, 5, 1e-5f);
  Frames(15);
  EXPECT_EQ(x, 0);
  EXPECT_FALSE(h.IsPlaying());
  EXPECT_TRUE(h.IsActive());
  Frames(10);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(completes, 1);  // reaching the start is not a completion
  h.PlayForward();
  Frames(30);
  EXPECT_EQ(x, 10);
  // Each forward arrival at the end is a completion, so playing forward again raises the count to
  // two.
  EXPECT_EQ(completes, 2);
}

TEST_F(TweensTest, PlayBackwardsMidway_RetracesFromWhereItWas) {
  TweenHandle h = Linear(10, 0.5f);
  Frames(12);
  EXPECT_NEAR(x, 4, 1e-5f);
  // Position 12 of 30 frames is kept when the direction flips, so the way back takes 12 frames as
  // well: 4, then 2 after six, then 0.
  h.PlayBackwards();
  Frames(6);
  EXPECT_NEAR(x, 2, 1e-5f);
  Frames(6);
  EXPECT_EQ(x, 0);
  // Auto-kill is on here, yet reaching the start backwards does not kill the tween, because it is
  // not a completion.
  EXPECT_TRUE(h.IsActive());
}

// Two ways of ending that jump to the end value, and a plain kill that leaves the value where it
// is.
enum class EndAction { Complete, KillCompleting, Kill };

struct EndCase {
  EndAction action;
  bool reachesEnd;
};

class TweenEndTest : public TweensTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(TweenEndTest, EndsTheTweenOnce_WithOrWithoutItsEnd) {
  const EndCase& c = GetParam();
  int completes = 0;
  int kills = 0;
  TweenHandle h = Linear(10, 1.0f).OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
  Frames(15);
  // 15 of 60 frames towards 10, so about 2.5. This is the value a plain kill has to leave behind.
  const float mid = x;
  switch (c.action) {
    case EndAction::Complete:
      h.Complete();
      break;
    case EndAction::KillCompleting:
      h.Kill(true);
      break;
    case EndAction::Kill:
      h.Kill();
      break;
  }
  EXPECT_FALSE(h.IsActive());
  // More than the 45 frames the tween had left, so one that was still running would move `x` or
  // complete again.
  Frames(60);
  EXPECT_EQ(x, c.reachesEnd ? 10 : mid);
  EXPECT_EQ(completes, c.reachesEnd ? 1 : 0);
  // Holds in all three cases: completing also kills the tween, and the kill is reported once.
  EXPECT_EQ(kills, 1);
  EXPECT_EQ(Tweens::Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, TweenEndTest,
                         ::testing::Values(EndCase{EndAction::Complete, true},
                                           EndCase{EndAction::KillCompleting, true},
                                           EndCase{EndAction::Kill, false}));

TEST_F(TweensTest, CompleteDuringDelay_ReadsTheStartThenJumpsToTheEnd) {
  x = 3;
  TweenHandle h = Tweens::To([this] { return x; }, [this](float v) { x = v; }, 4, 1.0f)
                      .SetRelative()
                      .SetDelay(1)
                      .OnStart(Rec("start"))
                      .OnComplete(Rec("complete"));
  Frames(5);
  // Only 5 of the 60 delay frames have passed, so the start value has to be read now: 3 + 4 = 7.
  // Both events fall on frame 5, start first.
  h.Complete();
  EXPECT_EQ(x, 7);
  EXPECT_EQ(events, (std::vector<std::string>{"start@5", "complete@5"}));
}

TEST_F(TweensTest, Relative_EndCountsFromTheStartValue) {
  x = 2;
  Linear(3, 0.5f).SetRelative();
  Frames(15);
  // The end is 2 + 3 = 5, so halfway is 3.5. An absolute end of 3 would give 2.5.
  EXPECT_NEAR(x, 3.5f, 1e-5f);
  Frames(15);
  EXPECT_EQ(x, 5);
}

// ---- handles ----------------------------------------------------------------------------

TEST_F(TweensTest, StaleHandle_LeavesTheTweenThatReusedItsSlotAlone) {
  // A zero-duration tween is over after one frame, which frees its slot for the next tween while
  // `old` still refers to it.
  TweenHandle old = Linear(1, 0);
  Frames(1);
  ASSERT_FALSE(old.IsActive());
  float y = 0;
  TweenHandle fresh = Tweens::To([&] { return y; }, [&](float v) { y = v; }, 10, 0.5f);
  EXPECT_FALSE(old == fresh);
  old.Kill();
  old.Pause();
  old.Complete();
  old.Restart();
  // The setters must stay chainable on a stale handle and drop what they are given. If one got
  // through, `fresh` would loop, wait or run the failing callback.
  old.SetLoops(-1).SetDelay(5).OnComplete([] { FAIL() << "a stale handle reached a tween"; });
  EXPECT_TRUE(fresh.IsPlaying());
  Frames(30);
  EXPECT_EQ(y, 10);
  EXPECT_FALSE(old.IsActive());
  EXPECT_EQ(old.Elapsed(), 0);
}

TEST_F(TweensTest, HandleFromAnEndedRuntime_IsInactiveAndHarmless) {
  TweenHandle orphan;
  {
    // `z` is declared after the runtime and so goes out of scope first. Ending the runtime must
    // therefore not call the getter or setter of the tween that is still alive.
    Runtime inner{testing_support::QuietOptions()};
    float z = 0;
    orphan = Tweens::To([&] { return z; }, [&](float v) { z = v; }, 1, 1.0f);
    EXPECT_TRUE(orphan.IsActive());
  }
  TweenHandle mine = Linear(10, 0.5f);  // same slot number, other runtime
  EXPECT_FALSE(orphan.IsActive());
  orphan.Kill();
  orphan.Complete();
  EXPECT_TRUE(mine.IsActive());
  Frames(30);
  EXPECT_EQ(x, 10);
}

TEST_F(TweensTest, Handle_ReportsElapsedDurationAndLoops) {
  TweenHandle h = Linear(10, 0.5f).SetLoops(3).SetDelay(0.25f);
  EXPECT_FLOAT_EQ(h.Duration(false), 0.5f);
  EXPECT_FLOAT_EQ(h.Duration(), 1.5f);
  EXPECT_FLOAT_EQ(h.Delay(), 0.25f);
  // 15 frames of delay, then 45 of play. Elapsed time leaves the delay out: 0.75 s is one full
  // loop of 0.5 s plus 0.25 s of the second.
  Frames(15 + 45);
  EXPECT_FLOAT_EQ(h.Elapsed(), 0.75f);
  EXPECT_FLOAT_EQ(h.Elapsed(false), 0.25f);
  EXPECT_EQ(h.CompletedLoops(), 1);
}

// ---- order and callbacks ----------------------------------------------------------------

TEST_F(TweensTest, Tweens_UpdateInCreationOrder_AndAKilledOneIsNotUpdatedAgain) {
  std::vector<std::string> updates;
  // Declared before the callbacks, which capture them by reference: the one on `a` uses `c` before
  // it is assigned in the source, but runs only once frames advance.
  TweenHandle a, b, c;
  a = Linear(1, 1.0f).OnUpdate([&] {
    updates.push_back("a" + std::to_string(Time::frameCount()));
    if (Time::frameCount() == 3) c.Kill();  // later in the order: not updated this frame
  });
  b = Linear(1, 1.0f).OnUpdate([&] {
    updates.push_back("b" + std::to_string(Time::frameCount()));
    if (Time::frameCount() == 3) b.Kill();  // itself
  });
  c = Linear(1, 1.0f).OnUpdate(
      [&] { updates.push_back("c" + std::to_string(Time::frameCount())); });
  Frames(4);
  // On frame 3 `a` kills `c` before its turn, while `b` still records its update and then kills
  // itself. Frame 4 is left to `a` alone.
  EXPECT_EQ(updates,
            (std::vector<std::string>{"a1", "b1", "c1", "a2", "b2", "c2", "a3", "b3", "a4"}));
  EXPECT_EQ(Tweens::Count(), 1);
}

TEST_F(TweensTest, TweenCreatedInACallback_StartsOnTheNextTick) {
  float y = 0;
  Linear(1, 0.5f).OnComplete([&] {
    events.push_back("a complete@" + std::to_string(Time::frameCount()));
    Tweens::To([&] { return y; }, [&](float v) { y = v; }, 2, 0)
        .OnStart(Rec("b start"))
        .OnComplete(Rec("b complete"));
    EXPECT_EQ(Tweens::Count(), 2);  // counted at once (the finishing one is still alive)
  });
  Frames(30);
  // The new tween has zero duration, so a tick on frame 30 would already have written 2. It is
  // first ticked on frame 31, where it starts and completes.
  EXPECT_EQ(y, 0);
  Frames(1);
  EXPECT_EQ(y, 2);
  EXPECT_EQ(events, (std::vector<std::string>{"a complete@30", "b start@31", "b complete@31"}));
}

TEST_F(TweensTest, CallbackReplacingItself_RunsTheNewOneFromTheNextCall) {
  int first = 0;
  int second = 0;
  TweenHandle h;
  h = Linear(1, 1.0f).OnUpdate([&] {
    ++first;
    // Replaces the callback while it is running. The running callable and its captures must stay
    // valid until it returns, and the new one first runs on frame 2, which gives it two of the
    // three calls.
    h.OnUpdate([&] { ++second; });
  });
  Frames(3);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
}

TEST_F(TweensTest, ThrowingCallbacks_AreLoggedAndTheOtherTweensStillComplete) {
  LogCapture cap;
  int completes = 0;
  Linear(1, 0.5f).OnComplete([] { throw std::runtime_error("boom"); });
  float y = 0;
  // The setter throws on each write, so `y` never changes, yet the tween keeps its time and still
  // completes.
  Tweens::To([&] { return y; }, [](float) { throw std::logic_error("bad setter"); }, 1, 0.5f)
      .OnComplete([&] { ++completes; });
  float z = 0;
  Tweens::To([&] { return z; }, [&](float v) { z = v; }, 1, 0.5f)
      .OnUpdate([] { throw std::invalid_argument("bad update"); })
      .OnComplete([&] { ++completes; });
  Frames(30);
  EXPECT_TRUE(cap.Contains(LogLevel::Error, "std::runtime_error: boom"));
  EXPECT_TRUE(cap.Contains(LogLevel::Error, "std::logic_error: bad setter"));
  EXPECT_TRUE(cap.Contains(LogLevel::Error, "std::invalid_argument: bad update"));
  // The two completions come from the tweens with the failing setter and the failing update. The
  // first tween's own completion callback throws and counts nothing.
  EXPECT_EQ(completes, 2);
  EXPECT_EQ(z, 1);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(Tweens::Count(), 0);
}

// ---- delayed calls ----------------------------------------------------------------------

struct DelayedCase {
  float delay;
  bool ignoreTimeScale;
  float timeScale;
  int fireFrame;  // 0: never within 200 frames
};

class DelayedCallTest : public TweensTest, public ::testing::WithParamInterface<DelayedCase> {};

TEST_P(DelayedCallTest, FiresOnceWhenItsClockReachesTheDelay) {
  const DelayedCase& c = GetParam();
  Time::SetTimeScale(c.timeScale);
  Tweens::DelayedCall(c.delay, Rec("call"), c.ignoreTimeScale);
  // Far more than the largest expected frame, 60, so a call that fired twice would leave a second
  // event.
  Frames(200);
  if (c.fireFrame == 0) {
    EXPECT_TRUE(events.empty());
  } else {
    EXPECT_EQ(events, std::vector<std::string>{"call@" + std::to_string(c.fireFrame)});
  }
}

// A zero delay fires on the first frame and not inside the call. At half speed 0.5 s takes 60
// frames. With time stopped, only the call that ignores the time scale fires.
INSTANTIATE_TEST_SUITE_P(Table, DelayedCallTest,
                         ::testing::Values(DelayedCase{1.0f, false, 1.0f, 60},
                                           DelayedCase{0.0f, false, 1.0f, 1},
                                           DelayedCase{0.5f, false, 0.5f, 60},
                                           DelayedCase{1.0f, true, 0.0f, 60},
                                           DelayedCase{1.0f, false, 0.0f, 0}));

TEST_F(TweensTest, DelayedCall_KilledBeforeItsTime_NeverFires) {
  TweenHandle h = Tweens::DelayedCall(0.5f, Rec("call"));
  Frames(20);
  h.Kill();
  // Runs to frame 60, well past frame 30 where the call would have fired.
  Frames(40);
  EXPECT_TRUE(events.empty());
}

// ---- targets ----------------------------------------------------------------------------

TEST_F(TweensTest, KillByTarget_KillsOnlyThatObjectsTweens) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  int kills = 0;
  DOMove(a->transform(), {1, 0, 0}, 1.0f).OnKill([&] { ++kills; });
  Linear(5, 1.0f).SetTarget(*a).OnKill([&] { ++kills; });
  TweenHandle other = DOMove(b->transform(), {2, 0, 0}, 0.5f);
  Frames(5);
  // Finds both the tween aimed at the object and the one DOMove made for its transform.
  EXPECT_EQ(Tweens::Kill(*a), 2);
  EXPECT_EQ(kills, 2);
  EXPECT_EQ(Tweens::Count(), 1);
  EXPECT_TRUE(other.IsActive());
  EXPECT_EQ(Tweens::Kill(a->transform()), 0);
  Frames(25);
  EXPECT_EQ(b->transform().position(), (Vector3{2, 0, 0}));
}

TEST_F(TweensTest, KillByTargetCompleting_LeavesEndValues) {
  GameObject* a = GameObject::Create("a");
  DOMove(a->transform(), {1, 2, 3}, 1.0f).OnComplete(Rec("complete"));
  Frames(5);
  EXPECT_EQ(Tweens::Kill(a->transform(), true), 1);
  EXPECT_EQ(a->transform().position(), (Vector3{1, 2, 3}));
  EXPECT_EQ(events, std::vector<std::string>{"complete@5"});
}

TEST_F(TweensTest, KillAll_KillsEveryTween) {
  int kills = 0;
  for (int i = 0; i < 4; ++i) Linear(1, 1.0f).OnKill([&] { ++kills; });
  Tweens::Sequence().Append(Linear(2, 1.0f));
  EXPECT_EQ(Tweens::Count(), 6);
  // The count of 6 includes the tween inside the sequence, but KillAll reports 5 because that one
  // goes with its sequence. Only the four loose tweens have a kill callback.
  EXPECT_EQ(Tweens::KillAll(), 5);
  EXPECT_EQ(kills, 4);
  EXPECT_EQ(Tweens::Count(), 0);
}

TEST_F(TweensTest, DestroyedLinkedObject_StopsTheTweenWithoutTouchingIt) {
  GameObject* go = GameObject::Create("mover");
  Gauge* gauge = go->AddComponent<Gauge>();
  TweenHandle h =
      Tweens::To([gauge] { return gauge->value; }, [gauge](float v) { gauge->value = v; }, 10, 1.0f)
          .SetLink(*go)
          .OnKill(Rec("kill"))
          .OnComplete(Rec("complete"));
  Frames(10);
  Destroy(go);
  rt.Frame();  // the flush destroys and frees the object
  EXPECT_FALSE(h.IsActive());
  EXPECT_EQ(Tweens::Count(), 0);
  Frames(60);  // a write to the freed gauge would be caught by the sanitizer
  // The handle is inactive right after frame 11, when the object is freed, while the kill callback
  // runs on frame 12. No completion is reported.
  EXPECT_EQ(events, std::vector<std::string>{"kill@12"});
}

TEST_F(TweensTest, DestroyedTargetComponent_StopsTheTween) {
  GameObject* go = GameObject::Create("holder");
  Gauge* gauge = go->AddComponent<Gauge>();
  Tweens::To([gauge] { return gauge->value; }, [gauge](float v) { gauge->value = v; }, 10, 1.0f)
      .SetTarget(*gauge)
      .OnComplete(Rec("complete"));
  Frames(10);
  // Only the component goes. As the tween's target it decides the tween's life, although its
  // object lives on.
  Destroy(gauge);
  Frames(60);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(Tweens::Count(), 0);
  EXPECT_FALSE(go->IsDestroyed());
}

// ---- value types ------------------------------------------------------------------------

TEST_F(TweensTest, VectorAndColorTweens_InterpolateEachComponentAndLandExactly) {
  Vector2 v2{1, 2};
  Vector3 v3{0, 0, 0};
  Vector4 v4{0, 0, 0, 0};
  Color col{0, 0, 0, 0};
  auto lin = [](TweenHandle h) { h.SetEase(Ease::Linear); };
  lin(Tweens::To([&] { return v2; }, [&](Vector2 v) { v2 = v; }, Vector2{3, -2}, 0.5f));
  lin(Tweens::To([&] { return v3; }, [&](Vector3 v) { v3 = v; }, Vector3{0.3f, 0.7f, -9}, 0.5f));
  lin(Tweens::To([&] { return v4; }, [&](Vector4 v) { v4 = v; }, Vector4{1, 2, 3, 4}, 0.5f));
  lin(Tweens::To([&] { return col; }, [&](Color c) { col = c; }, Color{1, 0.5f, 0.25f, 1}, 0.5f));
  Frames(15);
  // Halfway values: 1 to 3 gives 2, 2 to -2 gives 0, and 0 to -9 gives -4.5.
  EXPECT_NEAR(v2.x, 2, 1e-5f);
  EXPECT_NEAR(v2.y, 0, 1e-5f);
  EXPECT_NEAR(v3.z, -4.5f, 1e-5f);
  EXPECT_NEAR(v4.w, 2, 1e-5f);
  EXPECT_NEAR(col.g, 0.25f, 1e-5f);
  EXPECT_NEAR(col.a, 0.5f, 1e-5f);
  Frames(15);
  EXPECT_EQ(v2, (Vector2{3, -2}));
  EXPECT_EQ(v3, (Vector3{0.3f, 0.7f, -9}));
  EXPECT_EQ(v4, (Vector4{1, 2, 3, 4}));
  EXPECT_EQ(col, (Color{1, 0.5f, 0.25f, 1}));
}

TEST_F(TweensTest, QuaternionTween_SlerpsTheShortestWay) {
  Quaternion q = Quaternion::identity();
  const Quaternion end = Quaternion::Euler(0, 90, 0);
  Tweens::To([&] { return q; }, [&](Quaternion v) { q = v; }, end, 1.0f).SetEase(Ease::Linear);
  Frames(30);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), q), 45, 0.1f);
  // Being 45 degrees from both ends puts `q` on the direct 90 degree arc. The long way round would
  // miss these angles.
  EXPECT_NEAR(Quaternion::Angle(q, end), 45, 0.1f);
  Frames(30);
  EXPECT_EQ(q, end);
}

}  // namespace
}  // namespace engine
