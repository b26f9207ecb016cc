// Conformance tests for the frame order (the phases of Runtime::Frame and where library
// events land, rule 9), one runtime owning all run state (rule 11) and reproducible runs
// (rule 17).

#include "engine/core/runtime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/anim/animation_world.h"
#include "engine/audio/audio_world.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/particles/particle_world.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "tests/support/test_runtime.h"

namespace {

using engine::FramePhase;
using engine::GameObject;
using engine::Ref;

// Held as a global of the runtime, not a static, so each runtime starts with an empty log.
// RunLines looks up the current runtime on each call, so one must be alive, and the reference it
// returns ends with that runtime.
struct RunLog {
  std::vector<std::string> lines;
};
std::vector<std::string>& RunLines() { return engine::Runtime::Current().Global<RunLog>().lines; }

// Logs each callback it overrides as the callback's name and the object's name, for example
// "Update Body", so one list shows the order across objects and subsystem steps. Awake is not
// logged, so the expected lists below do not contain it.
class RunProbe : public engine::Behaviour {
 public:
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationQuit() override { Note("OnApplicationQuit"); }

 private:
  void Note(const char* what) { RunLines().push_back(std::string(what) + " " + name()); }
};

engine::RuntimeOptions Options() {
  return testing_support::QuietOptions(testing_support::FixtureDir("engine"));
}

const char* PhaseName(FramePhase p) {
  switch (p) {
    case FramePhase::FrameStart:
      return "FrameStart";
    case FramePhase::Input:
      return "Input";
    case FramePhase::AsyncResults:
      return "AsyncResults";
    case FramePhase::StartPassBeforeFixed:
      return "StartPassBeforeFixed";
    case FramePhase::FixedSteps:
      return "FixedSteps";
    case FramePhase::StartPassBeforeUpdate:
      return "StartPassBeforeUpdate";
    case FramePhase::Update:
      return "Update";
    case FramePhase::TimersAndTweens:
      return "TimersAndTweens";
    case FramePhase::Navigation:
      return "Navigation";
    case FramePhase::Animation:
      return "Animation";
    case FramePhase::LateUpdate:
      return "LateUpdate";
    case FramePhase::Flush:
      return "Flush";
    case FramePhase::Render:
      return "Render";
    case FramePhase::FrameEnd:
      return "FrameEnd";
  }
  // Reached only by a value with no case above. As there is no default label, compilers can warn
  // when a phase is added without a name.
  return "?";
}

// ---- the frame order ------------------------------------------------------------------

TEST(FrameOrder, PhasesRunInTheDocumentedOrderEveryFrame) {
  engine::Runtime rt(Options());
  std::vector<std::string> phases;
  int id = rt.AddFrameObserver([&](FramePhase p) { phases.push_back(PhaseName(p)); });
  rt.RunFrames(2);
  // The third frame runs after the observer is gone and must add nothing, so exactly two frames
  // are expected.
  rt.RemoveFrameObserver(id);
  rt.Frame();
  const std::vector<std::string> one = {"FrameStart",   "Input",
                                        "AsyncResults", "StartPassBeforeFixed",
                                        "FixedSteps",   "StartPassBeforeUpdate",
                                        "Update",       "TimersAndTweens",
                                        "Navigation",   "Animation",
                                        "LateUpdate",   "Flush",
                                        "Render",       "FrameEnd"};
  std::vector<std::string> two = one;
  two.insert(two.end(), one.begin(), one.end());
  EXPECT_EQ(phases, two);
}

// ---- rule 9 ---------------------------------------------------------------------------

// Every subsystem step of the frame takes a probe that notes the step's name.
void TakeEverySubsystemStep(engine::Runtime& rt) {
  // Steps the runtime owns are passed over, because taking one aborts. The callback copies the
  // name, so it does not depend on the loop variable when it runs later.
  for (const engine::FrameStepInfo& s : engine::kFrameSteps)
    if (s.owner == engine::StepOwner::Subsystem)
      rt.TakeFrameStep(s.step, "probe", [name = s.name] { RunLines().push_back(name); });
}

// Frames are 50 ticks long and the first fixed step ends at tick 60, so frame 1 has no FixedUpdate
// and frame 2, reaching 100, has one. Start appears once, in frame 1, after the input steps and
// before Update. Subsystem steps and callbacks write to the same log, which lets one comparison
// check their order.
TEST(LibraryEventsAtDefinedPoints,
     SubsystemStepsRunAtTheirPlaceAndThePhysicsStepFollowsEachFixedUpdate) {
  engine::Runtime rt(Options());
  TakeEverySubsystemStep(rt);
  GameObject::Create("Body")->AddComponent<RunProbe>();
  rt.Frame();  // 50 ticks: no fixed step yet
  rt.Frame();  // 100 ticks: one fixed step
  // The second frame is the first with a fixed step: FixedUpdate, then the physics step.
  using Lines = std::vector<std::string>;
  const Lines input = {"platform events", "UI", "worker results"};
  const Lines rest = {"Update Body", "navigation",      "animation", "particles",
                      "audio sync",  "LateUpdate Body", "render"};
  Lines expected = input;
  expected.push_back("Start Body");
  expected.insert(expected.end(), rest.begin(), rest.end());
  expected.insert(expected.end(), input.begin(), input.end());
  expected.insert(expected.end(), {"FixedUpdate Body", "physics step"});
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(RunLines(), expected);
}

TEST(LibraryEventsAtDefinedPoints, EveryFixedStepOfAFrameRunsFixedUpdateThenThePhysicsStep) {
  engine::Runtime rt(Options());
  rt.TakeFrameStep(engine::FrameStep::PhysicsStep, "probe",
                   [] { RunLines().push_back("physics step"); });
  GameObject::Create("Body")->AddComponent<RunProbe>();
  rt.Frame();
  // Drops the lines of the first frame, which ends at tick 50, before the first fixed step is due.
  RunLines().clear();
  engine::Time::SetTimeScale(3.0f);  // 150 game ticks: 50 -> 200, steps ending at 60, 120, 180
  rt.Frame();
  EXPECT_EQ(RunLines(), (std::vector<std::string>{
                            "FixedUpdate Body", "physics step", "FixedUpdate Body", "physics step",
                            "FixedUpdate Body", "physics step", "Update Body", "LateUpdate Body"}));
}

// ---- the app names the temporary data folder ------------------------------------------

TEST(RuntimeDataDir, TheTemporaryFolderCarriesTheNameTheAppGaveAndGoesWithTheRuntime) {
  engine::RuntimeOptions options = Options();
  // With no data folder given, the runtime makes a temporary one. Its name starts with the given
  // name and a dash.
  options.dataDir.clear();
  options.tempDataDirName = "probe-run";
  std::string dir;
  {
    engine::Runtime rt(options);
    dir = rt.dataDir();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(std::filesystem::path(dir).filename().string().rfind("probe-run-", 0), 0u) << dir;
    EXPECT_TRUE(std::filesystem::is_directory(dir));
  }
  EXPECT_FALSE(std::filesystem::exists(dir));
}

// ---- one owner per frame step -----------------------------------------------------------

TEST(FrameSteps, EachStepNamesItsOwnerAndAReleasedStepDoesNothingUntilTakenAgain) {
  engine::Runtime rt(Options());
  EXPECT_EQ(rt.FrameStepOwner(engine::FrameStep::Update), "runtime");
  EXPECT_EQ(rt.FrameStepOwner(engine::FrameStep::Navigation), "");
  rt.TakeFrameStep(engine::FrameStep::Navigation, "first", [] { RunLines().push_back("first"); });
  EXPECT_EQ(rt.FrameStepOwner(engine::FrameStep::Navigation), "first");
  rt.Frame();
  rt.ReleaseFrameStep(engine::FrameStep::Navigation);
  EXPECT_EQ(rt.FrameStepOwner(engine::FrameStep::Navigation), "");
  // Runs with the step unowned and must log nothing; were the released callback kept, "first"
  // would appear twice.
  rt.Frame();
  rt.TakeFrameStep(engine::FrameStep::Navigation, "second", [] { RunLines().push_back("second"); });
  rt.Frame();
  EXPECT_EQ(RunLines(), (std::vector<std::string>{"first", "second"}));
}

TEST(FrameSteps, EachEngineSubsystemTakesItsStep) {
  engine::Runtime rt(Options());
  // Once accessed, each world or system is expected to own its frame step. Navigation stays
  // unowned here, as nothing in this test takes it.
  rt.Global<engine::AnimationWorld>();
  rt.Global<engine::ParticleWorld>();
  rt.Global<engine::AudioWorld>();
  engine::PhysicsWorld::Current();
  engine::UISystem::Get();
  using engine::FrameStep;
  const std::vector<std::pair<FrameStep, std::string>> owners = {
      {FrameStep::Animation, "AnimationWorld"},
      {FrameStep::Particles, "ParticleWorld"},
      {FrameStep::AudioSync, "AudioWorld"},
      {FrameStep::PhysicsStep, "PhysicsWorld"},
      {FrameStep::UI, "UISystem"},
      {FrameStep::Navigation, ""}};
  for (const auto& [step, owner] : owners)
    EXPECT_EQ(rt.FrameStepOwner(step), owner) << engine::FrameStepInfoOf(step).name;
  // Runs the real subsystems through one frame and an explicit shutdown; the destructor still
  // follows, so ending a runtime after Shutdown has to work as well.
  rt.Frame();
  rt.Shutdown();
}

using FrameStepsDeathTest = testing::Test;

// Each EXPECT_DEATH builds its runtime inside the statement, so it lives in the child process that
// aborts. The threadsafe style runs the test binary anew for that child instead of continuing a
// forked copy, which matters once threads may exist. The message must name the newcomer, the step
// and the present owner.
TEST_F(FrameStepsDeathTest, ASecondOwnerOrTakingARuntimeStepAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        engine::Runtime rt(Options());
        rt.TakeFrameStep(engine::FrameStep::Navigation, "NavA", [] {});
        rt.TakeFrameStep(engine::FrameStep::Navigation, "NavB", [] {});
      },
      "'NavB' cannot take the frame step 'navigation': owned by 'NavA'");
  EXPECT_DEATH(
      {
        engine::Runtime rt(Options());
        rt.TakeFrameStep(engine::FrameStep::Update, "Mine", [] {});
      },
      "'Mine' cannot take the frame step 'Update': owned by 'runtime'");
}

