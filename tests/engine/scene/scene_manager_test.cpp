// Conformance tests for scenes: loads take effect at the flush (rule 5), asynchronous
// loads land on fixed frames (rule 16), the swap order (rule 19), find-by-type (rule 20)
// and objects kept across loads (rule 21).

#include "engine/scene/scene_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/content/type_registry.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "tests/support/test_runtime.h"

namespace {

using engine::GameObject;
using engine::LoadSceneMode;
using engine::Ref;
using Lines_t = std::vector<std::string>;

// Kept as a runtime global rather than a static, so lines belong to the runtime that is current
// when they are written. A test that makes its own runtime reads that runtime's log.
struct SceneLog {
  std::vector<std::string> lines;
};
// Returns a reference to the live log: tests clear it in place to drop the setup noise, and a
// reference taken earlier sees lines added later.
std::vector<std::string>& Lines() { return engine::Runtime::Current().Global<SceneLog>().lines; }

// The message router of the game: reset when a scene is unloaded.
struct Router {
  // Carries no data. Tests look only at how many subscriptions it holds.
  engine::Event<> topic;
};

// Writes one line per lifecycle callback in the form "Awake A1". Tests compare these strings
// exactly, so changing the format or adding a callback changes the expected lists.
class SceneProbe : public engine::Behaviour {
 public:
  void Awake() override {
    Note("Awake");
    // The handler is empty because only the subscription count matters: one per probe that woke.
    // Passing *this ties the subscription to the probe.
    engine::Runtime::Current().Global<Router>().topic.Subscribe(*this, [] {});
  }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  void Note(const char* what) { Lines().push_back(std::string(what) + " " + name()); }
};
ENGINE_REGISTER_COMPONENT(SceneProbe) {}

// Has no behaviour and logs nothing, so find-by-type tests can count it without touching the
// callback log.
class SceneMarker : public engine::Behaviour {};
ENGINE_REGISTER_COMPONENT(SceneMarker) {}

// Holds one reference to an object and one to a component, so scene loading is tested on both
// kinds.
class SceneLink : public engine::Behaviour {
 public:
  Ref<GameObject> target;
  Ref<SceneLink> link;
};
ENGINE_REGISTER_COMPONENT(SceneLink) {
  // These strings are the keys under which scene content sets the two fields; renaming one breaks
  // the content that uses it.
  t.Field("target", &SceneLink::target);
  t.Field("link", &SceneLink::link);
}

// Spawns an object from OnDestroy, as a death effect would.
class SceneDeathSpawner : public engine::Behaviour {
 public:
  // The ghost carries a probe, so its own Awake, OnDestroy or an unwanted Start shows up in the
  // log under the name Ghost.
  void OnDestroy() override { GameObject::Create("Ghost")->AddComponent<SceneProbe>(); }
};
ENGINE_REGISTER_COMPONENT(SceneDeathSpawner) {}

// Requests a scene load from its Update and reports the active scene in LateUpdate.
class Switcher : public engine::Behaviour {
 public:
  // Takes a constructor argument and is not registered, so tests add it from code with
  // AddComponent<Switcher>("SwapB").
  explicit Switcher(std::string to) : to_(std::move(to)) {}
  void Update() override {
    // Makes the request a one-time event: later updates add neither a second load nor a second
    // "asked for" line.
    if (asked_) return;
    asked_ = true;
    engine::Runtime::Current().scenes().LoadScene(to_);
    Lines().push_back("asked for " + to_);
  }
  void LateUpdate() override {
    // Dereferences the active scene without a check, so a scene must be loaded before a frame runs
    // with this component.
    Lines().push_back("late in " + engine::Runtime::Current().scenes().GetActiveScene()->name());
  }

