// Conformance tests for failures that must surface (rule 7: empty handles and delivery
// lists changed while walked) and for callbacks bound to objects (rule 10).

#include "engine/core/event.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/content/event_binding.h"
#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "tests/support/test_runtime.h"

namespace {

using engine::Event;
using engine::GameObject;
using engine::Ref;

// Counts its own deliveries. Hear is registered under its name as a string, which is how the
// content binding test below reaches it.
class EventListenerProbe : public engine::Behaviour {
 public:
  int calls = 0;
  void Hear() { ++calls; }
};
ENGINE_REGISTER_COMPONENT(EventListenerProbe) { t.Method("Hear", &EventListenerProbe::Hear); }

class EventTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so objects made by one test are gone before the next
  // begins.
  engine::Runtime rt{testing_support::QuietOptions(testing_support::FixtureDir("engine"))};
};

// ---- rule 7 ---------------------------------------------------------------------------

using FailuresSurface = EventTest;

TEST_F(FailuresSurface, UnsetHandleThrowsMissingReferenceNamingTheType) {
  Ref<EventListenerProbe> never;
  try {
    never->Hear();
    FAIL() << "no throw";
  } catch (const engine::MissingReferenceException& e) {
    EXPECT_STREQ(e.what(), "The reference of type 'EventListenerProbe' has not been assigned.");
  }
}

TEST_F(FailuresSurface, HandleOfDestroyedObjectThrowsMissingReferenceNamingTheType) {
  GameObject* go = GameObject::Create("Ear");
  Ref<EventListenerProbe> ear = go->AddComponent<EventListenerProbe>();
  // A second handle, to the Transform made with the object, checks that destroying the object also
  // empties handles to components the test did not add.
  Ref<engine::Transform> where = &go->transform();
  engine::Destroy(go);
  // Destroy only marks the object. Without this frame the handle would still be full and Hear
  // would simply succeed.
  rt.Frame();
  try {
    (*ear).Hear();
    FAIL() << "no throw";
  } catch (const engine::MissingReferenceException& e) {
    EXPECT_STREQ(
        e.what(),
        "The object of type 'EventListenerProbe' has been destroyed but you are still trying to "
        "access it.");
  }
  EXPECT_THROW(where->position(), engine::MissingReferenceException);
}

// How a handler changes the list it is called from.
struct ChangeCase {
  const char* name;
  // The ids are those of the running handler and of the one subscribed after it, so a case can
  // remove the current entry or one the walk has not reached.
  std::function<void(Event<int>&, int selfId, int otherId)> change;
};

TEST_F(FailuresSurface, ChangingAnEventWhileItIsWalkedThrowsAtTheNextStep) {
  const ChangeCase cases[] = {
      {"subscribe", [](Event<int>& e, int, int) { e.Subscribe([](int) {}); }},
      {"unsubscribe self", [](Event<int>& e, int self, int) { e.Unsubscribe(self); }},
      {"unsubscribe other", [](Event<int>& e, int, int other) { e.Unsubscribe(other); }},
      {"clear", [](Event<int>& e, int, int) { e.Clear(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Event<int> ev;
    std::vector<std::string> calls;
    // Captured by reference, because the changer is written before either id exists. Both are
    // filled in by the time Invoke runs.
    int selfId = 0, otherId = 0;
    ev.Subscribe([&](int v) { calls.push_back("first " + std::to_string(v)); });
    selfId = ev.Subscribe([&](int) {
      calls.push_back("changer");
      c.change(ev, selfId, otherId);
    });
    otherId = ev.Subscribe([&](int) { calls.push_back("third"); });
    try {
      ev.Invoke(7);
      // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the whole
      // test at the first bad one.
      ADD_FAILURE() << "no throw";
    } catch (const engine::InvalidOperationException& e) {
      EXPECT_STREQ(e.what(), engine::kCollectionModified);
    }
    // The handler after the change never ran.
    EXPECT_EQ(calls, (std::vector<std::string>{"first 7", "changer"}));
  }
}

TEST_F(FailuresSurface, ChangesBetweenWalksAreFine) {
  Event<> ev;
  int n = 0;
  int id = ev.Subscribe([&] { ++n; });
  ev.Invoke();
  ev.Unsubscribe(id);
  ev.Subscribe([&] { n += 10; });
  EXPECT_NO_THROW(ev.Invoke());
  // The first walk adds 1 and the second adds 10. A first handler that survived Unsubscribe would
  // make it 12.
  EXPECT_EQ(n, 11);
  EXPECT_EQ(ev.Count(), 1u);
}

TEST_F(FailuresSurface, ThrowFromAWalkInsideAnUpdateIsLoggedWithItsTypeName) {
  struct Router : engine::Behaviour {
    Event<> topic;
    void Update() override {
      topic.Subscribe([] {});  // not during a walk: fine
      topic.Invoke();          // each handler subscribes again: breaks the walk
    }
  };
  engine::LogCapture cap;
  auto* router = GameObject::Create("Router")->AddComponent<Router>();
  // Subscribed before the frame, so this handler comes first in the list. The empty one added by
  // Update follows it, which gives the walk a next step at which to notice the change.
  router->topic.Subscribe([router] { router->topic.Subscribe([] {}); });
  // The exception leaves Update but not Frame: the runtime catches it around the callback and logs
  // it, so the test goes on to read the captured log.
  rt.Frame();
  EXPECT_TRUE(cap.Contains(
      engine::LogLevel::Error,
      std::string("engine::InvalidOperationException: ") + engine::kCollectionModified));
}

// ---- rule 10 --------------------------------------------------------------------------

using DestroyedSubscribersAreSkipped = EventTest;

TEST_F(DestroyedSubscribersAreSkipped, BoundHandlerRunsUntilTheFlushThenIsSkipped) {
  Event<int> shot;
  GameObject* go = GameObject::Create("Ear");
  auto* ear = go->AddComponent<EventListenerProbe>();
  int unboundCalls = 0;
  shot.Subscribe(*ear, [ear](int) { ear->Hear(); });  // would touch freed memory if called late
  shot.Subscribe([&](int) { ++unboundCalls; });

  engine::Destroy(go);
  shot.Invoke(1);  // destruction pending: still alive, still called
  // This is the last point where the raw pointer may be read. After the frame below, ear points to
  // a destroyed component, so the later checks use unboundCalls instead.
  EXPECT_EQ(ear->calls, 1);

  rt.Frame();
  EXPECT_NO_THROW(shot.Invoke(2));
  EXPECT_NO_THROW(shot.Invoke(3));
  // One call for each of the three walks: skipping the dead subscriber does not stop the handlers
  // behind it.
  EXPECT_EQ(unboundCalls, 3);
}

TEST_F(DestroyedSubscribersAreSkipped, ContentBindingToADestroyedTargetIsSkipped) {
  engine::EventBinding click;
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B");
  auto* aEar = a->AddComponent<EventListenerProbe>();
  Ref<EventListenerProbe> bEar = b->AddComponent<EventListenerProbe>();
  click.calls.push_back({Ref<engine::Object>(aEar), "Hear", {}});
  click.calls.push_back(
      {Ref<engine::Object>(b), "Hear", {}});  // on the object: first declaring component
  // A is the first entry in the list, so the call that reaches B shows that the walk goes past an
  // empty target.
  engine::Destroy(a);
  rt.Frame();
  engine::LogCapture cap;
  click.Invoke();
  EXPECT_EQ(bEar->calls, 1);
  // An empty target is skipped without a log entry, unlike dereferencing an empty handle, which
  // throws.
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0u);
}

}  // namespace
