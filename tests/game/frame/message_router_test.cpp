/*
 * Pins down how the router keeps subscriptions and delivers messages, on a router made directly
 * and without the service factory. Listeners append to one shared journal, so a whole delivery can
 * be compared as a list. Handlers are kept by exact message class and called in the order they
 * subscribed. Many tests change subscriptions while a delivery runs: removals from the delivered
 * class wait until its outermost delivery ends, while an addition to it cuts the delivery short
 * with a logged error. A handler's exception is logged by the router and does not reach the
 * raiser.
 */
#include "game/frame/message_router.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/trace.h"
#include "tests/support/test_runtime.h"

namespace message_router_test {
namespace {

using engine::LogLevel;
using GameMessages::AppOpenAdMessage;
using GameMessages::AppOpenAdState;
using GameMessages::InternetMessage;

// A message class derived from a subscribed one: a different message for the router.
class DetailedInternetMessage : public InternetMessage {};

// Records what it hears into a log shared by the test, so order across listeners shows.
class Listener : public engine::Behaviour {
 public:
  // The entry is written before the extra work runs, so a handler that throws or raises another
  // message has already left its mark. This is why a failing B still shows up as "B:offline".
  void OnInternet(const InternetMessage& msg) {
    journal->push_back(name() + (msg.isConnected ? ":online" : ":offline"));
    if (onInternet) onInternet(msg);
  }
  void OnDetailed(const DetailedInternetMessage&) { journal->push_back(name() + ":detailed"); }
  void OnAppOpen(const AppOpenAdMessage& msg) {
    // The state is written as its number, so CLOSED heard by C reads "C:appopen2".
    journal->push_back(name() + ":appopen" + std::to_string(int(msg.AppOpenAdState)));
  }

  // Not owned. It has to be set before the first message arrives, because the handlers write
  // through it without a check; Make does this.
  std::vector<std::string>* journal = nullptr;
  std::function<void(const InternetMessage&)> onInternet;  // extra work inside the handler
};

std::vector<std::string>* gFreeJournal = nullptr;
void FreeOnInternet(const InternetMessage&) {
  if (gFreeJournal) gFreeJournal->push_back("free");
}

// Builds a new callback on each call. Equality goes by object and function, so the result can also
// remove a subscription made with an earlier one.
Callback<const InternetMessage&> Internet(Listener* l) {
  return Callback<const InternetMessage&>(l, &Listener::OnInternet);
}

class MessageRouterTest : public ::testing::Test {
 protected:
  // The object's name doubles as the prefix of its journal entries.
  Listener* Make(const std::string& name) {
    auto* l = engine::GameObject::Create(name)->AddComponent<Listener>();
    l->journal = &journal;
    return l;
  }