 private:
  std::string to_;
  bool asked_ = false;
};

// Asks for the next scene from Awake, as a splash screen's loader does.
class SceneAwakeLoader : public engine::Behaviour {
 public:
  std::string next;
  // The request arrives while the scene that holds this object is still being built, which is the
  // case the loader test needs.
  void Awake() override { engine::Runtime::Current().scenes().LoadScene(next); }
};
// The next scene's name comes from scene content through this field, and it must be set before
// Awake reads it.
ENGINE_REGISTER_COMPONENT(SceneAwakeLoader) { t.Field("next", &SceneAwakeLoader::next); }

class SceneTest : public ::testing::Test {
 protected:
  // Must stay declared before the scenes reference: members are initialised in declaration order,
  // and scenes binds to a part of this runtime.
  engine::Runtime rt{testing_support::QuietOptions(testing_support::FixtureDir("engine"))};
  engine::SceneManager& scenes = rt.scenes();

  // Runs frames with a header line before each, so the log shows which frame a callback fell in.
  // Tests that want no headers call rt.Frame() or rt.RunFrames() directly.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      // The count still holds the last finished frame here, so one is added to name the frame
      // about to run: after one frame the next header is "frame 2".
      Lines().push_back("frame " + std::to_string(engine::Time::frameCount() + 1));
      rt.Frame();
    }
  }
  // Tests call this after loading the first scene, so that load leaves no "loaded" line.
  // Subscription order matters where a test adds failing subscribers first.
  void WatchSceneEvents() {
    scenes.sceneUnloaded.Subscribe(
        [](engine::Scene& s) { Lines().push_back("unloaded " + s.name()); });
    scenes.sceneLoaded.Subscribe(
        [](engine::Scene& s, LoadSceneMode) { Lines().push_back("loaded " + s.name()); });
  }
  // Keeps the order of the search result, since the order is what the find-by-type tests check.
  static std::vector<std::string> Names(const std::vector<SceneMarker*>& found) {
    std::vector<std::string> out;
    for (auto* m : found) out.push_back(m->name());
    return out;
  }
};

// ---- rule 5 ---------------------------------------------------------------------------

using SceneLoadsAtTheFlush = SceneTest;

// The first load runs outside a frame and acts at once, so Switch is created inside SwapA and must
// vanish with it. One step then covers request, LateUpdate and swap.
TEST_F(SceneLoadsAtTheFlush, LoadRequestedInUpdateTakesEffectAtThatFramesFlush) {
  scenes.LoadScene("SwapA");
  GameObject::Create("Switch")->AddComponent<Switcher>("SwapB");
  Step();
  EXPECT_EQ(scenes.GetActiveScene()->name(), "SwapB");
  const Lines_t& l = Lines();
  // Gives the index of the first matching line, or the log's size when there is none. A missing
  // line on the left of EXPECT_LT therefore fails the check.
  auto at = [&](const std::string& s) { return std::find(l.begin(), l.end(), s) - l.begin(); };
  // The rest of the frame still sees the old scene; the swap comes after LateUpdate.
  EXPECT_LT(at("asked for SwapB"), at("late in SwapA"));
  EXPECT_LT(at("late in SwapA"), at("OnDisable A1"));
  EXPECT_LT(at("OnDisable A1"), at("Awake B1"));
  EXPECT_EQ(GameObject::Find("Switch"), nullptr);  // it lived in the old scene
}

// No frame is run here: each load must be visible as soon as the call returns, whether the scene
// is named or given by index.
TEST_F(SceneLoadsAtTheFlush, LoadOutsideAFrameActsAtOnce) {
  scenes.LoadScene("SwapA");
  ASSERT_NE(scenes.GetActiveScene(), nullptr);
  EXPECT_EQ(scenes.GetActiveScene()->name(), "SwapA");
  EXPECT_NE(GameObject::Find("A1c"), nullptr);
  scenes.LoadScene(1);  // by build index
  EXPECT_EQ(scenes.GetActiveScene()->name(), "SwapB");
  EXPECT_EQ(scenes.GetActiveScene()->buildIndex(), 1);
  EXPECT_EQ(GameObject::Find("A1c"), nullptr);
}

