// Conformance tests for the frame order (the phases of Runtime::Frame and where library
// events land, rule 9), one runtime owning all run state (rule 11) and reproducible runs
// (rule 17).

#include "engine/core/runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/scene/scene_manager.h"
#include "tests/support/test_runtime.h"

namespace {

using engine::FramePhase;
using engine::GameObject;
using engine::Ref;

struct RunLog {
  std::vector<std::string> lines;
};
std::vector<std::string>& RunLines() { return engine::Runtime::Current().Global<RunLog>().lines; }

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
  return "?";
}

// ---- the frame order ------------------------------------------------------------------

TEST(FrameOrder, PhasesRunInTheDocumentedOrderEveryFrame) {
  engine::Runtime rt(Options());
  std::vector<std::string> phases;
  int id = rt.AddFrameObserver([&](FramePhase p) { phases.push_back(PhaseName(p)); });
  rt.RunFrames(2);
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

TEST(Rule09_LibraryEventsAtDefinedPoints,
     HooksRunAtTheirPhaseAndThePhysicsStepFollowsEachFixedUpdate) {
  engine::Runtime rt(Options());
  auto hook = [](const char* what) { return [what] { RunLines().push_back(what); }; };
  rt.inputHook = hook("input");
  rt.asyncResultsHook = hook("worker results");
  rt.physicsStepHook = hook("physics step");
  rt.navigationHook = hook("navigation");
  rt.animationHook = hook("animation");
  rt.renderHook = hook("render");
  GameObject::Create("Body")->AddComponent<RunProbe>();
  rt.Frame();  // 50 ticks: no fixed step yet
  rt.Frame();  // 100 ticks: one fixed step
  EXPECT_EQ(RunLines(), (std::vector<std::string>{
                            "input", "worker results", "Start Body", "Update Body", "navigation",
                            "animation", "LateUpdate Body", "render", "input", "worker results",
                            "FixedUpdate Body", "physics step", "Update Body", "navigation",
                            "animation", "LateUpdate Body", "render"}));
}

TEST(Rule09_LibraryEventsAtDefinedPoints, EveryFixedStepOfAFrameRunsFixedUpdateThenThePhysicsStep) {
  engine::Runtime rt(Options());
  rt.physicsStepHook = [] { RunLines().push_back("physics step"); };
  GameObject::Create("Body")->AddComponent<RunProbe>();
  rt.Frame();
  RunLines().clear();
  engine::Time::SetTimeScale(3.0f);  // 150 game ticks: 50 -> 200, steps ending at 60, 120, 180
  rt.Frame();
  EXPECT_EQ(RunLines(), (std::vector<std::string>{
                            "FixedUpdate Body", "physics step", "FixedUpdate Body", "physics step",
                            "FixedUpdate Body", "physics step", "Update Body", "LateUpdate Body"}));
}

// ---- rule 11 --------------------------------------------------------------------------

struct Registry {
  std::vector<std::string> enemies;
};

TEST(Rule11_OneRuntimeOwnsRunState, EveryRuntimeStartsWithFreshGlobals) {
  {
    engine::Runtime first(Options());
    first.Global<Registry>().enemies.push_back("Guard");
    EXPECT_EQ(&first.Global<Registry>(), &engine::Runtime::Current().Global<Registry>());
  }
  engine::Runtime second(Options());
  EXPECT_TRUE(second.Global<Registry>().enemies.empty());
}

TEST(Rule11_OneRuntimeOwnsRunState, InnerRuntimeIsCurrentWhileItLivesThenTheOuterOneAgain) {
  engine::Runtime outer(Options());
  outer.Global<Registry>().enemies.push_back("outer");
  {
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

TEST(Rule11_OneRuntimeOwnsRunState, ShutdownQuitsThenDestroysEveryScene_KeptOneToo) {
  std::vector<std::string> seen;
  {
    engine::Runtime rt(Options());
    GameObject* kept = GameObject::Create("Kept");
    kept->AddComponent<RunProbe>();
    engine::DontDestroyOnLoad(kept);
    GameObject::Create("Local")->AddComponent<RunProbe>();
    rt.Frame();
    RunLines().clear();
    rt.Shutdown();
    seen = RunLines();
    EXPECT_TRUE(rt.scenes().LoadedScenes().empty());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"OnApplicationQuit Local", "OnApplicationQuit Kept",
                                            "OnDisable Local", "OnDestroy Local", "OnDisable Kept",
                                            "OnDestroy Kept"}));
}

// Outlives the runtimes of the test below.
std::vector<std::string>& QuitLog() {
  static std::vector<std::string> lines;
  return lines;
}

// Keeps itself in a runtime registry (the enemy list pattern) and leaves it in OnDestroy.
class Listed : public engine::Behaviour {
 public:
  void Awake() override { engine::Runtime::Current().Global<Registry>().enemies.push_back(name()); }
  void OnDestroy() override {
    auto& list = engine::Runtime::Current().Global<Registry>().enemies;
    std::erase(list, name());
    QuitLog().push_back(name() + " left, " + std::to_string(list.size()) + " listed");
  }
};

TEST(Rule11_OneRuntimeOwnsRunState, DestroyingTheRuntimeRunsOnDestroyWhileGlobalsStillExist) {
  QuitLog().clear();
  {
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

TEST(Rule11_OneRuntimeOwnsRunState, InstanceIdsAreNeverReusedWithinARun) {
  engine::Runtime rt(Options());
  std::vector<engine::InstanceId> ids;
  for (int round = 0; round < 3; ++round) {
    GameObject* go = GameObject::Create("Temp");
    ids.push_back(go->GetInstanceID());
    ids.push_back(go->transform().GetInstanceID());
    engine::Destroy(go);
    rt.Frame();
  }
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_GT(ids[i], ids[i - 1]);
}

// ---- rule 17 --------------------------------------------------------------------------

// Draws from the runtime's random source each frame and logs what it got.
class Dice : public engine::Behaviour {
 public:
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

TEST(Rule17_RunsRepeat, SameSeedGivesTheSameLogLineForLine) {
  auto a = RunDice(42);
  auto b = RunDice(42);
  ASSERT_GT(a.size(), 20u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, RunDice(43));
}

TEST(Rule17_RunsRepeat, LogTextsCarryNoAddresses) {
  for (const auto& line : RunDice(7)) EXPECT_EQ(line.find("0x"), std::string::npos) << line;
}

}  // namespace
