// Conformance tests for object lifetime: creation acts at once (rule 1), Start once before
// the first update (rule 2), deferred destruction (rule 3), raw pointers versus handles
// (rule 4) and failing callbacks (rule 8). See docs/engine-semantics.md.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/scene/scene_manager.h"
#include "tests/support/test_runtime.h"

namespace {

using engine::GameObject;
using engine::Ref;

// Lifecycle calls of the current runtime, in the order they happened.
struct LifeLog {
  std::vector<std::string> lines;
};
// Looks the log up in the current runtime at each call and returns a reference, so Lines().clear()
// empties the stored list itself. It needs a live runtime.
std::vector<std::string>& Lines() { return engine::Runtime::Current().Global<LifeLog>().lines; }

// Records every lifecycle call except the per-frame ones as "<Callback> <label or name>".
class LifeProbe : public engine::Behaviour {
 public:
  // Tells apart two probes on one object, such as "Branch" and "Branch#2". When empty, the
  // object's name is logged instead.
  std::string label;
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 protected:
  void Note(const char* what) {
    Lines().push_back(std::string(what) + " " + (label.empty() ? name() : label));
  }
};
// Registering the field lets templates and scenes set the label before Awake writes its first
// line.
ENGINE_REGISTER_COMPONENT(LifeProbe) { t.Field("label", &LifeProbe::label); }

// Also records the per-frame calls.
class TickProbe : public LifeProbe {
 public:
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
};
ENGINE_REGISTER_COMPONENT(TickProbe) { t.Base<LifeProbe>(); }

// Instantiates the map in Awake and searches it on the next line.
class MapMaker : public engine::Behaviour {
 public:
  // Awake has already run when AddComponent or Instantiate returns, so the result is kept in a
  // field for the test to read afterwards.
  bool foundExit = false;
  void Awake() override {
    engine::Instantiate(*engine::Resources::Load("Templates/Map"));
    foundExit = GameObject::Find("Exit") != nullptr;
  }
};
ENGINE_REGISTER_COMPONENT(MapMaker) {}

// Searches its children and the scene from Awake, as level scripts do.
class ChildSeeker : public engine::Behaviour {
 public:
  bool childByType = false;
  bool childByName = false;
  bool otherRoot = false;
  bool otherRootAwake = false;
  void Awake() override {
    LifeProbe* eye = GetComponentInChildren<LifeProbe>();
    childByType = eye != nullptr;
    childByName = GameObject::Find("Eye") != nullptr;
    GameObject* late = GameObject::Find("Late");
    otherRoot = late != nullptr;
    // Stays false when there is no "Late" object at all, so it means something only together with
    // otherRoot. A "Late" that is found must carry a LifeProbe, since the result of GetComponent
    // is used unchecked.
    otherRootAwake = late && late->GetComponent<LifeProbe>()->awakeCalled();
  }
};
ENGINE_REGISTER_COMPONENT(ChildSeeker) {}

// Makes a ticking object in its first Update (or first FixedUpdate).
class UpdateSpawner : public engine::Behaviour {
 public:
  void Update() override {
    if (done_) return;
    done_ = true;
    // AddComponent runs Awake and OnEnable right here, in the middle of the update pass. Start and
    // the per-frame calls come later, and that gap is what the test looks at.
    GameObject::Create("Spawned")->AddComponent<TickProbe>();
  }

 private:
  bool done_ = false;
};
class FixedSpawner : public engine::Behaviour {
 public:
  // The first fixed step falls in frame 2, so this spawns one frame later than UpdateSpawner does.
  void FixedUpdate() override {
    if (done_) return;
    done_ = true;
    GameObject::Create("Spawned")->AddComponent<TickProbe>();
  }