// ---- rule 11 --------------------------------------------------------------------------

struct Registry {
  std::vector<std::string> enemies;
};

TEST(OneRuntimeOwnsRunState, EveryRuntimeStartsWithFreshGlobals) {
  {
    engine::Runtime first(Options());
    first.Global<Registry>().enemies.push_back("Guard");
    EXPECT_EQ(&first.Global<Registry>(), &engine::Runtime::Current().Global<Registry>());
  }
  engine::Runtime second(Options());
  EXPECT_TRUE(second.Global<Registry>().enemies.empty());
}

TEST(OneRuntimeOwnsRunState, InnerRuntimeIsCurrentWhileItLivesThenTheOuterOneAgain) {
  engine::Runtime outer(Options());
  outer.Global<Registry>().enemies.push_back("outer");
  {
    // Runtimes nest: the newest is current until it ends, then the one before it. The inner
    // runtime has its own objects and globals, so InInner cannot be found from outer, and outer's
    // registry comes back unchanged.
    engine::Runtime inner(Options());
    EXPECT_EQ(&engine::Runtime::Current(), &inner);
    EXPECT_TRUE(inner.Global<Registry>().enemies.empty());
    GameObject::Create("InInner");
    EXPECT_EQ(GameObject::Find("InInner")->name(), "InInner");
  }
  EXPECT_EQ(&engine::Runtime::Current(), &outer);
  EXPECT_EQ(GameObject::Find("InInner"), nullptr);
  EXPECT_EQ(outer.Global<Registry>().enemies, (std::vector<std::string>{"outer"}));
}

