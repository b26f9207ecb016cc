/*
 * Runs coroutines on behaviours in a headless runtime, stepping it frame by frame to check when
 * waits resume and what ends a routine. StartCoroutine runs a body up to its first wait on the
 * spot, at frame 0 if no frame has run yet; later steps happen inside the frames the test asks
 * for. Routines leave their trace in vectors, strings and counters that the test compares with
 * exact frame numbers. A ScopeFlag local shows separately that a stopped routine's frame was
 * destroyed, not merely left suspended.
 */
#include "engine/timing/routines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/timing/routine.h"
#include "tests/support/test_runtime.h"

namespace engine {
namespace {

// Sets a flag when it goes out of scope: shows that a stopped routine's frame was
// destroyed (its locals' destructors ran).
struct ScopeFlag {
  bool* flag;
  explicit ScopeFlag(bool* f) : flag(f) {}
  ScopeFlag(const ScopeFlag&) = delete;
  ~ScopeFlag() { *flag = true; }
};

// A request in the shape of AsyncOperation.
struct FakeRequest {
  bool done = false;
  bool isDone() const { return done; }
};

class Runner : public Behaviour {
 public:
  std::vector<int64_t> frames;  // frame of each step
  int steps = 0;

  // Records a step every frame, forever. Touches `this`, so resuming after the runner is
  // freed would be a use-after-free.
  Routine Forever(bool* frameDestroyed) {
    // A local of the coroutine, so it lives in the coroutine frame. The loop below has no exit,
    // which means the flag can be set only by destroying the suspended frame.
    ScopeFlag flag(frameDestroyed);
    while (true) {
      ++steps;
      frames.push_back(Time::frameCount());
      co_await NextFrame{};
    }
  }
  // Takes a factory rather than a Routine, so the wait is created inside the running body. The
  // by-value parameter is kept in this coroutine's frame for as long as the inner wait is
  // suspended. One entry in frames means still waiting or ended early; two mean the wait
  // completed.
  Routine StepThenWait(std::function<Routine()> wait) {
    frames.push_back(Time::frameCount());
    co_await wait();
    frames.push_back(Time::frameCount());
  }
};

// Starts a routine from inside Update on a chosen frame.
class StartsInUpdate : public Behaviour {
 public:
  int64_t startFrame = 0;
  std::vector<int64_t> frames;
  void Update() override {
    // The equality test starts the routine on one frame only; a >= here would start another on
    // each later Update.
    if (Time::frameCount() == startFrame) StartCoroutine(Body());
  }
  Routine Body() {
    frames.push_back(Time::frameCount());
    co_await NextFrame{};
    frames.push_back(Time::frameCount());
    co_await WaitForSeconds{0};
    frames.push_back(Time::frameCount());
  }
};

class RoutinesTest : public ::testing::Test {
 protected:
  // Overwrites go on each call, so after making two runners it points at the second one's object.
  // Tests that use go make a single runner.
  Runner* MakeRunner(const std::string& name = "runner") {
    go = GameObject::Create(name);
    return go->AddComponent<Runner>();
  }