 private:
  bool done_ = false;
};

// Destroys its victim in Update and keeps using the raw pointer until the frame ends.
class Killer : public engine::Behaviour {
 public:
  explicit Killer(TickProbe* victim) : victim_(victim), victimRef_(victim) {}
  void Update() override {
    // The handle guards the raw pointer. From the frame after the flush it reads empty, and Update
    // returns before victim_ can be touched.
    if (!victimRef_) return;
    engine::Destroy(victimRef_->gameObject());
    // Still alive: the raw pointer is good for the rest of the frame.
    Lines().push_back("Killer sees " + victim_->name() +
                      (victim_->gameObject().IsDestroyPending() ? " pending" : ""));
  }

 private:
  TickProbe* victim_;
  Ref<TickProbe> victimRef_;
};

// OnDestroy takes another object with it.
class Chain : public LifeProbe {
 public:
  Ref<GameObject> next;
  void OnDestroy() override {
    // Logs its own line before queueing the next object, so the log shows the chain in the order
    // it ran.
    LifeProbe::OnDestroy();
    if (next) engine::Destroy(*next);
  }
};

// Frame helper: marks the frame in the log, then runs it.
void Step(engine::Runtime& rt, int frames = 1) {
  for (int i = 0; i < frames; ++i) {
    // The marker is written before the frame runs, while frameCount still holds the number of
    // finished frames; hence the + 1, which makes the first marker "frame 1".
    Lines().push_back("frame " + std::to_string(engine::Time::frameCount() + 1));
    rt.Frame();
  }
}

using Lines_t = std::vector<std::string>;

class LifecycleTest : public ::testing::Test {
 protected:
  engine::Runtime rt{testing_support::QuietOptions(testing_support::FixtureDir("engine"))};
};

// ---- rule 1 ---------------------------------------------------------------------------

using CreationActsAtOnce = LifecycleTest;

TEST_F(CreationActsAtOnce, AwakeAndOnEnableRunInsideAddComponent) {
  GameObject* go = GameObject::Create("Guard");
  go->AddComponent<LifeProbe>();
  EXPECT_EQ(Lines(), (Lines_t{"Awake Guard", "OnEnable Guard"}));
}

TEST_F(CreationActsAtOnce, AwakeAndOnEnableRunInsideInstantiateInDocumentOrder) {
  GameObject* tree = engine::Instantiate(*engine::Resources::Load("Templates/LifeTree"));
  ASSERT_NE(tree, nullptr);
  // The disabled second probe of Branch wakes but is not enabled.
  EXPECT_EQ(Lines(), (Lines_t{"Awake Tree", "OnEnable Tree", "Awake Branch", "OnEnable Branch",
                              "Awake Branch#2", "Awake Leaf", "OnEnable Leaf"}));
}

TEST_F(CreationActsAtOnce, ObjectCreatedInactiveAwakesAtItsFirstActivation) {
  GameObject* sleeper = engine::Instantiate(*engine::Resources::Load("Templates/Sleeper"));
  ASSERT_NE(sleeper, nullptr);
  // Not even Awake runs for an object that is created inactive.
  EXPECT_TRUE(Lines().empty());
  EXPECT_FALSE(sleeper->activeInHierarchy());

  sleeper->SetActive(true);
  EXPECT_EQ(Lines(),
            (Lines_t{"Awake Sleeper", "OnEnable Sleeper", "Awake Dream", "OnEnable Dream"}));

  Lines().clear();
  // The second round shows that Awake belongs to the first activation only: switching off and on
  // again gives just OnDisable and OnEnable.
  sleeper->SetActive(false);
  sleeper->SetActive(true);
  EXPECT_EQ(Lines(), (Lines_t{"OnDisable Sleeper", "OnDisable Dream", "OnEnable Sleeper",
                              "OnEnable Dream"}));
}

TEST_F(CreationActsAtOnce, ComponentAddedToInactiveObjectAwakesOnActivation) {
  GameObject* go = GameObject::Create("Crate");
  // Must come before AddComponent, which on an active object would run Awake at once.
  go->SetActive(false);
  go->AddComponent<LifeProbe>();
  EXPECT_TRUE(Lines().empty());
  go->SetActive(true);
  EXPECT_EQ(Lines(), (Lines_t{"Awake Crate", "OnEnable Crate"}));
}

TEST_F(CreationActsAtOnce, MapInstantiatedInAwakeCanBeSearchedOnTheNextLine) {
  MapMaker* direct = GameObject::Create("Direct")->AddComponent<MapMaker>();
  EXPECT_TRUE(direct->foundExit);

  // Also when the Awake itself runs while a template is being finished.
  GameObject* host = engine::Instantiate(*engine::Resources::Load("Templates/MapMakerHost"));
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(host->GetComponent<MapMaker>()->foundExit);
}

TEST_F(CreationActsAtOnce, AwakeOfATemplateRootCanSearchItsChildren) {
  GameObject* seeker = engine::Instantiate(*engine::Resources::Load("Templates/Seeker"));
  ASSERT_NE(seeker, nullptr);
  auto* s = seeker->GetComponent<ChildSeeker>();
  EXPECT_TRUE(s->childByType);
  EXPECT_TRUE(s->childByName);
  // The child still wakes after its parent, in document order.
  EXPECT_EQ(Lines(), (Lines_t{"Awake Eye", "OnEnable Eye"}));
}

TEST_F(CreationActsAtOnce, AwakeInASceneCanFindLaterRootsBeforeTheyWake) {
  // No frame is run here: the scene's objects can be found as soon as LoadScene returns.
  rt.scenes().LoadScene("Seekers");
  auto* s = GameObject::Find("Seeker")->GetComponent<ChildSeeker>();
  EXPECT_TRUE(s->childByType);
  EXPECT_TRUE(s->otherRoot);
  // Proves something only because otherRoot is true: "Late" existed when Seeker woke, but its own
  // Awake had not run yet. All roots are therefore built before the first one wakes.
  EXPECT_FALSE(s->otherRootAwake);
  EXPECT_EQ(Lines(), (Lines_t{"Awake Eye", "OnEnable Eye", "Awake Late", "OnEnable Late"}));
}

TEST_F(CreationActsAtOnce, SetActiveRunsOnDisableAndOnEnableForTheSubtreeInsideTheCall) {
  GameObject* tree = engine::Instantiate(*engine::Resources::Load("Templates/LifeTree"));
  Lines().clear();
  tree->SetActive(false);
  // The second probe of Branch was never enabled, so it gets no OnDisable and the log has three
  // lines for four probes.
  EXPECT_EQ(Lines(), (Lines_t{"OnDisable Tree", "OnDisable Branch", "OnDisable Leaf"}));

  Lines().clear();
  GameObject* leaf = &tree->transform().Find("Leaf")->gameObject();
  // This still clears the leaf's own active flag, which is why Leaf is missing when the tree comes
  // back below.
  leaf->SetActive(false);  // already inactive in the hierarchy: nothing to run
  EXPECT_TRUE(Lines().empty());
  tree->SetActive(true);
  EXPECT_EQ(Lines(), (Lines_t{"OnEnable Tree", "OnEnable Branch"}));
}

TEST_F(CreationActsAtOnce, EnablingAComponentRunsOnEnableInsideTheCall) {
  GameObject* tree = engine::Instantiate(*engine::Resources::Load("Templates/LifeTree"));
  // Components come in the order they were added: probes[0] is the enabled "Branch" and probes[1]
  // the disabled "Branch#2".
  auto probes = tree->transform().Find("Branch")->gameObject().GetComponents<LifeProbe>();
  ASSERT_EQ(probes.size(), 2u);
  Lines().clear();
  probes[1]->SetEnabled(true);
  probes[0]->SetEnabled(false);
  EXPECT_EQ(Lines(), (Lines_t{"OnEnable Branch#2", "OnDisable Branch"}));
  EXPECT_TRUE(probes[1]->isActiveAndEnabled());
  EXPECT_FALSE(probes[0]->isActiveAndEnabled());
}

// ---- rule 2 ---------------------------------------------------------------------------

using StartOncePerComponent = LifecycleTest;

TEST_F(StartOncePerComponent, StartRunsInTheNextStartPassBeforeTheFirstUpdate) {
  GameObject::Create("Guard")->AddComponent<TickProbe>();
  EXPECT_EQ(Lines(), (Lines_t{"Awake Guard", "OnEnable Guard"}));
  // Each frame brings 50 ticks and a fixed step uses 60. Frame 1 holds 50, too few; frame 2
  // reaches 100, runs one step and keeps 40; a third frame would reach 90 and run one more.
  Step(rt, 2);
  // Frame 1 has no fixed step (50 of 60 ticks); frame 2 has one.
  EXPECT_EQ(Lines(), (Lines_t{"Awake Guard", "OnEnable Guard", "frame 1", "Start Guard",
                              "Update Guard", "LateUpdate Guard", "frame 2", "FixedUpdate Guard",
                              "Update Guard", "LateUpdate Guard"}));
}

TEST_F(StartOncePerComponent, ObjectMadeInUpdateStartsBeforeTheNextFramesFixedSteps) {
  GameObject::Create("Host")->AddComponent<UpdateSpawner>();
  // The object appears in the Update of frame 1, after that frame's start pass, so it gets neither
  // Start nor LateUpdate until frame 2.
  Step(rt, 2);
  EXPECT_EQ(Lines(),
            (Lines_t{"frame 1", "Awake Spawned", "OnEnable Spawned", "frame 2", "Start Spawned",
                     "FixedUpdate Spawned", "Update Spawned", "LateUpdate Spawned"}));
}

TEST_F(StartOncePerComponent, ObjectMadeDuringAFixedStepStartsAndUpdatesInTheSameFrame) {
  GameObject::Create("Host")->AddComponent<FixedSpawner>();
  Step(rt, 3);
  // Start follows in the same frame, so new components are also started between the fixed steps
  // and Update. The step that made the object does not call its FixedUpdate; that begins in frame
  // 3.
  EXPECT_EQ(Lines(), (Lines_t{"frame 1", "frame 2", "Awake Spawned", "OnEnable Spawned",
                              "Start Spawned", "Update Spawned", "LateUpdate Spawned", "frame 3",
                              "FixedUpdate Spawned", "Update Spawned", "LateUpdate Spawned"}));
}

TEST_F(StartOncePerComponent, ReactivatedPooledObjectGetsOnEnableWithoutASecondStart) {
  GameObject* bullet = GameObject::Create("Bullet");
  bullet->AddComponent<LifeProbe>();
  Step(rt);
  // Deactivating does not destroy, so the raw pointer stays good across the frames that follow.
  bullet->SetActive(false);  // back to the pool
  Step(rt);
  bullet->SetActive(true);  // taken out again
  Step(rt, 2);
  EXPECT_EQ(Lines(),
            (Lines_t{"Awake Bullet", "OnEnable Bullet", "frame 1", "Start Bullet",
                     "OnDisable Bullet", "frame 2", "OnEnable Bullet", "frame 3", "frame 4"}));
}

TEST_F(StartOncePerComponent, ComponentDisabledBeforeItsStartPassStartsWhenEnabledAgain) {
  auto* probe = GameObject::Create("Late")->AddComponent<TickProbe>();
  // OnDisable runs although Start has not. The start pass of frame 1 then passes the probe over,
  // and its Start is kept for the first pass that finds it enabled.
  probe->SetEnabled(false);
  Step(rt);
  probe->SetEnabled(true);
  Step(rt);
  EXPECT_EQ(Lines(), (Lines_t{"Awake Late", "OnEnable Late", "OnDisable Late", "frame 1",
                              "OnEnable Late", "frame 2", "Start Late", "FixedUpdate Late",
                              "Update Late", "LateUpdate Late"}));
}

TEST_F(StartOncePerComponent, UpdateListsRunInStartOrderNotCreationOrder) {
  auto* first = GameObject::Create("MadeFirst")->AddComponent<TickProbe>();
  // Keeps the first probe out of the start pass of frame 1, so the one made second enters the
  // update lists ahead of it.
  first->SetEnabled(false);
  GameObject::Create("MadeSecond")->AddComponent<TickProbe>();
  Step(rt);
  first->SetEnabled(true);
  // Drops the lines of frame 1 and the OnEnable that the line above has just logged.
  Lines().clear();
  Step(rt, 2);
  EXPECT_EQ(Lines(),
            (Lines_t{"frame 2", "Start MadeFirst", "FixedUpdate MadeSecond",
                     "FixedUpdate MadeFirst", "Update MadeSecond", "Update MadeFirst",
                     "LateUpdate MadeSecond", "LateUpdate MadeFirst", "frame 3",
                     "FixedUpdate MadeSecond", "FixedUpdate MadeFirst", "Update MadeSecond",
                     "Update MadeFirst", "LateUpdate MadeSecond", "LateUpdate MadeFirst"}));
}

// ---- rule 3 ---------------------------------------------------------------------------

using OnlyDestructionIsDeferred = LifecycleTest;

TEST_F(OnlyDestructionIsDeferred,
       DestroyedObjectStaysAliveUntilTheFlushThenHandlesAreEmpty) {
  GameObject* parent = GameObject::Create("Parent");
  parent->AddComponent<LifeProbe>();
  GameObject* kid = GameObject::Create("Kid", &parent->transform());
  Ref<LifeProbe> kidProbe = kid->AddComponent<LifeProbe>();
  // Taken before the destruction, so that the checks after the flush ask the handles and never the
  // raw pointers.
  Ref<GameObject> parentRef = parent;
  Step(rt);
  Lines().clear();

  engine::Destroy(parent);
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(parentRef);
  EXPECT_TRUE(parent->IsDestroyPending());
  // Pending destruction hides nothing: until the flush the child can be found and the parent
  // counts as active.
  EXPECT_EQ(GameObject::Find("Kid"), kid);
  EXPECT_TRUE(parent->activeInHierarchy());

  Step(rt);
  // Every OnDisable of the tree first, then every OnDestroy, all at the flush.
  EXPECT_EQ(Lines(), (Lines_t{"frame 2", "OnDisable Parent", "OnDisable Kid", "OnDestroy Parent",
                              "OnDestroy Kid"}));
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(kidProbe);
  // Only the parent was destroyed by hand; the child went with it.
  EXPECT_EQ(GameObject::Find("Kid"), nullptr);
}

TEST_F(OnlyDestructionIsDeferred, ObjectDestroyedDuringUpdateFinishesItsFrame) {
  auto* victimProbe = GameObject::Create("Victim")->AddComponent<TickProbe>();
  Ref<TickProbe> victim = victimProbe;
  // The killer starts after the victim, so it updates after it too.
  Step(rt);
  // AddComponent passes the argument on to Killer's constructor. Killer is not a LifeProbe, so its
  // only line in the log is the one its Update writes.
  GameObject::Create("Killer")->AddComponent<Killer>(victimProbe);
  Lines().clear();
  // One frame for the kill and two more, in which Killer still updates and must find its handle
  // empty.
  Step(rt, 3);
  // The pending victim still gets its LateUpdate; OnDisable and OnDestroy come only after it, at
  // the end of the same frame.
  EXPECT_EQ(Lines(), (Lines_t{"frame 2", "FixedUpdate Victim", "Update Victim",
                              "Killer sees Victim pending", "LateUpdate Victim", "OnDisable Victim",
                              "OnDestroy Victim", "frame 3", "frame 4"}));
  EXPECT_FALSE(victim);
}

TEST_F(OnlyDestructionIsDeferred, RemovingAComponentIsDeferredToTheFlush) {
  GameObject* go = GameObject::Create("Host");
  auto* probe = go->AddComponent<LifeProbe>();
  Ref<LifeProbe> probeRef = probe;
  Step(rt);
  Lines().clear();

  // Given a component, Destroy removes just that component. The object and its other components
  // stay.
  engine::Destroy(probe);
  EXPECT_EQ(go->GetComponent<LifeProbe>(), probe);
  EXPECT_TRUE(probe->isActiveAndEnabled());
  Step(rt);
  EXPECT_EQ(Lines(), (Lines_t{"frame 2", "OnDisable Host", "OnDestroy Host"}));
  EXPECT_FALSE(probeRef);
  EXPECT_EQ(go->GetComponent<LifeProbe>(), nullptr);
  EXPECT_EQ(go->components().size(), 1u);  // the Transform stays
  EXPECT_FALSE(go->IsDestroyed());
}

TEST_F(OnlyDestructionIsDeferred, DestroyingATransformIsRefusedAndTheObjectLives) {
  GameObject* go = GameObject::Create("Keeper");
  engine::LogCapture cap;
  engine::Destroy(&go->transform());
  // The refusal happens inside the call: the Transform is never marked, so the flush has nothing
  // to do for it.
  EXPECT_FALSE(go->transform().IsDestroyPending());
  Step(rt);
  EXPECT_FALSE(go->IsDestroyed());
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error,
                           "Destroying the Transform of 'Keeper' is not allowed; destroy its game object instead"));
}