  // Comes before the listeners in the declaration order, since Make creates their game objects in
  // this runtime.
  engine::Runtime rt{testing_support::QuietOptions()};
  MessageRouter router;
  std::vector<std::string> journal;
  Listener* a = Make("A");
  Listener* b = Make("B");
  Listener* c = Make("C");
};

TEST_F(MessageRouterTest, AddHandler_SameCallbackTwice_DeliversOnce) {
  router.AddHandler(Internet(a));
  router.AddHandler(Internet(a));  // built afresh: equal to the first
  // The overload that takes an object and a member function has to build an equal callback, so
  // this third add is dropped as well.
  router.AddHandler(a, &Listener::OnInternet);
  EXPECT_EQ(router.HandlerCount<InternetMessage>(), 1u);

  router.RaiseMessage(InternetMessage(true));
  EXPECT_EQ(journal, (std::vector<std::string>{"A:online"}));
}

TEST_F(MessageRouterTest, RaiseMessage_CallsEveryHandlerInSubscriptionOrder) {
  // Subscribing as C, A, B sets the expected order apart from both the alphabet and the order of
  // creation.
  router.AddHandler(Internet(c));
  router.AddHandler(Internet(a));
  router.AddHandler(Internet(b));
  // Makes A a listener of a second class, which must not add an entry when the first class is
  // raised.
  router.AddHandler(a, &Listener::OnAppOpen);
  router.RaiseMessage(InternetMessage(false));
  EXPECT_EQ(journal, (std::vector<std::string>{"C:offline", "A:offline", "B:offline"}));
}

TEST_F(MessageRouterTest, RaiseMessage_RoutesByExactClassOnly) {
  router.AddHandler(Internet(a));
  router.AddHandler(b, &Listener::OnDetailed);

  // The derived message would fit A's parameter type, but the router looks up the object's own
  // class and does not climb to its base.
  router.RaiseMessage(DetailedInternetMessage());
  EXPECT_EQ(journal, (std::vector<std::string>{"B:detailed"}))
      << "a subscriber of the base class does not hear the derived message";

  journal.clear();
  router.RaiseMessage(InternetMessage(true));
  EXPECT_EQ(journal, (std::vector<std::string>{"A:online"}));
}

TEST_F(MessageRouterTest, RaiseMessage_UnsubscribedClass_ReachesNobodyAndLogsNothing) {
  router.AddHandler(Internet(a));
  engine::LogCapture cap;
  // A class without subscribers is an ordinary case, not a failure, so the error log has to stay
  // empty.
  router.RaiseMessage(AppOpenAdMessage(AppOpenAdState::CLOSED));
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(cap.Count(LogLevel::Error), 0u);
}

TEST_F(MessageRouterTest, Payload_ArrivesAsRaised) {
  router.AddHandler(a, &Listener::OnAppOpen);
  // TIME_OUT is 3 and the default NONE is 0, hence the endings of the two entries.
  router.RaiseMessage(AppOpenAdMessage(AppOpenAdState::TIME_OUT));
  router.RaiseMessage(AppOpenAdMessage());
  EXPECT_EQ(journal, (std::vector<std::string>{"A:appopen3", "A:appopen0"}));
}

// The two numbers are indexes into the array {a, b, c}, so 0 and 2 mean that A removes C. The
// first delivery lists all three listeners in each case because the removal waits for the loop;
// the second shows its effect.
struct RemovalCase {
  const char* name;
  // Which listener removes which, from inside its handler.
  int remover;
  int removed;
  std::vector<std::string> firstDelivery;
  std::vector<std::string> secondDelivery;
};

TEST_F(MessageRouterTest, RemoveHandler_DuringDelivery_TakesEffectAfterTheLoop) {
  const std::vector<RemovalCase> cases = {
      {"a handler removes itself",
       0,
       0,
       {"A:online", "B:online", "C:online"},
       {"B:online", "C:online"}},
      {"a handler removes a later one",
       0,
       2,
       {"A:online", "B:online", "C:online"},
       {"A:online", "B:online"}},
      {"a handler removes an earlier one",
       2,
       0,
       {"A:online", "B:online", "C:online"},
       {"B:online", "C:online"}},
  };
  for (const RemovalCase& rc : cases) {
    // A new router per case keeps subscriptions apart. The listeners are shared between cases,
    // which is why their extra work is cleared before they subscribe.
    MessageRouter fresh;
    Listener* listeners[] = {a, b, c};
    for (Listener* l : listeners) {
      l->onInternet = nullptr;
      fresh.AddHandler(Internet(l));
    }
    Listener* removed = listeners[rc.removed];
    listeners[rc.remover]->onInternet = [&fresh, removed](const InternetMessage&) {
      fresh.RemoveHandler(Internet(removed));
    };
    engine::LogCapture cap;

    journal.clear();
    fresh.RaiseMessage(InternetMessage(true));
    EXPECT_EQ(journal, rc.firstDelivery) << rc.name;
    // The waiting removal is carried out before RaiseMessage returns, so three handlers are down
    // to two here.
    EXPECT_EQ(fresh.HandlerCount<InternetMessage>(), 2u) << rc.name;

    // Cleared so that the second delivery shows the effect of the first removal alone. The lambda
    // also refers to fresh, which ends with this round of the loop.
    listeners[rc.remover]->onInternet = nullptr;
    journal.clear();
    fresh.RaiseMessage(InternetMessage(true));
    EXPECT_EQ(journal, rc.secondDelivery) << rc.name;
    EXPECT_EQ(cap.Count(LogLevel::Error), 0u) << rc.name;
  }
  for (Listener* l : {a, b, c}) l->onInternet = nullptr;
}

TEST_F(MessageRouterTest, RemoveHandler_OutsideDelivery_RemovesAtOnce) {
  router.AddHandler(Internet(a));
  router.AddHandler(Internet(b));
  router.RemoveHandler(Internet(a));
  router.RemoveHandler(Internet(c));  // never subscribed: nothing happens
  // No message has been raised yet: with no loop running there is nothing to wait for, and the
  // count drops right after the call.
  EXPECT_EQ(router.HandlerCount<InternetMessage>(), 1u);
  router.RaiseMessage(InternetMessage(true));
  EXPECT_EQ(journal, (std::vector<std::string>{"B:online"}));
}

TEST_F(MessageRouterTest, RemoveHandler_OfAnotherClassDuringDelivery_TakesEffectAtOnce) {
  router.AddHandler(Internet(a));
  router.AddHandler(b, &Listener::OnAppOpen);
  // B leaves a class that has no delivery running, so there is no loop over its handlers to
  // protect.
  a->onInternet = [this](const InternetMessage&) { router.RemoveHandler(b, &Listener::OnAppOpen); };
  router.RaiseMessage(InternetMessage(true));
  a->onInternet = nullptr;
  EXPECT_EQ(router.HandlerCount<AppOpenAdMessage>(), 0u);
  router.RaiseMessage(AppOpenAdMessage(AppOpenAdState::CLOSED));
  EXPECT_EQ(journal, (std::vector<std::string>{"A:online"}));
}

// A message raised from inside a handler must not disturb the delivery around it: the
// outer delivery still defers its removals, and none of them is lost.
TEST_F(MessageRouterTest, NestedRaise_KeepsTheOuterDeliverysRemovals) {
  // Both orders are tried because the nested delivery ends first. Its end must not use up a
  // removal meant for the outer one, nor make the router believe that no delivery is running when
  // the removal comes afterwards.
  struct Case {
    const char* name;
    bool removeBeforeNestedRaise;  // else after it
  };
  for (const Case& tc : {Case{"removal asked before the nested raise", true},
                         Case{"removal asked after the nested raise", false}}) {
    MessageRouter fresh;
    fresh.AddHandler(Internet(a));
    fresh.AddHandler(Internet(b));
    fresh.AddHandler(c, &Listener::OnAppOpen);
    a->onInternet = [&fresh, &tc, this](const InternetMessage&) {
      if (tc.removeBeforeNestedRaise) fresh.RemoveHandler(Internet(b));
      fresh.RaiseMessage(AppOpenAdMessage(AppOpenAdState::CLOSED));
      if (!tc.removeBeforeNestedRaise) fresh.RemoveHandler(Internet(b));
    };
    engine::LogCapture cap;
    journal.clear();
    fresh.RaiseMessage(InternetMessage(true));
    a->onInternet = nullptr;
    // B still hears the message although A has removed it, since the outer loop was already under
    // way. Afterwards A is left for InternetMessage and C, untouched, for AppOpenAdMessage.
    EXPECT_EQ(journal, (std::vector<std::string>{"A:online", "C:appopen2", "B:online"})) << tc.name;
    EXPECT_EQ(cap.Count(LogLevel::Error), 0u) << tc.name;
    EXPECT_EQ(fresh.HandlerCount<InternetMessage>(), 1u) << tc.name;
    EXPECT_EQ(fresh.HandlerCount<AppOpenAdMessage>(), 1u) << tc.name;
  }
}

TEST_F(MessageRouterTest, NestedRaiseOfTheSameClass_DefersRemovalsUntilTheOuterDeliveryEnds) {
  router.AddHandler(Internet(a));
  router.AddHandler(Internet(b));
  int depth = 0;
  a->onInternet = [this, &depth](const InternetMessage&) {
    // On the nested message depth is already 1, so A returns here. Without this, each delivery
    // would raise another one without end.
    if (depth++ > 0) return;
    router.RaiseMessage(InternetMessage(false));
    router.RemoveHandler(Internet(b));
  };
  b->onInternet = [this](const InternetMessage& msg) {
    // Acts on the nested message, the one raised with false, so a removal asked for in the inner
    // delivery and one from the outer wait together.
    if (!msg.isConnected) router.RemoveHandler(Internet(a));
  };
  engine::LogCapture cap;
  router.RaiseMessage(InternetMessage(true));
  a->onInternet = nullptr;
  b->onInternet = nullptr;
  // A hears online and raises offline, which reaches A and B, and B asks for A's removal. Back in
  // the outer handler A asks for B's removal, and the outer loop still goes on to B. Carrying out
  // the first removal when the inner delivery ended would have changed the list under the outer
  // loop.
  EXPECT_EQ(journal, (std::vector<std::string>{"A:online", "A:offline", "B:offline", "B:online"}));
  EXPECT_EQ(cap.Count(LogLevel::Error), 0u);
  // Both waiting removals were carried out, so neither depth lost its own.
  EXPECT_EQ(router.HandlerCount<InternetMessage>(), 0u);
}

TEST_F(MessageRouterTest, RemovalDuringAFailingDelivery_StillTakesEffect) {
  router.AddHandler(Internet(a));
  router.AddHandler(Internet(b));
  a->onInternet = [this](const InternetMessage&) {
    router.RemoveHandler(Internet(b));
    // Thrown after the removal was asked for, so the delivery ends through the exception; the
    // waiting removal has to be carried out on that way out too.
    throw std::runtime_error("boom");
  };
  engine::LogCapture cap;
  router.RaiseMessage(InternetMessage(true));
  a->onInternet = nullptr;
  EXPECT_EQ(cap.Count(LogLevel::Error), 1u);
  // The handler left is A: throwing does not cost a handler its subscription.
  EXPECT_EQ(router.HandlerCount<InternetMessage>(), 1u);
}

TEST_F(MessageRouterTest, FailingHandler_IsLoggedWithTheExactTextAndStopsThatDelivery) {
  router.AddHandler(Internet(a));
  router.AddHandler(Internet(b));
  router.AddHandler(Internet(c));
  b->onInternet = [](const InternetMessage&) { throw std::runtime_error("no network stack"); };
  engine::LogCapture cap;

  router.RaiseMessage(InternetMessage(false));

  // The text joins the full class name of the message, the type of the exception and its own
  // message, in that order.
  EXPECT_TRUE(cap.Contains(LogLevel::Error,
                           "Exception while raising message GameMessages::InternetMessage: "
                           "std::runtime_error: no network stack"));
  EXPECT_EQ(journal, (std::vector<std::string>{"A:offline", "B:offline"}))
      << "the handlers after the failing one do not hear the message";

  // The router stays usable, and no delivery is left marked as running: a removal now
  // applies at once.
  router.RemoveHandler(Internet(b));
  EXPECT_EQ(router.HandlerCount<InternetMessage>(), 2u);
  journal.clear();
  router.RaiseMessage(InternetMessage(true));
  EXPECT_EQ(journal, (std::vector<std::string>{"A:online", "C:online"}));
  b->onInternet = nullptr;
}

TEST_F(MessageRouterTest, AddingToTheDeliveredClass_EndsTheDeliveryWithTheLoggedFailure) {
  router.AddHandler(Internet(a));
  router.AddHandler(Internet(b));
  // The change is noticed when the loop moves on to its next handler, so A's handler still
  // finishes and B is not called.
  a->onInternet = [this](const InternetMessage&) { router.AddHandler(Internet(c)); };
  engine::LogCapture cap;

  router.RaiseMessage(InternetMessage(true));
  a->onInternet = nullptr;

  // The router's own failure is logged in the same form as an exception thrown by a handler.
  EXPECT_TRUE(cap.Contains(LogLevel::Error,
                           "Exception while raising message GameMessages::InternetMessage: "
                           "engine::InvalidOperationException: Collection was modified; "
                           "enumeration operation may not execute."));
  EXPECT_EQ(journal, (std::vector<std::string>{"A:online"}));
  // Ending the delivery does not undo the addition, so A, B and C are all subscribed for the next
  // message.
  EXPECT_EQ(router.HandlerCount<InternetMessage>(), 3u) << "the subscription itself was made";
}

TEST_F(MessageRouterTest, AddingToAnotherClassDuringDelivery_IsFine) {
  router.AddHandler(Internet(a));
  router.AddHandler(Internet(b));
  // Additions disturb a delivery just when they go to the class being delivered. C joins the list
  // of another class, so the loop carries on to B.
  a->onInternet = [this](const InternetMessage&) { router.AddHandler(c, &Listener::OnAppOpen); };
  engine::LogCapture cap;
  router.RaiseMessage(InternetMessage(true));
  a->onInternet = nullptr;
  EXPECT_EQ(journal, (std::vector<std::string>{"A:online", "B:online"}));
  EXPECT_EQ(cap.Count(LogLevel::Error), 0u);
}

TEST_F(MessageRouterTest, NullMessage_IsLoggedAsAFailure) {
  engine::LogCapture cap;
  // The null is caught inside the router and the caller sees no exception. There is no object to
  // take a class name from, so the logged text has nothing between "message" and the colon.
  router.RaiseMessage(static_cast<const GameMessages::Message*>(nullptr));
  EXPECT_TRUE(cap.Contains(LogLevel::Error,
                           "Exception while raising message : std::invalid_argument: there is "
                           "no message to raise"));
}

TEST_F(MessageRouterTest, Reset_DropsTheSubscriptionsOfEveryClass) {
  router.AddHandler(Internet(a));
  // A second class is subscribed because a reset that cleared a single list would otherwise go
  // unnoticed.
  router.AddHandler(b, &Listener::OnAppOpen);
  router.Reset();
  router.RaiseMessage(InternetMessage(true));
  router.RaiseMessage(AppOpenAdMessage(AppOpenAdState::OPENING));
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(router.HandlerCount<InternetMessage>(), 0u);
}

TEST_F(MessageRouterTest, Reset_DuringDelivery_LetsTheRunningDeliveryFinish) {
  router.AddHandler(Internet(a));
  router.AddHandler(Internet(b));
  // Unlike an addition, a reset in mid-delivery causes no error and B is still called, so the
  // running loop has to hold on to the handlers it began with.
  a->onInternet = [this](const InternetMessage&) { router.Reset(); };
  engine::LogCapture cap;
  router.RaiseMessage(InternetMessage(true));
  a->onInternet = nullptr;
  EXPECT_EQ(journal, (std::vector<std::string>{"A:online", "B:online"}));
  EXPECT_EQ(cap.Count(LogLevel::Error), 0u);
  EXPECT_EQ(router.HandlerCount<InternetMessage>(), 0u);
}

TEST_F(MessageRouterTest, DestroyedSubscriber_IsSkipped) {
  router.AddHandler(Internet(a));
  router.AddHandler(Internet(b));
  engine::Destroy(&a->gameObject());
  rt.Flush();  // gone, memory and all; it never unsubscribed

  // A's callback notices that its target is gone and does not run. That is not treated as a
  // failure, so the loop moves on to B.
  router.RaiseMessage(InternetMessage(true));
  EXPECT_EQ(journal, (std::vector<std::string>{"B:online"}));
}

TEST_F(MessageRouterTest, FreeFunctionHandler_HasNoTargetAndIsRemovedByAnEqualCallback) {
  std::vector<std::string> freeJournal;
  gFreeJournal = &freeJournal;
  router.AddHandler(Callback<const InternetMessage&>(&FreeOnInternet));
  // Without a target the function alone decides equality, so this is a duplicate and the first
  // raise leaves one entry.
  router.AddHandler(Callback<const InternetMessage&>(&FreeOnInternet));
  router.RaiseMessage(InternetMessage(true));
  // A callback built anew from the same function is enough to find the subscription; the raise
  // that follows adds nothing.
  router.RemoveHandler(Callback<const InternetMessage&>(&FreeOnInternet));
  router.RaiseMessage(InternetMessage(true));
  // Cleared before the local vector goes out of scope, so that no later call can write through the
  // pointer.
  gFreeJournal = nullptr;
  EXPECT_EQ(freeJournal, (std::vector<std::string>{"free"}));
}

TEST_F(MessageRouterTest, NestedRaise_RunsToCompletionInsideTheOuterHandler) {
  router.AddHandler(Internet(a));
  router.AddHandler(Internet(b));
  router.AddHandler(c, &Listener::OnAppOpen);
  a->onInternet = [this](const InternetMessage&) {
    router.RaiseMessage(AppOpenAdMessage(AppOpenAdState::CLOSED));
  };
  router.RaiseMessage(InternetMessage(true));
  a->onInternet = nullptr;
  // C's entry stands between A and B: a raise inside a handler is delivered on the spot and not
  // queued until the outer delivery is done.
  EXPECT_EQ(journal, (std::vector<std::string>{"A:online", "C:appopen2", "B:online"}));
}

TEST_F(MessageRouterTest, RaiseMessage_WritesAMessageTraceRecord) {
  std::vector<engine::TraceRecord> records;
  engine::Trace::SetWriter([&records](const engine::TraceRecord& r) { records.push_back(r); });
  router.RaiseMessage(AppOpenAdMessage(AppOpenAdState::CLOSED));
  router.RaiseMessage(InternetMessage(false));
  // The writer refers to the local vector, so it is taken out before the ASSERT below, which could
  // leave the test early.
  engine::Trace::SetWriter(nullptr);

  ASSERT_EQ(records.size(), 2u) << "traced even when nobody listens";
  using Fields = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(records[0].kind, "message");
  // The field values are ready-made JSON text. That is why the class name carries its own quotes
  // while the message's fields appear as a nested object.
  EXPECT_EQ(records[0].fields, (Fields{{"type", "\"GameMessages::AppOpenAdMessage\""},
                                       {"fields", "{\"AppOpenAdState\":\"CLOSED\"}"}}));
  EXPECT_EQ(records[1].fields, (Fields{{"type", "\"GameMessages::InternetMessage\""},
                                       {"fields", "{\"isConnected\":false}"}}));
}

TEST_F(MessageRouterTest, HandleNewSceneLoaded_WaitsOneFrameAndEnds) {
  StepSequence steps = router.HandleNewSceneLoaded();
  // True means that the sequence has paused with more to come, which is the one frame it waits;
  // the next step ends it.
  EXPECT_TRUE(steps.MoveNext());
  EXPECT_FALSE(steps.MoveNext());
  // Stepping past the end again shows that a finished sequence keeps answering false and does not
  // start over.
  EXPECT_FALSE(steps.MoveNext());
}

}  // namespace
}  // namespace message_router_test