// A single LoadScene call has to cover both scenes: the load requested by Awake is held until the
// first scene is complete, then carried out before the outer call returns.
TEST_F(SceneLoadsAtTheFlush, LoadAskedForInAwakeOutsideAFrameWaitsForTheSceneToBeWhole) {
  scenes.LoadScene("LoadsOnAwake");
  // The first scene was built completely (both Awakes) before it went down for the next.
  EXPECT_EQ(scenes.GetActiveScene()->name(), "SwapB");
  const Lines_t& l = Lines();
  auto at = [&](const std::string& s) { return std::find(l.begin(), l.end(), s) - l.begin(); };
  // Checks that the child's line exists before its position is compared with others.
  ASSERT_LT(at("Awake LoaderChild"), std::ptrdiff_t(l.size()));
  EXPECT_LT(at("Awake LoaderChild"), at("OnDisable Loader"));
  EXPECT_LT(at("OnDestroy LoaderChild"), at("Awake B1"));
  EXPECT_EQ(GameObject::Find("Loader"), nullptr);
}

// Covers the three ways to ask for a missing scene: by name, by index and asynchronously. The last
// reports failure by returning null. The frame afterwards shows that no failed request was left
// pending to disturb SwapA.
TEST_F(SceneLoadsAtTheFlush, UnknownSceneIsAnErrorThatChangesNothing) {
  scenes.LoadScene("SwapA");
  engine::LogCapture cap;
  scenes.LoadScene("Nowhere");
  scenes.LoadScene(12);
  EXPECT_EQ(scenes.LoadSceneAsync("Nowhere"), nullptr);
  rt.Frame();
  EXPECT_TRUE(
      cap.Contains(engine::LogLevel::Error,
                   "Scene 'Nowhere' couldn't be loaded: there is no content/Scenes/Nowhere.json"));
  EXPECT_TRUE(
      cap.Contains(engine::LogLevel::Error,
                   "Scene with build index 12 couldn't be loaded: the scene list has 5 scenes"));
  EXPECT_EQ(scenes.GetActiveScene()->name(), "SwapA");
  EXPECT_NE(GameObject::Find("A2"), nullptr);
}

TEST_F(SceneLoadsAtTheFlush, BuildSettingsListTheScenesInOrder) {
  EXPECT_EQ(scenes.buildScenes(), (Lines_t{"SwapA", "SwapB", "FindA", "FindB", "SceneRefs"}));
  // The index is the zero-based place in the list, so the third entry gives 2. OnDestroySpawns can
  // be loaded by name in other tests yet is not in the list, hence -1.
  EXPECT_EQ(scenes.BuildIndexOf("FindA"), 2);
  EXPECT_EQ(scenes.BuildIndexOf("OnDestroySpawns"), -1);
}

// ---- rule 16 --------------------------------------------------------------------------

using ResultsOnFixedFrames = SceneTest;

// Progress goes from 0 at the request to 0.9 after one frame, stays there for ten more while
// activation is held, and reaches 1 in the first frame after it is allowed.
TEST_F(ResultsOnFixedFrames, HeldAsyncLoadWaitsAtNinetyPercentUntilAllowed) {
  scenes.LoadScene("SwapA");
  WatchSceneEvents();
  auto op = scenes.LoadSceneAsync("SwapB");
  ASSERT_NE(op, nullptr);
  // Set before any frame runs; otherwise the load would land in the next frame.
  op->allowSceneActivation = false;
  int completed = 0;
  op->completed.Subscribe([&](engine::AsyncOperation& done) {
    ++completed;
    Lines().push_back("completed " + done.sceneName());
  });
  EXPECT_EQ(op->progress(), 0.0f);
  rt.Frame();
  EXPECT_EQ(op->progress(), 0.9f);
  rt.RunFrames(10);
  EXPECT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(scenes.GetActiveScene()->name(), "SwapA");

  op->allowSceneActivation = true;
  // Clears the earlier lines so the last two can be checked: "loaded" comes before "completed",
  // and no Start line follows in the same frame.
  Lines().clear();
  rt.Frame();
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(scenes.GetActiveScene()->name(), "SwapB");
  ASSERT_GE(Lines().size(), 2u);
  EXPECT_EQ(Lines()[Lines().size() - 2], "loaded SwapB");
  EXPECT_EQ(Lines().back(), "completed SwapB");
  // Extra frames show that the completion event does not fire again.
  rt.RunFrames(3);
  EXPECT_EQ(completed, 1);
}