TEST_F(OnlyDestructionIsDeferred, ObjectThatNeverWokeGetsNoOnDestroy) {
  GameObject* sleeper = engine::Instantiate(*engine::Resources::Load("Templates/Sleeper"));
  Ref<GameObject> ref = sleeper;
  engine::Destroy(sleeper);
  Step(rt);
  // Only the frame marker is there. An object that was never active gets no OnDisable either, yet
  // it is destroyed and its handle empties.
  EXPECT_EQ(Lines(), (Lines_t{"frame 1"}));
  EXPECT_FALSE(ref);
}

TEST_F(OnlyDestructionIsDeferred, OnDestroyCanDestroyMoreObjectsInTheSameFlush) {
  GameObject* a = GameObject::Create("First");
  auto* link = a->AddComponent<Chain>();
  GameObject* b = GameObject::Create("Second");
  b->AddComponent<LifeProbe>();
  link->next = b;
  Ref<GameObject> bRef = b;
  Step(rt);
  Lines().clear();
  engine::Destroy(a);
  Step(rt);
  // Second is queued only while First is in its OnDestroy, so its OnDisable comes after that. In a
  // tree destroyed in one call, all the OnDisable calls come first.
  EXPECT_EQ(Lines(), (Lines_t{"frame 2", "OnDisable First", "OnDestroy First", "OnDisable Second",
                              "OnDestroy Second"}));
  EXPECT_FALSE(bRef);
}