  // Before the runtime: routines still running at the end of a test are destroyed with
  // the runtime, and their ScopeFlags write here.
  bool gone[3] = {};
  Runtime rt{testing_support::QuietOptions()};
  GameObject* go = nullptr;
};

TEST_F(RoutinesTest, Start_RunsSynchronouslyUpToTheFirstWait) {
  Runner* r = MakeRunner();
  RoutineHandle h = r->StartCoroutine(r->Forever(&gone[0]));
  // No frame has run yet: the one step comes from StartCoroutine itself, which is also why the
  // list below begins with frame 0.
  EXPECT_EQ(r->steps, 1);
  EXPECT_TRUE(h.IsRunning());
  EXPECT_EQ(h.owner(), r);
  rt.RunFrames(3);
  EXPECT_EQ(r->frames, (std::vector<int64_t>{0, 1, 2, 3}));
}

TEST_F(RoutinesTest, StartedInUpdate_ResumesInLaterTicks) {
  auto* s = GameObject::Create("s")->AddComponent<StartsInUpdate>();
  s->startFrame = 3;
  rt.RunFrames(6);
  // Frame 3: up to NextFrame inside Update. Frame 4: NextFrame done; a zero wait begun in
  // the tick is looked at from the next tick, so frame 5.
  EXPECT_EQ(s->frames, (std::vector<int64_t>{3, 4, 5}));
}

struct WaitCase {
  const char* name;
  std::function<Routine()> wait;
  float timeScale;
  int64_t resumeFrame;  // -1: still waiting after the frames run
};

Routine AwaitNextFrame() { co_await NextFrame{}; }
Routine AwaitGameSeconds(float s) { co_await WaitForSeconds{s}; }
// The seconds are passed by value and so are copied into the coroutine frame, which makes these
// helpers independent of the lambda that called them.
Routine AwaitRealSeconds(float s) { co_await WaitForSecondsRealtime{s}; }

class RoutineWaitTest : public RoutinesTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWaitTest, ResumesOnTheExpectedFrame) {
  const WaitCase& c = GetParam();
  Time::SetTimeScale(c.timeScale);
  Runner* r = MakeRunner();
  RoutineHandle h = r->StartCoroutine(r->StepThenWait(c.wait));
  // Must exceed the largest expected frame, 120, or a slow case would look like one that never
  // resumes.
  rt.RunFrames(200);
  if (c.resumeFrame < 0) {
    EXPECT_EQ(r->frames.size(), 1u);
    EXPECT_TRUE(h.IsRunning());
  } else {
    // ASSERT rather than EXPECT, because the next check reads frames[1], which does not exist if
    // the wait never ended.
    ASSERT_EQ(r->frames.size(), 2u);
    EXPECT_EQ(r->frames[1], c.resumeFrame);
    EXPECT_FALSE(h.IsRunning());
  }
}

// A frame is 1/60 s of real time, so one second takes 60 frames. At half speed a frame adds 1/120
// s of game time and the same wait takes 120; at scale 0 game time stands still and the wait never
// ends. Realtime waits stay at 60 whatever the scale, and NextFrame ignores the clock altogether.
INSTANTIATE_TEST_SUITE_P(
    Waits, RoutineWaitTest,
    ::testing::Values(WaitCase{"NextFrame", [] { return AwaitNextFrame(); }, 1.0f, 1},
                      WaitCase{"NextFramePaused", [] { return AwaitNextFrame(); }, 0.0f, 1},
                      WaitCase{"GameZero", [] { return AwaitGameSeconds(0); }, 1.0f, 1},
                      WaitCase{"GameOne", [] { return AwaitGameSeconds(1); }, 1.0f, 60},
                      WaitCase{"GameOneHalfSpeed", [] { return AwaitGameSeconds(1); }, 0.5f, 120},
                      WaitCase{"GameOnePaused", [] { return AwaitGameSeconds(1); }, 0.0f, -1},
                      WaitCase{"RealOnePaused", [] { return AwaitRealSeconds(1); }, 0.0f, 60},
                      WaitCase{"RealOneDoubleSpeed", [] { return AwaitRealSeconds(1); }, 2.0f, 60}),
    [](const ::testing::TestParamInfo<WaitCase>& p) { return std::string(p.param.name); });

TEST_F(RoutinesTest, WaitUntil_ResumesInTheFirstTickTheConditionHolds) {
  Runner* r = MakeRunner();
  bool open = false;
  // The lambda lives in StepThenWait's std::function parameter, so its capture stays valid.
  r->StartCoroutine(
      r->StepThenWait([&open]() -> Routine { co_await WaitUntil{[&open] { return open; }}; }));
  rt.RunFrames(5);
  EXPECT_EQ(r->frames.size(), 1u);
  // Changed between frames 5 and 6, so the check made in frame 6 is the first that can see it.
  open = true;
  rt.Frame();
  EXPECT_EQ(r->frames, (std::vector<int64_t>{0, 6}));
}

// The pointer is a parameter and is copied into this coroutine's frame. The lambda in the test
// below is an ordinary function that returns this routine, so none of its captures are needed
// across the wait.
Routine AwaitWhile(bool* busy) {
  co_await WaitWhile{[busy] { return *busy; }};
}

TEST_F(RoutinesTest, WaitWhile_ResumesOnceTheConditionStopsHolding) {
  Runner* r = MakeRunner();
  bool busy = true;
  r->StartCoroutine(r->StepThenWait([&busy] { return AwaitWhile(&busy); }));
  rt.RunFrames(4);
  busy = false;
  // The condition clears after frame 4 and the routine resumes in frame 5. The second frame shows
  // that nothing more is recorded.
  rt.RunFrames(2);
  EXPECT_EQ(r->frames, (std::vector<int64_t>{0, 5}));
}

// Holds the request by value, so the coroutine frame shares ownership of it for the whole wait.
// This one awaits the pointer itself and the next one goes through WaitFor; the test expects the
// same timing from both.
Routine AwaitRequestDirectly(std::shared_ptr<FakeRequest> req, std::vector<int64_t>* out) {
  co_await req;
  out->push_back(Time::frameCount());
}
Routine AwaitRequestWithWaitFor(std::shared_ptr<FakeRequest> req, std::vector<int64_t>* out) {
  co_await WaitFor(req);
  out->push_back(Time::frameCount());
}

TEST_F(RoutinesTest, Request_ResumesInTheTickAfterItIsDone) {
  Runner* r = MakeRunner();
  auto req = std::make_shared<FakeRequest>();
  std::vector<int64_t> direct;
  std::vector<int64_t> waitFor;
  r->StartCoroutine(AwaitRequestDirectly(req, &direct));
  r->StartCoroutine(AwaitRequestWithWaitFor(req, &waitFor));
  rt.RunFrames(7);
  EXPECT_TRUE(direct.empty());
  // Set after frame 7, so frame 8 is the first to find it done. The extra frame run afterwards
  // would expose a second resume.
  req->done = true;
  rt.RunFrames(2);
  EXPECT_EQ(direct, (std::vector<int64_t>{8}));
  EXPECT_EQ(waitFor, (std::vector<int64_t>{8}));
}

Routine Child(std::string* log, bool fail) {
  *log += "c1";
  co_await NextFrame{};
  *log += "c2";
  if (fail) throw std::runtime_error("child failed");
}
Routine Parent(std::string* log, bool childFails) {
  *log += "p1";
  try {
    // An exception that leaves the child surfaces at this co_await, a frame after the child was
    // started, and can be caught like one from a plain call. Without an exception the catch is
    // skipped and p2 follows directly.
    co_await Child(log, childFails);
  } catch (const std::runtime_error& e) {
    *log += std::string("[") + e.what() + "]";
  }
  *log += "p2";
  co_await NextFrame{};
  *log += "p3";
}

TEST_F(RoutinesTest, NestedRoutine_RunsInlineAndHandsBackToTheParent) {
  Runner* r = MakeRunner();
  std::string log;
  r->StartCoroutine(Parent(&log, false));
  // The child's first part runs inside the parent's start, before StartCoroutine returns.
  EXPECT_EQ(log, "p1c1");
  rt.Frame();
  // The child ends and the parent goes on within the same tick; handing back costs no extra frame.
  // The parent then stops at its own NextFrame, so p3 belongs to frame 2.
  EXPECT_EQ(log, "p1c1c2p2");
  rt.Frame();
  EXPECT_EQ(log, "p1c1c2p2p3");
}

TEST_F(RoutinesTest, NestedRoutine_ThrowingChild_CanBeCaughtByTheParent) {
  LogCapture cap;
  Runner* r = MakeRunner();
  std::string log;
  r->StartCoroutine(Parent(&log, true));
  rt.RunFrames(2);
  EXPECT_EQ(log, "p1c1c2[child failed]p2p3");
  // The parent handled the exception, so it must not also be reported as an error of the routine.
  EXPECT_EQ(cap.Count(LogLevel::Error), 0u);
}

Routine WaitOn(RoutineHandle other, std::vector<int64_t>* out) {
  co_await other;
  out->push_back(Time::frameCount());
}
// Ends during the tick of frame n when started at frame 0: with n = 3 it resumes in frames 1, 2
// and 3, and the third resume leaves the loop. With n = 0 it ends without waiting.
Routine Frames(int n) {
  for (int i = 0; i < n; ++i) co_await NextFrame{};
}

TEST_F(RoutinesTest, AwaitingAHandle_ResumesAfterThatRoutineEnds) {
  Runner* r = MakeRunner();
  std::vector<int64_t> out;
  RoutineHandle three = r->StartCoroutine(Frames(3));
  r->StartCoroutine(WaitOn(three, &out));
  rt.RunFrames(5);
  // The awaited routine was started first, so it ends earlier in frame 3's tick than the
  // waiter is looked at.
  EXPECT_EQ(out, (std::vector<int64_t>{3}));
  EXPECT_FALSE(three.IsRunning());
}

TEST_F(RoutinesTest, StopCoroutine_DestroysTheFrameAndItNeverResumes) {
  Runner* r = MakeRunner();
  RoutineHandle h = r->StartCoroutine(r->Forever(&gone[0]));
  rt.RunFrames(2);
  r->StopCoroutine(h);
  // Checked before another frame runs: stopping a suspended routine destroys its frame at once.
  EXPECT_TRUE(gone[0]);
  EXPECT_FALSE(h.IsRunning());
  rt.RunFrames(3);
  // One step at the start and one in each of the two frames before the stop; the three frames
  // after it add none.
  EXPECT_EQ(r->steps, 3);
}

TEST_F(RoutinesTest, StopAllCoroutines_StopsOnlyThatBehavioursRoutines) {
  Runner* a = MakeRunner("a");
  Runner* b = MakeRunner("b");
  a->StartCoroutine(a->Forever(&gone[0]));
  a->StartCoroutine(a->Forever(&gone[1]));
  b->StartCoroutine(b->Forever(&gone[2]));
  EXPECT_EQ(rt.routines().CountFor(*a), 2u);
  a->StopAllCoroutines();
  EXPECT_TRUE(gone[0]);
  EXPECT_TRUE(gone[1]);
  EXPECT_FALSE(gone[2]);
  rt.RunFrames(2);
  // The start plus two frames. Stopping a's routines left this one's schedule untouched, and it is
  // the one routine still counted below.
  EXPECT_EQ(b->steps, 3);
  EXPECT_EQ(rt.routines().Count(), 1u);
}

TEST_F(RoutinesTest, StopCoroutine_WithAnotherBehavioursHandle_DoesNothing) {
  Runner* a = MakeRunner("a");
  Runner* b = MakeRunner("b");
  RoutineHandle h = a->StartCoroutine(a->Forever(&gone[0]));
  // The handle belongs to a's routine, and a behaviour can stop only its own, so this call has no
  // effect.
  b->StopCoroutine(h);
  EXPECT_TRUE(h.IsRunning());
  EXPECT_FALSE(gone[0]);
}

class SelfStopper : public Behaviour {
 public:
  // Assigned from the result of StartCoroutine, after the first part of Body has already run. Body
  // may therefore use it only after its first wait.
  RoutineHandle handle;
  std::string log;
  Routine Body() {
    log += "a";
    co_await NextFrame{};
    log += "b";
    StopCoroutine(handle);
    log += "c";  // runs: the routine ends at its next wait
    co_await NextFrame{};
    log += "d";
  }
};

TEST_F(RoutinesTest, RoutineStoppingItself_EndsAtItsNextWait) {
  auto* s = GameObject::Create("s")->AddComponent<SelfStopper>();
  s->handle = s->StartCoroutine(s->Body());
  // Reaches b in frame 1; a routine that survived its own stop would add d in frame 2, so three
  // frames are enough to show it.
  rt.RunFrames(3);
  EXPECT_EQ(s->log, "abc");
  EXPECT_FALSE(s->handle.IsRunning());
}

TEST_F(RoutinesTest, ObjectDeactivated_StopsItsRoutinesForGood) {
  Runner* r = MakeRunner();
  r->StartCoroutine(r->Forever(&gone[0]));
  rt.RunFrames(2);
  go->SetActive(false);
  rt.Frame();
  EXPECT_TRUE(gone[0]);
  // Reactivating must not bring the routine back: the count stays at the start plus the two frames
  // before deactivation.
  go->SetActive(true);
  rt.RunFrames(3);
  EXPECT_EQ(r->steps, 3);
}

TEST_F(RoutinesTest, ParentDeactivated_StopsTheChildObjectsRoutines) {
  GameObject* parent = GameObject::Create("parent");
  GameObject* child = GameObject::Create("child", &parent->transform());
  auto* r = child->AddComponent<Runner>();
  r->StartCoroutine(r->Forever(&gone[0]));
  // The child's own SetActive is never called; it becomes inactive only through its parent, and
  // that has to stop its routines too. The single step counted below is the one made at the start.
  parent->SetActive(false);
  rt.Frame();
  EXPECT_TRUE(gone[0]);
  EXPECT_EQ(r->steps, 1);
}

TEST_F(RoutinesTest, ObjectDestroyed_StopsItsRoutinesWithoutTouchingTheOwner) {
  Runner* r = MakeRunner();
  RoutineHandle h = r->StartCoroutine(r->Forever(&gone[0]));
  rt.Frame();
  Destroy(go);
  rt.Frame();  // the flush frees the runner
  // Forever writes to its runner, which is freed by now, so a resume in these frames would touch
  // freed memory.
  rt.RunFrames(2);
  EXPECT_TRUE(gone[0]);
  EXPECT_FALSE(h.IsRunning());
  // The handle outlives its owner and must report null, not the old address.
  EXPECT_EQ(h.owner(), nullptr);
  EXPECT_EQ(rt.routines().Count(), 0u);
}

TEST_F(RoutinesTest, ComponentDisabledOnly_KeepsRunning) {
  Runner* r = MakeRunner();
  r->StartCoroutine(r->Forever(&gone[0]));
  // Disabling the component leaves its object active, and routines depend on the object. Steps go
  // on to 4: the start plus three frames.
  r->SetEnabled(false);
  rt.RunFrames(3);
  EXPECT_FALSE(gone[0]);
  EXPECT_EQ(r->steps, 4);
}

TEST_F(RoutinesTest, StartOnInactiveObject_IsRefusedWithAnError) {
  LogCapture cap;
  Runner* r = MakeRunner("sleeper");
  go->SetActive(false);
  RoutineHandle h = r->StartCoroutine(r->Forever(&gone[0]));
  EXPECT_FALSE(h.IsRunning());
  // A refused start does not run even the part before the first wait.
  EXPECT_EQ(r->steps, 0);
  EXPECT_TRUE(
      cap.Contains(LogLevel::Error,
                   "Coroutine couldn't be started because the game object 'sleeper' is inactive!"));
}

// Waits first so that the throw happens during a tick, not inside the StartCoroutine call.
Routine Boom() {
  co_await NextFrame{};
  throw std::runtime_error("boom");
}

TEST_F(RoutinesTest, ThrowingRoutine_IsLoggedAndEndsWhileOthersContinue) {
  LogCapture cap;
  Runner* r = MakeRunner();
  RoutineHandle bad = r->StartCoroutine(Boom());
  // Started after the throwing routine, so it is resumed later in the same tick. Its four steps
  // show that the tick carried on past the exception.
  r->StartCoroutine(r->Forever(&gone[0]));
  rt.RunFrames(3);
  EXPECT_TRUE(cap.Contains(LogLevel::Error, "std::runtime_error: boom"));
  EXPECT_EQ(cap.Count(LogLevel::Error), 1u);
  EXPECT_FALSE(bad.IsRunning());
  EXPECT_EQ(r->steps, 4);
}

TEST_F(RoutinesTest, ThrowingCondition_IsLoggedAndEndsTheRoutine) {
  LogCapture cap;
  Runner* r = MakeRunner();
  // Here the exception comes from the condition, not from a routine's body. Nothing catches it, so
  // it ends StepThenWait as well, and the second frame entry is never written.
  RoutineHandle h = r->StartCoroutine(r->StepThenWait([]() -> Routine {
    co_await WaitUntil{[]() -> bool { throw std::logic_error("bad condition"); }};
  }));
  rt.Frame();
  EXPECT_TRUE(cap.Contains(LogLevel::Error, "std::logic_error: bad condition"));
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(r->frames.size(), 1u);
}

Routine ZeroWaits(int* n) {
  while (true) {
    ++*n;
    // A zero wait must still suspend. If it completed at once, this loop would never give control
    // back to the frame.
    co_await WaitForSeconds{0};
  }
}

TEST_F(RoutinesTest, ZeroWaitInALoop_ResumesOncePerTick) {
  Runner* r = MakeRunner();
  int n = 0;
  r->StartCoroutine(ZeroWaits(&n));
  rt.RunFrames(4);
  EXPECT_EQ(n, 5);  // once at start, once per frame
}

// Takes the tag by value because callers pass a temporary string, which is gone by the first
// resume. Waiting before the append keeps the start itself out of the log.
Routine Recorder(std::string tag, std::string* log) {
  while (true) {
    co_await NextFrame{};
    *log += tag;
  }
}

TEST_F(RoutinesTest, Tick_ResumesInStartOrder) {
  Runner* a = MakeRunner("a");
  Runner* b = MakeRunner("b");
  std::string log;
  // Owners are interleaved on purpose: grouping by behaviour or by object creation would give
  // another order than 1, 2, 3.
  b->StartCoroutine(Recorder("1", &log));
  a->StartCoroutine(Recorder("2", &log));
  b->StartCoroutine(Recorder("3", &log));
  rt.RunFrames(2);
  EXPECT_EQ(log, "123123");
}

TEST_F(RoutinesTest, MakeRoutine_KeepsTheLambdasCapturesAliveAcrossWaits) {
  Runner* r = MakeRunner();
  auto shared = std::make_shared<std::vector<int64_t>>();
  // A lambda coroutine reads its captures from the closure object, not from its own frame, and
  // this closure is a temporary. MakeRoutine has to keep it alive, or shared and label would
  // dangle after the first wait. The label has 4 characters, so frames 1, 2 and 3 record 4, 8 and
  // 12.
  r->StartCoroutine(MakeRoutine([shared, label = std::string("step")]() -> Routine {
    for (int i = 0; i < 3; ++i) {
      co_await NextFrame{};
      shared->push_back(Time::frameCount() * static_cast<int64_t>(label.size()));
    }
  }));
  rt.RunFrames(4);
  EXPECT_EQ(*shared, (std::vector<int64_t>{4, 8, 12}));
}

TEST(RoutinesShutdownTest, RuntimeDestroyed_DestroysSuspendedFramesAfterTheScenes) {
  // Declared outside the block because the routine writes to it while the runtime is being torn
  // down. Nothing stops the routine explicitly, so that teardown is what must destroy its frame.
  bool destroyed = false;
  {
    Runtime rt{testing_support::QuietOptions()};
    auto* r = GameObject::Create("runner")->AddComponent<Runner>();
    r->StartCoroutine(r->Forever(&destroyed));
    rt.Frame();
  }
  EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace engine