// Each run uses a new runtime with its own frame count. Three frames pass before the request, so
// completion must fall in frame 4 both times, however long the loading work takes.
TEST_F(ResultsOnFixedFrames, AsyncLoadLandsOnTheFrameAfterTheRequestEveryRun) {
  for (int run = 0; run < 2; ++run) {
    engine::Runtime local(testing_support::QuietOptions(testing_support::FixtureDir("engine")));
    local.scenes().LoadScene("SwapA");
    local.RunFrames(3);
    auto op = local.scenes().LoadSceneAsync("SwapB");
    // Stays -1 if the operation never completes, which cannot be mistaken for a frame number.
    int64_t doneAt = -1;
    op->completed.Subscribe([&](engine::AsyncOperation&) { doneAt = engine::Time::frameCount(); });
    local.RunFrames(3);
    EXPECT_EQ(doneAt, 4) << "run " << run;
  }
}

// ---- rule 19 --------------------------------------------------------------------------

using SceneSwapOrder = SceneTest;

// Teardown goes through the whole scene once for OnDisable and again for OnDestroy, while waking
// pairs Awake and OnEnable object by object. Parents come before children in both. Start waits for
// the next frame.
TEST_F(SceneSwapOrder, OldSceneGoesDownThenUnloadedThenNewSceneWakesThenLoadedThenStart) {
  scenes.LoadScene("SwapA");
  WatchSceneEvents();
  // Lets SwapA's own Start calls happen now, so they do not appear in the compared log.
  Step();
  Lines().clear();
  scenes.LoadScene("SwapB");  // outside a frame: at once
  Step();
  EXPECT_EQ(Lines(), (Lines_t{"OnDisable A1", "OnDisable A1c", "OnDisable A2", "OnDestroy A1",
                              "OnDestroy A1c", "OnDestroy A2", "unloaded SwapA", "Awake B1",
                              "OnEnable B1", "Awake B1c", "OnEnable B1c", "Awake B2", "OnEnable B2",
                              "loaded SwapB", "frame 2", "Start B1", "Start B1c", "Start B2"}));
}

// Covers all three events a load raises: unloaded, loaded and completed. In each, the throwing
// subscriber comes first, so a recorded line proves that the exception did not stop the ones after
// it.
TEST_F(SceneSwapOrder, AFailingSceneEventSubscriberIsLoggedAndTheOthersStillRun) {
  scenes.LoadScene("SwapA");
  scenes.sceneUnloaded.Subscribe([](engine::Scene&) { throw std::runtime_error("unload broke"); });
  scenes.sceneLoaded.Subscribe(
      [](engine::Scene&, LoadSceneMode) { throw std::runtime_error("load broke"); });
  WatchSceneEvents();  // subscribed after the failing ones
  std::shared_ptr<engine::AsyncOperation> op = scenes.LoadSceneAsync("SwapB");
  ASSERT_NE(op, nullptr);
  op->completed.Subscribe([](engine::AsyncOperation&) { throw std::runtime_error("done broke"); });
  op->completed.Subscribe([](engine::AsyncOperation&) { Lines().push_back("completed"); });
  engine::LogCapture cap;
  Lines().clear();
  // The load lands in the first of these frames; the other two would reveal a repeated event
  // through a count above 1.
  Step(3);
  EXPECT_EQ(std::count(Lines().begin(), Lines().end(), "unloaded SwapA"), 1);
  EXPECT_EQ(std::count(Lines().begin(), Lines().end(), "loaded SwapB"), 1);
  EXPECT_EQ(std::count(Lines().begin(), Lines().end(), "completed"), 1);
  for (const char* text : {"std::runtime_error: unload broke", "std::runtime_error: load broke",
                           "std::runtime_error: done broke"})
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, text)) << text;
}