TEST_F(OnlyDestructionIsDeferred, DelayedDestroyWaitsItsGameTimeThenGoesAtTheFlush) {
  GameObject* flare = GameObject::Create("Flare");
  Ref<GameObject> ref = flare;
  engine::Destroy(flare, 0.5f);  // 0.5 s is exactly 30 headless frames
  // 29 frames of 1/60 s make about 0.483 s, just short of the delay. The 30th reaches 0.5 s, and
  // the object goes in the flush of that same frame.
  rt.RunFrames(29);
  EXPECT_TRUE(ref);
  rt.Frame();
  EXPECT_FALSE(ref);
}

// Each OnDestroy makes a new object of its kind and destroys it: a chain with no end.
struct ChainCount {
  // Kept in the runtime rather than in the component, because each component that counts is
  // destroyed right after.
  int destroyed = 0;
};
class EndlessChain : public engine::Behaviour {
 public:
  void OnDestroy() override {
    ++engine::Runtime::Current().Global<ChainCount>().destroyed;
    GameObject* next = GameObject::Create("Link");
    next->AddComponent<EndlessChain>();
    // Queued from inside the flush, so it falls to the next round. Each round destroys one link
    // and makes one more.
    engine::Destroy(next);
  }
};

TEST_F(OnlyDestructionIsDeferred, EndlessDestroyChainIsCutOffAtTheBoundAndGoesOnNextFrame) {
  GameObject* first = GameObject::Create("Link");
  first->AddComponent<EndlessChain>();
  rt.Frame();
  engine::LogCapture cap;
  engine::Destroy(first);
  rt.Frame();  // returns: the flush stops after its bound
  const int afterOne = rt.Global<ChainCount>().destroyed;
  // One link goes in each of the 64 rounds. The 64th OnDestroy makes a 65th link, which is the one
  // left over and named in the error.
  EXPECT_EQ(afterOne, 64);
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error,
                           "Flush: destructions and scene loads still going after 64 rounds; left "
                           "for the next frame: 'Link'"));
  // What was cut off is still queued and goes at the next flush.
  GameObject* left = GameObject::Find("Link");
  ASSERT_NE(left, nullptr);
  EXPECT_TRUE(left->IsDestroyPending());
  rt.Frame();
  // The bound is counted afresh for each flush: links 65 to 128 go in this frame, which brings the
  // total to 128.
  EXPECT_EQ(rt.Global<ChainCount>().destroyed, afterOne + 64);
}

