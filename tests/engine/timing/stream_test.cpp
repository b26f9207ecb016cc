/*
 * Checks push-style delivery and the handles that end it. Values go in through a Subject's OnNext
 * or through a source wrapped by Observable::Create, and reach callbacks registered with
 * Subscribe. Subscribe returns a Disposable, which can be disposed directly, tied to a component
 * or game object with AddTo, or collected in a CompositeDisposable. Owner-bound subscriptions need
 * the runtime, because Destroy takes effect only when a later frame flushes it. Many cases change
 * the set of subscribers during a delivery, where order and timing matter most.
 */
#include "engine/timing/stream.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "tests/support/test_runtime.h"

namespace engine {
namespace {

class Listener : public Behaviour {
 public:
  std::vector<int> seen;
};

class StreamTest : public ::testing::Test {
 protected:
  Runtime rt{testing_support::QuietOptions()};
};

TEST_F(StreamTest, Subject_DeliversToEverySubscriberInSubscriptionOrder) {
  Subject<int> subject;
  std::string log;
  // The returned handle is dropped here and delivery still works: letting go of a Disposable does
  // not unsubscribe.
  subject.Subscribe([&](const int& v) { log += "a" + std::to_string(v); });
  subject.Subscribe([&](const int& v) { log += "b" + std::to_string(v); });
  // A callback may leave out the value; it still takes its place in the subscription order.
  subject.Subscribe([&] { log += "c"; });
  subject.OnNext(1);
  subject.OnNext(2);
  EXPECT_EQ(log, "a1b1ca2b2c");
}

TEST_F(StreamTest, Subject_DisposedSubscription_GetsNothingMore) {
  Subject<int> subject;
  std::vector<int> seen;
  Disposable sub = subject.Subscribe([&](const int& v) { seen.push_back(v); });
  subject.OnNext(1);
  sub.Dispose();
  sub.Dispose();  // twice is harmless
  subject.OnNext(2);
  EXPECT_EQ(seen, (std::vector<int>{1}));
  EXPECT_EQ(subject.ObserverCount(), 0u);
}

TEST_F(StreamTest, Subject_SubscriberDisposingItselfDuringDelivery_OthersStillReceive) {
  Subject<int> subject;
  std::string log;
  // Declared before the subscription so that the callback can capture it by reference. It is
  // assigned by the time OnNext first runs the callback.
  Disposable first;
  first = subject.Subscribe([&](const int& v) {
    log += "a" + std::to_string(v);
    // Ends the subscription whose callback is running right now. It gets 1 but not 2, while the
    // subscriber after it gets both.
    first.Dispose();
  });
  subject.Subscribe([&](const int& v) { log += "b" + std::to_string(v); });
  subject.OnNext(1);
  subject.OnNext(2);
  EXPECT_EQ(log, "a1b1b2");
}

TEST_F(StreamTest, Subject_SubscriberDisposingALaterOneDuringDelivery_SkipsIt) {
  Subject<int> subject;
  std::string log;
  Disposable second;
  subject.Subscribe([&](const int&) {
    log += "a";
    // The second subscriber has not been reached yet for this value, so it must be skipped in this
    // same delivery, and the third must still be called.
    second.Dispose();
  });
  second = subject.Subscribe([&](const int&) { log += "b"; });
  subject.Subscribe([&](const int&) { log += "c"; });
  subject.OnNext(1);
  EXPECT_EQ(log, "ac");
}

TEST_F(StreamTest, Subject_SubscriberAddedDuringDelivery_GetsOnlyLaterValues) {
  Subject<int> subject;
  std::vector<int> late;
  bool added = false;
  subject.Subscribe([&](const int&) {
    // Without this guard, the second value would add another subscriber.
    if (added) return;
    added = true;
    subject.Subscribe([&](const int& v) { late.push_back(v); });
  });
  // The new subscriber joins while 1 is being delivered and must not receive it; 2 is its first
  // value.
  subject.OnNext(1);
  subject.OnNext(2);
  EXPECT_EQ(late, (std::vector<int>{2}));
}

TEST_F(StreamTest, Subject_ThrowingSubscriber_IsLoggedAndOthersStillReceive) {
  LogCapture cap;
  Subject<int> subject;
  std::vector<int> seen;
  // Subscribed first, so the exception comes before the other callback's turn. It is logged inside
  // OnNext and does not reach the caller.
  subject.Subscribe([](const int&) { throw std::runtime_error("boom"); });
  subject.Subscribe([&](const int& v) { seen.push_back(v); });
  subject.OnNext(7);
  EXPECT_TRUE(cap.Contains(LogLevel::Error, "std::runtime_error: boom"));
  EXPECT_EQ(seen, (std::vector<int>{7}));
}

TEST_F(StreamTest, Subject_AddToComponent_DropsTheSubscriptionOnceItIsDestroyed) {
  auto* go = GameObject::Create("listener");
  auto* listener = go->AddComponent<Listener>();
  Subject<int> subject;
  // The subscriber writes into the component: a call after it is freed fails under ASan.
  Disposable sub =
      subject.Subscribe([listener](const int& v) { listener->seen.push_back(v); }).AddTo(*listener);
  subject.OnNext(1);
  EXPECT_EQ(listener->seen, (std::vector<int>{1}));
  Destroy(go);
  rt.Frame();
  // Sends a value after the owner has been freed. The callback must not run, and by the end of
  // this call the subscription must be gone from the subject.
  subject.OnNext(2);
  EXPECT_TRUE(sub.IsDisposed());
  EXPECT_EQ(subject.ObserverCount(), 0u);
}

TEST_F(StreamTest, Subject_AddToGameObjectDestroyedLater_KeepsDeliveringUntilTheFlush) {
  auto* go = GameObject::Create("listener");
  Subject<int> subject;
  std::vector<int> seen;
  subject.Subscribe([&](const int& v) { seen.push_back(v); }).AddTo(*go);
  Destroy(go);
  subject.OnNext(1);  // destruction waits for the flush
  rt.Frame();
  subject.OnNext(2);
  EXPECT_EQ(seen, (std::vector<int>{1}));
}

TEST_F(StreamTest, Subject_DestroyedBeforeItsHandles_HandlesReadDisposed) {
  Disposable sub;
  {
    Subject<int> subject;
    sub = subject.Subscribe([](const int&) {});
    EXPECT_FALSE(sub.IsDisposed());
  }
  EXPECT_TRUE(sub.IsDisposed());
  // The subject no longer exists, so this late Dispose must do nothing and must not reach into it.
  sub.Dispose();
}

TEST_F(StreamTest, AsObservable_SubscribesToTheSubject) {
  Subject<std::string> subject;
  Stream<std::string> view = subject.AsObservable();
  std::vector<std::string> seen;
  Disposable sub = view.Subscribe([&](const std::string& s) { seen.push_back(s); });
  subject.OnNext("x");
  // The subscription made through the view is counted by the subject itself; the view keeps no
  // separate list.
  EXPECT_EQ(subject.ObserverCount(), 1u);
  sub.Dispose();
  EXPECT_EQ(subject.ObserverCount(), 0u);
  subject.OnNext("y");
  EXPECT_EQ(seen, (std::vector<std::string>{"x"}));
}

// A source like a message router: subscribing adds a handler, disposing removes it.
struct FakeRouter {
  std::vector<std::function<void(const int&)>> handlers;
  int added = 0;
  int removed = 0;
  void Send(int v) {
    // Iterates over a copy so that a handler may subscribe or dispose during the send without
    // invalidating the loop. A handler removed in the middle of a send is still called from the
    // copy.
    auto copy = handlers;
    for (auto& h : copy)
      if (h) h(v);
  }
  Stream<int> AsObservable() {
    return Observable::Create<int>([this](std::function<void(const int&)> observer) {
      // The slot is an index into handlers and stays valid because disposing clears the entry
      // instead of erasing it; erasing would shift the later slots.
      size_t slot = handlers.size();
      handlers.push_back(std::move(observer));
      ++added;
      // Captures the router by pointer, so the router has to outlive any subscription that may
      // still be disposed.
      return Disposable::Create([this, slot] {
        handlers[slot] = nullptr;
        ++removed;
      });
    });
  }
};

TEST_F(StreamTest, ObservableCreate_SubscribeAndDisposeRunTheSourceCodeOnce) {
  FakeRouter router;
  std::vector<int> seen;
  Disposable sub = router.AsObservable().Subscribe([&](const int& v) { seen.push_back(v); });
  EXPECT_EQ(router.added, 1);
  router.Send(1);
  sub.Dispose();
  // The second call must not run the source's removal code again, so removed stays at 1.
  sub.Dispose();
  router.Send(2);
  EXPECT_EQ(router.removed, 1);
  EXPECT_EQ(seen, (std::vector<int>{1}));
}

TEST_F(StreamTest, ObservableCreate_SourceCallingAfterDispose_ReachesNobody) {
  std::function<void(const int&)> leaked;
  Stream<int> stream = Observable::Create<int>([&](std::function<void(const int&)> observer) {
    // Keeps a copy of the observer beyond the subscription's life, to call it later as a careless
    // source would.
    leaked = observer;
    return Disposable::Create();  // a source that forgets to unhook
  });
  int calls = 0;
  Disposable sub = stream.Subscribe([&] { ++calls; });
  leaked(1);
  sub.Dispose();
  // The source never unhooked anything, so the stream itself has to drop this call.
  leaked(2);
  EXPECT_EQ(calls, 1);
}

TEST_F(StreamTest, ObservableCreate_AddToDestroyedOwner_RemovesTheHandlerAtTheNextDelivery) {
  FakeRouter router;
  auto* go = GameObject::Create("listener");
  auto* listener = go->AddComponent<Listener>();
  router.AsObservable()
      .Subscribe([listener](const int& v) { listener->seen.push_back(v); })
      .AddTo(*listener);
  router.Send(1);
  EXPECT_EQ(listener->seen, (std::vector<int>{1}));
  Destroy(go);
  rt.Frame();
  // The router does not know that the owner is gone; this send is what lets the stream notice and
  // run the removal. The listener has been freed, so the removal count is checked instead of its
  // seen list.
  router.Send(2);
  EXPECT_EQ(router.removed, 1);
}

TEST_F(StreamTest, Stream_DefaultConstructed_NeverDelivers) {
  Stream<int> none;
  Disposable sub = none.Subscribe([](const int&) {});
  // With no source to subscribe to, the handle comes back already disposed.
  EXPECT_TRUE(sub.IsDisposed());
}

// ---- Disposable / CompositeDisposable ---------------------------------------------------

TEST_F(StreamTest, Disposable_RunsItsActionOnceAndAttachedHandlesToo) {
  int outer = 0;
  int inner = 0;
  Disposable d = Disposable::Create([&] { ++outer; });
  d.Attach(Disposable::Create([&] { ++inner; }));
  // Copies share one state: disposing either runs the action and the attached handle once, and the
  // other then reads disposed.
  Disposable copy = d;
  copy.Dispose();
  d.Dispose();
  EXPECT_EQ(outer, 1);
  EXPECT_EQ(inner, 1);
  EXPECT_TRUE(d.IsDisposed());
  // Attaching to a disposed handle disposes at once.
  d.Attach(Disposable::Create([&] { ++inner; }));
  EXPECT_EQ(inner, 2);
}

TEST_F(StreamTest, Disposable_Empty_ReadsDisposed) {
  Disposable d;
  EXPECT_TRUE(d.IsDisposed());
  EXPECT_FALSE(d.CheckAlive());
  d.Dispose();
}

TEST_F(StreamTest, CompositeDisposable_DisposesAllAndLaterAddsAtOnce) {
  std::string log;
  CompositeDisposable group;
  Disposable::Create([&] { log += "a"; }).AddTo(group);
  group.Add(Disposable::Create([&] { log += "b"; }));
  EXPECT_EQ(group.Count(), 2u);
  group.Dispose();
  EXPECT_EQ(log, "ab");
  // A disposed group stays closed, so a late addition is disposed on the spot instead of being
  // kept with nobody left to end it.
  group.Add(Disposable::Create([&] { log += "c"; }));
  EXPECT_EQ(log, "abc");
  EXPECT_TRUE(group.IsDisposed());
}

TEST_F(StreamTest, CompositeDisposable_ClearKeepsItUsable_DestructorDisposesTheRest) {
  std::string log;
  {
    CompositeDisposable group;
    group.Add(Disposable::Create([&] { log += "a"; }));
    // Disposes what the group holds now but leaves the group open, so b is kept until the
    // destructor runs at the end of the block.
    group.Clear();
    group.Add(Disposable::Create([&] { log += "b"; }));
    EXPECT_EQ(log, "a");
    EXPECT_FALSE(group.IsDisposed());
  }
  EXPECT_EQ(log, "ab");
}

TEST_F(StreamTest, CompositeDisposable_SubjectSubscriptions_StopTogether) {
  Subject<int> subject;
  CompositeDisposable group;
  int calls = 0;
  subject.Subscribe([&] { ++calls; }).AddTo(group);
  subject.Subscribe([&] { ++calls; }).AddTo(group);
  subject.OnNext(0);
  group.Dispose();
  subject.OnNext(0);
  // Two subscribers receive the first value, which makes 2; the value sent after the group was
  // disposed adds nothing.
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(subject.HasObservers());
}

}  // namespace
}  // namespace engine