// The swap runs at the end of frame 2, so the new scene's Start calls belong to frame 3. Switch is
// destroyed too but leaves no teardown lines because it carries no probe.
TEST_F(SceneSwapOrder, SwapRequestedInAFrameRunsTheSameOrderAtItsFlush) {
  scenes.LoadScene("SwapA");
  WatchSceneEvents();
  Step();
  GameObject::Create("Switch")->AddComponent<Switcher>("SwapB");
  Lines().clear();
  Step(2);
  EXPECT_EQ(Lines(), (Lines_t{"frame 2",       "asked for SwapB", "late in SwapA", "OnDisable A1",
                              "OnDisable A1c", "OnDisable A2",    "OnDestroy A1",  "OnDestroy A1c",
                              "OnDestroy A2",  "unloaded SwapA",  "Awake B1",      "OnEnable B1",
                              "Awake B1c",     "OnEnable B1c",    "Awake B2",      "OnEnable B2",
                              "loaded SwapB",  "frame 3",         "Start B1",      "Start B1c",
                              "Start B2"}));
}

// Depends on the unloaded event coming before the new scene's Awake calls. Were it raised after
// them, Clear would wipe the new subscriptions and the count would be 0 instead of 3.
TEST_F(SceneSwapOrder, ResetOnUnloadKeepsTheSubscriptionsTheNewSceneMadeInAwake) {
  scenes.LoadScene("SwapA");
  EXPECT_EQ(rt.Global<Router>().topic.Count(), 3u);
  scenes.sceneUnloaded.Subscribe([this](engine::Scene&) { rt.Global<Router>().topic.Clear(); });
  scenes.LoadScene("SwapB");
  EXPECT_EQ(rt.Global<Router>().topic.Count(), 3u);  // B1, B1c, B2
}

// Ghost is created while its scene is being torn down. It must be destroyed within the same
// unload, before the unloaded event, and must never reach Start.
TEST_F(SceneSwapOrder, ObjectsSpawnedByOnDestroyDuringTheUnloadGoWithTheScene) {
  scenes.LoadScene("OnDestroySpawns");
  WatchSceneEvents();
  rt.Frame();
  Lines().clear();
  scenes.LoadScene("SwapB");
  rt.RunFrames(3);  // a spawned object left behind would be started from freed memory
  EXPECT_EQ(GameObject::Find("Ghost"), nullptr);
  const Lines_t& l = Lines();
  auto at = [&](const std::string& s) { return std::find(l.begin(), l.end(), s) - l.begin(); };
  EXPECT_LT(at("OnDestroy Ghost"), at("unloaded OnDestroySpawns"));
  EXPECT_LT(at("unloaded OnDestroySpawns"), at("Awake B1"));
  EXPECT_EQ(std::count(l.begin(), l.end(), "Start Ghost"), 0);
}

// Uses its own runtime because Shutdown is called by hand: the log has to be read after the
// teardown but before the runtime itself is gone.
TEST_F(SceneSwapOrder, ObjectsSpawnedByOnDestroyAtShutdownAreFreedToo) {
  engine::Runtime local(testing_support::QuietOptions(testing_support::FixtureDir("engine")));
  local.scenes().LoadScene("OnDestroySpawns");
  local.Frame();
  local.Shutdown();
  EXPECT_TRUE(local.scenes().LoadedScenes().empty());
  const auto& l = local.Global<SceneLog>().lines;
  EXPECT_NE(std::find(l.begin(), l.end(), "OnDestroy Ghost"), l.end());
}

// ---- rule 20 --------------------------------------------------------------------------

using FindByType = SceneTest;

