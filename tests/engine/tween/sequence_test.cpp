/*
 * Plays sequences frame by frame and checks the tweened values together with the order of
 * callbacks. Sixty frames make one second, so a 0.5 s tween ends on frame 30. Rec(name) supplies a
 * callback that adds "name@frame" to `events`, and comparing that whole list checks order, timing
 * and the absence of extra calls at once. Sequences are laid out before their first frame, because
 * additions after the start are refused. A finished sequence is removed together with its tweens
 * unless SetAutoKill(false) keeps it for replay.
 */
#include "engine/tween/sequence_handle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/tweens.h"
#include "tests/support/tween_fixture.h"

namespace engine {
namespace {

using Events = std::vector<std::string>;

class SequenceTest : public TweenFixture {
 protected:
  // A linear tween of `v` to `end`.
  static TweenHandle Lin(float& v, float end, float duration) {
    // Both lambdas hold `v` by reference, so the variable must outlive the tween. The linear ease
    // makes midpoints easy to work out: 15 of 30 frames is exactly half the way.
    return Tweens::To([&v] { return v; }, [&v](float n) { v = n; }, end, duration)
        .SetEase(Ease::Linear);
  }
  float x = 0;
  float y = 0;
};

// The second tween is appended while x is still 0, yet it must start from 10, the value found when
// its turn comes. Halfway it is therefore at 15; a start read while appending would give 10.
TEST_F(SequenceTest, Append_PlaysOneAfterAnother_ReadingEachStartWhenReached) {
  Tweens::Sequence()
      .Append(Lin(x, 10, 0.5f).OnStart(Rec("a start")).OnComplete(Rec("a done")))
      .Append(Lin(x, 20, 0.5f).OnStart(Rec("b start")).OnComplete(Rec("b done")))
      .OnComplete(Rec("seq done"));
  Frames(30);
  EXPECT_EQ(x, 10);
  Frames(15);
  EXPECT_NEAR(x, 15, 1e-5f);  // the second tween started from the first one's end
  Frames(15);
  EXPECT_EQ(x, 20);
  // On a shared frame the order is fixed: the first tween completes before the second starts, and
  // the last tween completes before the sequence does.
  EXPECT_EQ(events, (Events{"a start@1", "a done@30", "b start@30", "b done@60", "seq done@60"}));
  Frames(5);
  EXPECT_EQ(Tweens::Count(), 0);
}

// Join starts a tween together with the last appended one, and Insert places it at an absolute
// time: 0.1 s is frame 6, and 0.2 s later is frame 18. The next Append goes to the end of the
// timeline at 0.5 s, not to the end of the shorter joined tween. Items at time zero report frame
// 1, the first tick.
TEST_F(SequenceTest, JoinAndInsert_RunAlongsideTheAppendedTween) {
  float z = 0;
  float w = 0;
  Tweens::Sequence()
      .Append(Lin(x, 1, 0.5f).OnStart(Rec("a start")).OnComplete(Rec("a done")))
      .Join(Lin(y, 1, 0.25f).OnStart(Rec("b start")).OnComplete(Rec("b done")))
      .Insert(0.1f, Lin(z, 1, 0.2f).OnStart(Rec("c start")).OnComplete(Rec("c done")))
      .Append(Lin(w, 1, 0.5f).OnStart(Rec("d start")).OnComplete(Rec("d done")))
      .OnComplete(Rec("seq done"));
  Frames(60);
  EXPECT_EQ(events, (Events{"a start@1", "b start@1", "c start@6", "b done@15", "c done@18",
                            "a done@30", "d start@30", "d done@60", "seq done@60"}));
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
  EXPECT_EQ(z, 1);
  EXPECT_EQ(w, 1);
}

// Before the prepend the items sit at 0, 0.25, 0.5 and 0.5 s, with the end at 1 s. The shift of
// 0.25 s gives frames 15, 30, 45 and 45, with the end at frame 75.
TEST_F(SequenceTest, IntervalsAndCallbacks_FireAtTheirTimes) {
  Tweens::Sequence()
      .AppendCallback(Rec("cb0"))
      .AppendInterval(0.5f)
      .AppendCallback(Rec("cb1"))
      .Append(Lin(x, 1, 0.5f).OnStart(Rec("a start")).OnComplete(Rec("a done")))
      .InsertCallback(0.25f, Rec("inserted"))
      .PrependInterval(0.25f)  // everything so far moves 0.25 s later
      .OnComplete(Rec("seq done"));
  Frames(80);
  EXPECT_EQ(events,
            (Events{"cb0@15", "inserted@30", "cb1@45", "a start@45", "a done@75", "seq done@75"}));
}

TEST_F(SequenceTest, CallbacksAtTimeZero_FireOnTheFirstTick) {
  // A sequence without any length still waits for the first tick, then fires its callback and
  // completes within that tick.
  Tweens::Sequence().AppendCallback(Rec("only")).OnComplete(Rec("done"));
  Tweens::Sequence()
      .Append(Lin(x, 1, 0.5f))
      .InsertCallback(0, Rec("zero"))
      .InsertCallback(0.5f, Rec("end"));
  // One frame beyond the end, so a callback that fired twice would show in the list. The one
  // placed exactly at the end time must still fire.
  Frames(31);
  EXPECT_EQ(events, (Events{"only@1", "done@1", "zero@1", "end@30"}));
}

// Each loop lasts 30 frames. At a loop boundary the rewind happens within the same tick, so x
// reads 0 there and not 10; only the last loop leaves the end value in place.
TEST_F(SequenceTest, RestartLoops_RewindAndFireStartCallbacksEachLoop) {
  Tweens::Sequence()
      .AppendCallback(Rec("begin"))
      .Append(Lin(x, 10, 0.5f))
      .SetLoops(3, LoopType::Restart)
      .OnStepComplete(Rec("step"))
      .OnComplete(Rec("done"));
  Frames(15);
  EXPECT_NEAR(x, 5, 1e-5f);
  Frames(15);
  EXPECT_EQ(x, 0);  // the second loop begins at the start value
  Frames(15);
  EXPECT_NEAR(x, 5, 1e-5f);
  Frames(45);
  EXPECT_EQ(x, 10);
  // The step callback of a finished loop comes before the begin callback of the next one on the
  // same frame. The last loop ends with step and done, without another begin.
  EXPECT_EQ(events, (Events{"begin@1", "step@30", "begin@30", "step@60", "begin@60", "step@90",
                            "done@90"}));
}

// One pass takes 120 frames: up to 0.4 at frame 60 and down to 0 at 120. The backward pass runs
// the second tween in reverse first, so alpha is at 0.4 again on frame 180 and at 0 on 240.
TEST_F(SequenceTest, EndlessYoyo_PulsesBackAndForthAndNeverCompletes) {
  float alpha = 0;
  SequenceHandle s = Tweens::Sequence()
                         .Append(Lin(alpha, 0.4f, 1))
                         .Append(Lin(alpha, 0, 1))
                         .SetLoops(-1, LoopType::Yoyo)
                         .OnComplete(Rec("done"));
  const std::pair<int, float> samples[] = {{30, 0.2f},  {60, 0.4f},  {90, 0.2f},
                                           {120, 0.0f}, {150, 0.2f}, {180, 0.4f},
                                           {210, 0.2f}, {240, 0.0f}, {270, 0.2f}};
  int frame = 0;
  for (auto [at, value] : samples) {
    // The samples carry absolute frame numbers, so only the difference from the last one is
    // advanced.
    Frames(at - frame);
    frame = at;
    EXPECT_NEAR(alpha, value, 1e-5f) << "frame " << at;
  }
  Frames(600);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(s.IsPlaying());
}

TEST_F(SequenceTest, KilledInItsOwnCallback_StopsBeforeTheNextItem) {
  int fired = 0;
  // Declared ahead of the chain so that the callback can capture it by reference. The callback
  // runs frames later, when the handle has been assigned.
  SequenceHandle s;
  s = Tweens::Sequence()
          .AppendInterval(0.5f)
          .AppendCallback([&] {
            ++fired;
            s.Kill();
          })
          .Append(Lin(x, 10, 0.5f).OnUpdate(Rec("late")));
  // Kill arrives while the sequence is in the middle of its own update, and it must not go on to
  // the tween that follows on the same frame.
  Frames(60);
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(x, 0);
  EXPECT_EQ(Tweens::Count(), 0);
}

// Once appended, a tween takes its time from the sequence alone. Pause and Kill on its own handle
// only log a warning and leave it active.
TEST_F(SequenceTest, TweensInside_AreDrivenOnlyByTheSequence) {
  LogCapture cap;
  TweenHandle t = Lin(x, 10, 0.5f);
  SequenceHandle s = Tweens::Sequence().Append(t);
  EXPECT_TRUE(t.IsInSequence());
  t.Pause();
  t.Kill();
  EXPECT_TRUE(cap.Contains(LogLevel::Warning,
                           "Tweens: Pause on a tween inside a sequence is ignored; control the "
                           "sequence instead"));
  EXPECT_TRUE(cap.Contains(LogLevel::Warning,
                           "Tweens: Kill on a tween inside a sequence is ignored; kill the "
                           "sequence"));
  EXPECT_TRUE(t.IsActive());
  s.Pause();
  Frames(10);
  EXPECT_EQ(x, 0);  // the tween does not run on its own
  EXPECT_FALSE(t.IsPlaying());
  s.Play();
  // The ten paused frames do not count: the tween needs its full 30 frames from Play.
  Frames(30);
  EXPECT_EQ(x, 10);
}

TEST_F(SequenceTest, KillingTheSequence_KillsTheTweensInside) {
  int kills = 0;
  SequenceHandle s = Tweens::Sequence()
                         .Append(Lin(x, 1, 1).OnKill([&] { ++kills; }))
                         .Append(Lin(y, 1, 1).OnKill([&] { ++kills; }));
  // The sequence itself counts as one, next to its two tweens.
  EXPECT_EQ(Tweens::Count(), 3);
  Frames(5);
  s.Kill();
  // The second tween had not started by frame 5, but its kill callback must run as well.
  EXPECT_EQ(kills, 2);
  EXPECT_EQ(Tweens::Count(), 0);
  // Killing leaves the value where it was instead of jumping to the end.
  const float held = x;
  Frames(10);
  EXPECT_EQ(x, held);
}

TEST_F(SequenceTest, DestroyedTargetInside_IsSkippedAndTheRestPlays) {
  GameObject* go = GameObject::Create("mover");
  Tweens::Sequence()
      .Append(DOMove(go->transform(), {5, 0, 0}, 0.5f).OnKill(Rec("move killed")))
      .Append(Lin(x, 10, 0.5f))
      .OnComplete(Rec("done"));
  Frames(10);
  Destroy(go);
  Frames(60);  // a write to the freed transform would be caught by the sanitizer
  EXPECT_EQ(x, 10);
  // Destroy is called after frame 10 and the kill is reported on frame 12, so it does not happen
  // inside the Destroy call. The dead tween keeps its 0.5 s slot: the next one still runs from
  // frame 30 to 60.
  EXPECT_EQ(events, (Events{"move killed@12", "done@60"}));
}

TEST_F(SequenceTest, BadAdditions_AreRefusedWithAClearError) {
  LogCapture cap;
  TweenHandle inside = Lin(x, 1, 1);
  SequenceHandle s = Tweens::Sequence().Append(inside);
  // The tween already belongs to `s`, and a second owner would advance it twice per frame, so this
  // sequence has to refuse it.
  Tweens::Sequence().Append(inside);
  EXPECT_TRUE(cap.Contains(LogLevel::Error,
                           "Tweens: Append was given a tween that is already in a sequence"));
  TweenHandle gone = Lin(y, 1, 0);
  gone.Kill();
  s.Join(gone);
  EXPECT_TRUE(cap.Contains(LogLevel::Error, "Tweens: Join was given a tween that is not active"));
  s.Append(s);
  EXPECT_TRUE(cap.Contains(LogLevel::Error, "Tweens: Append cannot put a sequence inside itself"));
  // One frame is enough to start the sequence, and from then on its layout may not change.
  Frames(1);
  s.Append(Lin(y, 2, 1));
  EXPECT_TRUE(cap.Contains(LogLevel::Error,
                           "Tweens: Append on a sequence that has already started is ignored (its "
                           "layout is fixed)"));
  // The refused additions left no trace: the length is still that of the first tween.
  EXPECT_FLOAT_EQ(s.Duration(), 1.0f);
}

TEST_F(SequenceTest, OneLongFrame_VisitsEveryItemInOrder) {
  Tweens::Sequence()
      .Append(Lin(x, 1, 0.1f).OnComplete(Rec("a done")))
      .AppendCallback(Rec("cb"))
      .Append(Lin(y, 2, 0.1f).OnStart(Rec("b start")).OnComplete(Rec("b done")))
      .OnComplete(Rec("seq done"));
  // A third of a second is longer than the whole 0.2 s timeline, so starts, callbacks and
  // completions must all come out within one tick, in timeline order.
  rt.Frame(kTicksPerSecond / 3);
  EXPECT_EQ(events, (Events{"a done@1", "cb@1", "b start@1", "b done@1", "seq done@1"}));
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
}

TEST_F(SequenceTest, Complete_RunsEverythingLeftInOrder) {
  SequenceHandle s = Tweens::Sequence()
                         .Append(Lin(x, 1, 1).OnComplete(Rec("a done")))
                         .AppendCallback(Rec("cb"))
                         .Append(Lin(y, 2, 1).OnComplete(Rec("b done")))
                         .OnComplete(Rec("seq done"));
  Frames(10);
  // The remaining items run inside this call, which is why their events carry frame 10. The second
  // tween had not begun, but it still ends on its target.
  s.Complete();
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
  EXPECT_EQ(events, (Events{"a done@10", "cb@10", "b done@10", "seq done@10"}));
  EXPECT_FALSE(s.IsActive());
}

// Each leg takes 6 frames and a loop takes 18. The start of the first leg is kept from the first
// loop, so later loops begin at the origin and not at the last point, where the hand would
// otherwise be.
TEST_F(SequenceTest, RestartForeverLoop_ReturnsToTheFirstPointEachLoop) {
  GameObject* hand = GameObject::Create("hand");
  const Vector3 points[] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  SequenceHandle s = Tweens::Sequence();
  for (Vector3 p : points) s.Append(DOMove(hand->transform(), p, 0.1f).SetEase(Ease::Linear));
  s.SetLoops(-1, LoopType::Restart);
  Frames(6);
  EXPECT_EQ(hand->transform().position(), points[0]);
  Frames(6);
  EXPECT_EQ(hand->transform().position(), points[1]);
  Frames(5);
  Frames(1);
  EXPECT_EQ(hand->transform().position(), (Vector3{0, 0, 0}));  // back to the start
  Frames(3);
  EXPECT_NEAR(hand->transform().position().x, 0.5f, 1e-5f);
  // Three frames finish the first leg, and ten whole loops of 18 frames follow, so timing that
  // drifts from loop to loop would miss the point.
  Frames(3 + 18 * 10);
  EXPECT_EQ(hand->transform().position(), points[0]);
}

// The inner sequence takes up 0.25 s like any tween, so the next item runs from frame 15 to 30.
// Its last callback fires before its own completion.
TEST_F(SequenceTest, NestedSequence_PlaysInsideTheOuterOne) {
  SequenceHandle inner = Tweens::Sequence()
                             .Append(Lin(x, 1, 0.25f))
                             .AppendCallback(Rec("inner cb"))
                             .OnComplete(Rec("inner done"));
  Tweens::Sequence()
      .AppendCallback(Rec("outer start"))
      .Append(inner)
      .Append(Lin(y, 1, 0.25f).OnComplete(Rec("b done")))
      .OnComplete(Rec("outer done"));
  Frames(40);
  EXPECT_EQ(events, (Events{"outer start@1", "inner cb@15", "inner done@15", "b done@30",
                            "outer done@30"}));
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
}

TEST_F(SequenceTest, Restart_RewindsAndReplaysFromTheStart) {
  // Without SetAutoKill(false) the sequence would be gone after completion and Restart would have
  // nothing to rewind.
  SequenceHandle s =
      Tweens::Sequence().AppendCallback(Rec("begin")).Append(Lin(x, 10, 0.5f)).SetAutoKill(false);
  Frames(45);
  EXPECT_EQ(x, 10);
  EXPECT_TRUE(s.IsComplete());
  s.Restart();
  // Restart writes the start value at once, while the callback at time zero waits for the next
  // tick, frame 46.
  EXPECT_EQ(x, 0);
  Frames(30);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(events, (Events{"begin@1", "begin@46"}));
}

// Going back, the recorded starts are the goals: x runs from 20 to 10, then from 10 to 0. The
// callback at 0.5 s is crossed again 30 frames after the turn, on frame 90. At the start the
// sequence stops but stays active.
TEST_F(SequenceTest, PlayBackwards_RetracesItemsAndCrossedCallbacks) {
  SequenceHandle s = Tweens::Sequence()
                         .Append(Lin(x, 10, 0.5f))
                         .AppendCallback(Rec("mid"))
                         .Append(Lin(x, 20, 0.5f))
                         .SetAutoKill(false);
  Frames(60);
  ASSERT_EQ(x, 20);
  s.PlayBackwards();
  Frames(15);
  EXPECT_NEAR(x, 15, 1e-5f);
  Frames(15);
  EXPECT_EQ(x, 10);
  Frames(30);
  EXPECT_EQ(x, 0);
  EXPECT_FALSE(s.IsPlaying());
  EXPECT_TRUE(s.IsActive());
  EXPECT_EQ(events, (Events{"mid@30", "mid@90"}));
}

TEST_F(SequenceTest, SequenceDelay_WaitsBeforeTheTimeline) {
  Tweens::Sequence().AppendCallback(Rec("begin")).Append(Lin(x, 1, 0.5f)).SetDelay(0.5f);
  Frames(29);
  EXPECT_TRUE(events.empty());
  Frames(31);
  // The delay of 0.5 s moves the whole timeline, so the callback at time zero fires on frame 30
  // and the tween ends on frame 60.
  EXPECT_EQ(events, (Events{"begin@30"}));
  EXPECT_EQ(x, 1);
}

}  // namespace
}  // namespace engine