TEST_F(OnlyDestructionIsDeferred, AChainWithinTheBoundSettlesInOneFlushSilently) {
  // Each OnDestroy destroys the next of 40 linked objects.
  struct Link : engine::Behaviour {
    Ref<GameObject> next;
    void OnDestroy() override {
      // get() returns null for an empty handle, where dereferencing it would throw.
      if (GameObject* n = next.get()) engine::Destroy(n);
    }
  };
  std::vector<GameObject*> links;
  for (int i = 0; i < 40; ++i) links.push_back(GameObject::Create("Chain" + std::to_string(i)));
  // Stops at the second to last object, so links 0 to 38 point to their successors and the last
  // object has no Link. One object goes per round, so 40 rounds are enough, below the bound of 64.
  for (int i = 0; i + 1 < 40; ++i)
    links[size_t(i)]->AddComponent<Link>()->next = links[size_t(i) + 1];
  Ref<GameObject> last = links.back();
  rt.Frame();
  engine::LogCapture cap;
  engine::Destroy(links.front());
  rt.Frame();
  // The last object is reached only through all 39 before it, so its empty handle shows that the
  // whole chain went in one frame.
  EXPECT_FALSE(last);
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0u);
}

// ---- rule 4 ---------------------------------------------------------------------------

using RawPointersForTheFrameHandlesForLonger = LifecycleTest;