// Without the option, FA1b and its child FA1b1 are left out because they are inactive. FA1a stays
// in the list although its component is disabled: only the active state of the object counts.
TEST_F(FindByType, ActiveObjectsInLoadOrderKeptSceneLastDepthFirstDisabledIncluded) {
  // Made first, but the kept scene is walked last.
  GameObject* kept = GameObject::Create("Kept");
  kept->AddComponent<SceneMarker>();
  engine::DontDestroyOnLoad(kept);
  scenes.LoadScene("FindA");
  scenes.LoadScene("FindB", LoadSceneMode::Additive);

  EXPECT_EQ(Names(engine::FindObjectsOfType<SceneMarker>()),
            (Lines_t{"FA1", "FA1a", "FA1c", "FA2", "FB1", "Kept"}));
  EXPECT_EQ(Names(engine::FindObjectsOfType<SceneMarker>(true)),
            (Lines_t{"FA1", "FA1a", "FA1b", "FA1b1", "FA1c", "FA2", "FB1", "Kept"}));
  ASSERT_NE(engine::FindObjectOfType<SceneMarker>(), nullptr);
  EXPECT_EQ(engine::FindObjectOfType<SceneMarker>()->name(), "FA1");
  EXPECT_FALSE(GameObject::Find("FA1a")->GetComponent<SceneMarker>()->enabled());
}

TEST_F(FindByType, OrderFollowsTheHierarchyNotCreationOrder) {
  scenes.LoadScene("FindA");
  GameObject* fa2 = GameObject::Find("FA2");
  fa2->transform().SetAsFirstSibling();
  // Moves FA1c ahead of its sibling FA1a, as the line above moves FA2 ahead of FA1. Both levels of
  // the tree must show in the result.
  GameObject::Find("FA1c")->transform().SetSiblingIndex(0);
  EXPECT_EQ(Names(engine::FindObjectsOfType<SceneMarker>()),
            (Lines_t{"FA2", "FA1", "FA1c", "FA1a"}));
  EXPECT_EQ(engine::FindObjectOfType<SceneMarker>()->name(), "FA2");
}

// Deactivating FA1 also hides its descendants FA1a and FA1c, so only FA2 remains. FindA has no
// SceneLink at all, so that search gives null even with inactive objects included.
TEST_F(FindByType, InactiveOnlyWithTheOptionAndNothingWhenAbsent) {
  scenes.LoadScene("FindA");
  GameObject::Find("FA1")->SetActive(false);
  EXPECT_EQ(Names(engine::FindObjectsOfType<SceneMarker>()), (Lines_t{"FA2"}));
  EXPECT_EQ(engine::FindObjectOfType<SceneLink>(), nullptr);
  EXPECT_EQ(engine::FindObjectOfType<SceneLink>(true), nullptr);
}

// ---- rule 21 --------------------------------------------------------------------------

using OnlyRootsAreKept = SceneTest;

// Keeping A1c moves its whole tree, A1 included, into the kept scene instead of cutting the child
// loose. Two loads follow so that a second A1 and A1c exist beside the kept pair.
TEST_F(OnlyRootsAreKept, KeepingAChildKeepsItsRootAcrossLoads) {
  scenes.LoadScene("SwapA");
  GameObject* child = GameObject::Find("A1c");
  // Held as a Ref so that the later check can tell whether the object is still alive.
  Ref<GameObject> root = GameObject::Find("A1");
  engine::DontDestroyOnLoad(child);
  EXPECT_TRUE(child->scene()->isKeptAcrossLoads());
  EXPECT_EQ(root->scene(), child->scene());
  EXPECT_EQ(child->transform().parent(), &root->transform());

  Lines().clear();
  scenes.LoadScene("SwapB");
  scenes.LoadScene("SwapA");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->transform().Find("A1c")->gameObject().name(), "A1c");
  // The kept pair saw no teardown; the fresh SwapA copy has its own A1.
  for (const auto& line : Lines()) {
    // SwapA's fresh copy is never unloaded after the clear, so these lines could come only from
    // the kept pair.
    EXPECT_NE(line, "OnDestroy A1c");
    EXPECT_NE(line, "OnDisable A1");
  }
  EXPECT_EQ(engine::FindObjectsOfType<SceneProbe>().size(), 5u);  // A1, A1c, A2 fresh; A1, A1c kept
  // The kept scene counts as loaded and is listed last, after the one ordinary scene.
  auto loaded = scenes.LoadedScenes();
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded.back()->name(), "DontDestroyOnLoad");
}