TEST(OneRuntimeOwnsRunState, ShutdownQuitsThenDestroysEveryScene_KeptOneToo) {
  std::vector<std::string> seen;
  {
    engine::Runtime rt(Options());
    GameObject* kept = GameObject::Create("Kept");
    kept->AddComponent<RunProbe>();
    // Kept is created first but marked to outlive scene loads, and the expected order has it torn
    // down after Local. Both objects get OnApplicationQuit before either one is disabled.
    engine::DontDestroyOnLoad(kept);
    GameObject::Create("Local")->AddComponent<RunProbe>();
    rt.Frame();
    RunLines().clear();
    rt.Shutdown();
    // A copy, since the log is a global of rt and is gone by the time of the comparison.
    seen = RunLines();
    EXPECT_TRUE(rt.scenes().LoadedScenes().empty());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"OnApplicationQuit Local", "OnApplicationQuit Kept",
                                            "OnDisable Local", "OnDestroy Local", "OnDisable Kept",
                                            "OnDestroy Kept"}));
}

// Outlives the runtimes of the test below.
std::vector<std::string>& QuitLog() {
  // Lives until the process ends, so a test that uses it has to clear it first, or lines from an
  // earlier run would remain.
  static std::vector<std::string> lines;
  return lines;
}

// Keeps itself in a runtime registry (the enemy list pattern) and leaves it in OnDestroy.
class Listed : public engine::Behaviour {
 public:
  void Awake() override { engine::Runtime::Current().Global<Registry>().enemies.push_back(name()); }
  void OnDestroy() override {
    // Reads the registry during teardown, so globals must outlive the objects. With Guard and Boss
    // listed, Guard leaves 1 and Boss then leaves 0. std::erase removes every equal name, so names
    // must differ for these counts to hold.
    auto& list = engine::Runtime::Current().Global<Registry>().enemies;
    std::erase(list, name());
    QuitLog().push_back(name() + " left, " + std::to_string(list.size()) + " listed");
  }
};