TEST_F(RawPointersForTheFrameHandlesForLonger, HandleOutlivesItsObjectAndReadsEmpty) {
  GameObject* go = GameObject::Create("Target");
  Ref<LifeProbe> probe = go->AddComponent<LifeProbe>();
  // Handles convert to base types. These two follow the component and the object through other
  // types and must read empty just the same.
  Ref<engine::Component> asBase = probe;
  Ref<engine::Object> asObject = go;
  engine::Destroy(go);
  Step(rt, 3);  // memory is gone; the handles must not touch it
  // Copied after the object is gone: copying an empty handle is allowed, and the copy is empty
  // too.
  Ref<LifeProbe> copy = probe;
  EXPECT_EQ(probe.get(), nullptr);
  EXPECT_FALSE(copy);
  EXPECT_FALSE(asBase);
  EXPECT_FALSE(asObject);
  // Remembers that the handle once had a target, which is how a destroyed target can be told from
  // a handle that was never set.
  EXPECT_TRUE(probe.WasAssigned());
  EXPECT_THROW(probe->name(), engine::MissingReferenceException);
}

// ---- rule 8 ---------------------------------------------------------------------------

// Throws std::runtime_error("boom") from the named callback.
class Thrower : public engine::Behaviour {
 public:
  explicit Thrower(std::string where) : where_(std::move(where)) {}
  void Awake() override { Maybe("Awake"); }
  void OnEnable() override { Maybe("OnEnable"); }
  void Start() override { Maybe("Start"); }
  void FixedUpdate() override { Maybe("FixedUpdate"); }
  void Update() override { Maybe("Update"); }
  void LateUpdate() override { Maybe("LateUpdate"); }
  void OnDisable() override { Maybe("OnDisable"); }
  void OnDestroy() override { Maybe("OnDestroy"); }