// Two frames before the swap and two after must give four updates: the load neither skips one nor
// adds one.
TEST_F(OnlyRootsAreKept, KeptObjectStillUpdatesAfterTheSwap) {
  struct Ticker : engine::Behaviour {
    int ticks = 0;
    void Update() override { ++ticks; }
  };
  scenes.LoadScene("SwapA");
  auto* ticker = GameObject::Find("A2")->AddComponent<Ticker>();
  // The raw pointer is read after SwapA is gone, which is valid only because this call keeps its
  // object alive.
  engine::DontDestroyOnLoad(ticker);  // a component: its object's root is kept
  rt.RunFrames(2);
  scenes.LoadScene("SwapB");
  rt.RunFrames(2);
  EXPECT_EQ(ticker->ticks, 4);
}

// ---- scene content --------------------------------------------------------------------

TEST_F(SceneTest, SceneReferencesStartWithARootsNameAndMayPointForward) {
  scenes.LoadScene("SceneRefs");
  GameObject* door = GameObject::Find("Door");
  GameObject* handle = GameObject::Find("Handle");
  ASSERT_NE(door, nullptr);
  ASSERT_NE(handle, nullptr);
  auto* doorLink = door->GetComponent<SceneLink>();
  EXPECT_EQ(doorLink->target.get(), handle);
  EXPECT_EQ(doorLink->link.get(), handle->GetComponent<SceneLink>());
  // Door and Handle refer to each other, so whichever is built first has to point at an object
  // that does not exist yet.
  EXPECT_EQ(handle->GetComponent<SceneLink>()->target.get(), door);
}

TEST_F(SceneTest, LayerNamesComeFromTheLayersSettingsFile) {
  EXPECT_EQ(engine::LayerMask::NameToLayer("Player"), 8);
  EXPECT_EQ(engine::LayerMask::LayerToName(9), "Enemy");
  EXPECT_EQ(engine::LayerMask::NameToLayer("Default"), 0);  // built-in names stay
  scenes.LoadScene("SceneRefs");
  // The scene's Door is on layer 8, the number the settings file gives to "Player".
  EXPECT_EQ(GameObject::Find("Door")->layer(), 8);
}

// The runtime lives in an inner block so that it is destroyed before its log file is read. The
// settings errors can be checked only through that file, since they occur during construction.
TEST(SceneSettings, BrokenSettingsFilesAreReportedAndTheValidPartsStillLoad) {
  const std::string data = testing_support::MakeTempDir("scene-settings");
  ASSERT_FALSE(data.empty());
  const std::string dir = testing_support::FixtureDir("engine") + "/BrokenSettings";
  {
    auto o = testing_support::QuietOptions(dir);
    o.dataDir = data;
    o.logToFile = true;  // the settings are read while the runtime is made
    engine::Runtime rt(o);
    EXPECT_TRUE(rt.scenes().buildScenes().empty());
    // A valid entry survives beside the rejected ones; names that were not accepted resolve to -1.
    EXPECT_EQ(engine::LayerMask::NameToLayer("Water Level"), 11);
    EXPECT_EQ(engine::LayerMask::NameToLayer("Player"), -1);
    EXPECT_EQ(engine::LayerMask::NameToLayer("Far"), -1);
  }
  std::ifstream in(data + "/log.txt");
  std::stringstream text;
  text << in.rdbuf();
  const std::string log = text.str();
  // The log text is already in memory, so the folder is removed before the checks and a failed
  // check leaves nothing behind.
  std::filesystem::remove_all(data);
  EXPECT_NE(log.find("[error] " + dir + "/Settings/BuildSettings.json: line 1"), std::string::npos)
      << log;
  // Three kinds of bad entry: "8x" is not a whole number and must not be read as 8, 40 is above
  // 31, and 10 is in range, so it is rejected for its name.
  for (const char* key : {"8x", "40", "10"})
    EXPECT_NE(log.find("[error] " + dir + "/Settings/Layers.json: layer '" + std::string(key) +
                       "' must be 0-31 with a name"),
              std::string::npos)
        << key << "\n"
        << log;
}

}  // namespace
