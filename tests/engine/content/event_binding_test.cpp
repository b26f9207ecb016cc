// EventBinding: content calls and code listeners of a button-style event. Each call runs
// in its own catch (rule 8) and a listener may change the listeners while it runs.

#include "engine/content/event_binding.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "tests/support/test_runtime.h"

namespace {

using engine::GameObject;
using engine::Ref;

// Records what is called on it, in order, so a test can compare the whole history at once.
class BindingTarget : public engine::Behaviour {
 public:
  std::vector<std::string> heard;
  void Ping() { heard.push_back("ping"); }
  // Throws after recording nothing, so a failed call leaves no entry in heard.
  void Fail() { throw std::runtime_error("button broke"); }
  void Count(int32_t n) { heard.push_back("count " + std::to_string(n)); }
};
// Content names its methods by text, so the strings used in the tests must match the ones
// registered here.
ENGINE_REGISTER_COMPONENT(BindingTarget) {
  t.Method("Ping", &BindingTarget::Ping);
  t.Method("Fail", &BindingTarget::Fail);
  t.Method("Count", &BindingTarget::Count);
}

class EventBindingTest : public ::testing::Test {
 protected:
  // Has to stay the first member: members are built in this order, and the target below is created
  // inside a running runtime. It is also destroyed last, after the binding.
  engine::Runtime rt{testing_support::QuietOptions(testing_support::FixtureDir("engine"))};
  // A plain pointer used for the length of one test; the fixture does not delete it.
  BindingTarget* target = GameObject::Create("Target")->AddComponent<BindingTarget>();
  engine::EventBinding click;

  // Adds a content call without an argument. Calls run in the order in which they are added.
  void Bind(const char* method) {
    click.calls.push_back({Ref<engine::Object>(target), method, {}});
  }
};

using UiListenersInTheirOwnCatch = EventBindingTest;

TEST_F(UiListenersInTheirOwnCatch, FailingContentCallIsLoggedAndTheNextCallRuns) {
  // Must exist before the click, so that the error is logged while it is listening.
  engine::LogCapture cap;
  Bind("Fail");
  Bind("Ping");
  click.Invoke();
  EXPECT_EQ(target->heard, (std::vector<std::string>{"ping"}));
  // The log line has to name both the exception type and its text.
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "std::runtime_error: button broke"));
}

TEST_F(UiListenersInTheirOwnCatch, FailingCodeListenerIsLoggedAndTheNextListenerRuns) {
  engine::LogCapture cap;
  std::vector<std::string> order;
  click.AddListener([&] {
    order.push_back("first");
    throw std::runtime_error("listener broke");
  });
  click.AddListener([&] { order.push_back("second"); });
  click.Invoke();
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "std::runtime_error: listener broke"));
  // One failure gives one error, so the second listener must not log anything.
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), 1u);
}

TEST_F(EventBindingTest, ListenerMayRemoveListenersWhileTheClickIsDelivered) {
  engine::LogCapture cap;
  std::vector<std::string> order;
  // Declared before the listener and captured by reference, because the id is only known once
  // AddListener has returned; the listener reads it later, during Invoke.
  int once = 0;
  once = click.AddListener([&] {
    order.push_back("once");
    click.RemoveListener(once);  // a one-shot confirm handler
  });
  click.AddListener([&] {
    order.push_back("always");
    // Adds one more listener on each click, which would run in the same click if delivery walked
    // the live list.
    click.AddListener([&] { order.push_back("added later"); });
  });
  click.Invoke();
  // This click goes to the listeners it started with.
  EXPECT_EQ(order, (std::vector<std::string>{"once", "always"}));
  order.clear();
  click.Invoke();
  // In the second click the one-shot is gone and the listener added during the first click runs.
  // "always" adds another one, which again has to wait, so "added later" appears once.
  EXPECT_EQ(order, (std::vector<std::string>{"always", "added later"}));
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0u);
  click.RemoveAllListeners();
  EXPECT_EQ(click.listenerCount(), 0u);
}

TEST_F(EventBindingTest, ContentCallsRunBeforeCodeListenersWithTheirArgument) {
  engine::MethodArg three;
  three.kind = engine::ArgKind::Int;
  three.i = 3;
  // Added first but expected last, which shows that content calls go ahead of code listeners
  // whatever the order of adding.
  click.AddListener([&] { target->heard.push_back("listener"); });
  // Points at the game object and not at the component, so "Count" has to be found on one of its
  // components.
  click.calls.push_back({Ref<engine::Object>(target->gameObject()), "Count", three});
  Bind("Ping");
  click.Invoke();
  EXPECT_EQ(target->heard, (std::vector<std::string>{"count 3", "ping", "listener"}));
}

}  // namespace