 private:
  void Maybe(const char* what) {
    // Compares the text, not the pointers. A name that matches no callback makes a component that
    // never throws.
    if (where_ == what) throw std::runtime_error("boom");
  }
  std::string where_;
};

using EachCallbackInItsOwnCatch = LifecycleTest;

TEST_F(EachCallbackInItsOwnCatch, FailingCallbackIsLoggedAndTheNextComponentStillRuns) {
  const char* callbacks[] = {"Awake",  "OnEnable",   "Start",     "FixedUpdate",
                             "Update", "LateUpdate", "OnDisable", "OnDestroy"};
  for (const char* where : callbacks) {
    SCOPED_TRACE(where);
    // A new runtime for each pass, made while the fixture's own still exists. Log and objects
    // start empty, so lines from one callback's pass cannot satisfy the check of the next.
    engine::Runtime local(testing_support::QuietOptions(testing_support::FixtureDir("engine")));
    engine::LogCapture cap;
    GameObject* go = GameObject::Create("Host");
    go->AddComponent<Thrower>(where);  // before the probe: it fails first
    go->AddComponent<TickProbe>();
    // Two frames, because the first has no fixed step and a failing FixedUpdate would otherwise
    // not have been called yet.
    local.RunFrames(2);
    // Off and on again calls OnDisable and OnEnable on a live object, before the destruction calls
    // OnDisable once more.
    go->SetActive(false);
    go->SetActive(true);
    engine::Destroy(go);
    local.Frame();

    // At least one, not exactly one: a failing Update, for example, throws in each frame, while
    // Awake is called just once.
    ASSERT_GE(cap.Count(engine::LogLevel::Error), 1u);
    for (auto& e : cap.Entries())
      if (e.level == engine::LogLevel::Error) {
        EXPECT_EQ(e.text, "std::runtime_error: boom");
      }
    // The sibling's own call of the same kind still ran, and the object went down fully.
    auto& lines = local.Global<LifeLog>().lines;
    // Thrower writes nothing to this log, so a line such as "FixedUpdate Host" can come only from
    // the TickProbe added after it.
    const std::string own = std::string(where) + " Host";
    EXPECT_NE(std::find(lines.begin(), lines.end(), own), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "OnDestroy Host"), lines.end());
  }
}

TEST_F(EachCallbackInItsOwnCatch, FailingUpdateDoesNotStopLaterFramesOfTheSameComponent) {
  engine::LogCapture cap;
  GameObject::Create("Host")->AddComponent<Thrower>("Update");
  rt.RunFrames(3);
  // One error for each of the three frames: a component that fails is neither disabled nor dropped
  // from the update list.
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), 3u);
}

// Not derived from std::exception, so a handler for that type alone would let it through.
struct NotAnException {};
class OddThrower : public engine::Behaviour {
 public:
  void Update() override { throw NotAnException{}; }
};

TEST_F(EachCallbackInItsOwnCatch, NonStandardThrowIsLoggedToo) {
  engine::LogCapture cap;
  GameObject::Create("Host")->AddComponent<OddThrower>();
  // Made second, so it starts and updates after the thrower. Its Update line shows that the pass
  // went on after the odd throw.
  auto* next = GameObject::Create("Next")->AddComponent<TickProbe>();
  (void)next;
  rt.Frame();
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "unknown: a callback threw a non-exception"));
  EXPECT_NE(std::find(Lines().begin(), Lines().end(), "Update Next"), Lines().end());
}

}  // namespace