TEST(OneRuntimeOwnsRunState, DestroyingTheRuntimeRunsOnDestroyWhileGlobalsStillExist) {
  QuitLog().clear();
  {
    // Shutdown is not called here: ending the block has to run OnDestroy by itself.
    engine::Runtime rt(Options());
    GameObject::Create("Guard")->AddComponent<Listed>();
    GameObject* boss = GameObject::Create("Boss");
    boss->AddComponent<Listed>();
    engine::DontDestroyOnLoad(boss);
    rt.Frame();
    EXPECT_EQ(rt.Global<Registry>().enemies.size(), 2u);
  }
  EXPECT_EQ(QuitLog(), (std::vector<std::string>{"Guard left, 1 listed", "Boss left, 0 listed"}));
}

TEST(OneRuntimeOwnsRunState, InstanceIdsAreNeverReusedWithinARun) {
  engine::Runtime rt(Options());
  std::vector<engine::InstanceId> ids;
  for (int round = 0; round < 3; ++round) {
    GameObject* go = GameObject::Create("Temp");
    ids.push_back(go->GetInstanceID());
    ids.push_back(go->transform().GetInstanceID());
    engine::Destroy(go);
    // Lets the destroy go through before the next object is made, giving a reused id its chance to
    // appear. The six ids must rise from object to transform and from round to round.
    rt.Frame();
  }
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_GT(ids[i], ids[i - 1]);
}

// ---- rule 17 --------------------------------------------------------------------------

// Draws from the runtime's random source each frame and logs what it got.
class Dice : public engine::Behaviour {
 public:
  // Each roll has a 0.3 chance of adding another roller, so the number of draws depends on earlier
  // draws and one differing value can change the rest of the log. Logging the instance id and
  // ToString makes object identity part of the comparison.
  void Update() override {
    auto& r = engine::Runtime::Current().random();
    engine::Log::Info("roll " + std::to_string(r.Range(0, 1000)) + " " + std::to_string(r.Value()) +
                      " id " + std::to_string(GetInstanceID()) + " " + ToString());
    if (r.Chance(0.3f)) GameObject::Create("Spark")->AddComponent<Dice>();
  }
};

std::vector<std::string> RunDice(uint64_t seed) {
  auto o = Options();
  o.seed = seed;
  engine::Runtime rt(o);
  engine::LogCapture cap;
  GameObject::Create("Die")->AddComponent<Dice>();
  rt.RunFrames(20);
  std::vector<std::string> out;
  for (auto& e : cap.Entries()) out.push_back(e.text);
  return out;
}

TEST(RunsRepeat, SameSeedGivesTheSameLogLineForLine) {
  auto a = RunDice(42);
  auto b = RunDice(42);
  // Die alone rolls once in each of the 20 frames, so passing 20 lines is expected once a Spark
  // joins in.
  ASSERT_GT(a.size(), 20u);
  EXPECT_EQ(a, b);
  // Another seed must give another log, or the equality above could come from a seed that is
  // ignored.
  EXPECT_NE(a, RunDice(43));
}

TEST(RunsRepeat, LogTextsCarryNoAddresses) {
  // Pointers are commonly printed with a 0x prefix and can change from run to run, which would
  // break the line-for-line comparison.
  for (const auto& line : RunDice(7)) EXPECT_EQ(line.find("0x"), std::string::npos) << line;
}

}  // namespace
