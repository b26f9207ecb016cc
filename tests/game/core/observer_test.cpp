/*
 * Checks the message bus that gameplay components talk through: who is called, in what order, with
 * which payload, and what happens when subscriptions change during a delivery. Test components
 * append their names to one shared journal when called, so comparing that vector checks both the
 * receivers and their order. A publish goes from Notify through the topic's subscribers to a
 * handler, which may run an extra hook that publishes, subscribes or throws. The bus belongs to
 * the current runtime, so the fixture builds a runtime before it fetches the bus. Trace records
 * and topic strings are pinned as well.
 */
#include "game/core/observer.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/core/trace.h"
#include "engine/scene/scene_manager.h"
#include "game/core/enemy_dead_data.h"
#include "game/core/observer_name.h"
#include "tests/support/test_runtime.h"

namespace observer_test {
namespace {

// A gameplay component that subscribes like the game's do: with a callback built from
// itself and its handler.
class Subscriber : public engine::Behaviour {
 public:
  // The name and payload are recorded before the hook runs, so a call still shows in the journal
  // when the hook throws or breaks the delivery.
  void OnTopic(const std::any& data) {
    journal->push_back(name());
    received.push_back(data);
    if (onTopic) onTopic(data);
  }
  // A second handler on the same component, used to show that the handler is part of a
  // subscription's identity. The suffix tells its journal entries apart from those of OnTopic.
  void OnOther(const std::any&) { journal->push_back(name() + ":other"); }

  // Builds a new callback object on each call. Removal still works with it because the bus
  // compares the component and the handler, not the callback instance.
  CallBackObserver Handler() { return CallBackObserver(this, &Subscriber::OnTopic); }

  // Not owned, and dereferenced without a check, so it must be set before the first delivery. Make
  // does this for the fixture's components.
  std::vector<std::string>* journal = nullptr;
  std::vector<std::any> received;
  std::function<void(const std::any&)> onTopic;  // extra work inside the handler
};

struct Unlisted {};  // a payload type the trace has no special form for

class ObserverTest : public ::testing::Test {
 protected:
  Subscriber* Make(const std::string& name) {
    auto* s = engine::GameObject::Create(name)->AddComponent<Subscriber>();
    s->journal = &journal;
    return s;
  }

  // Members are initialised in the order they are declared. The runtime has to come first, since
  // the bus below is looked up in it and the components are created in it.
  engine::Runtime rt{testing_support::QuietOptions()};
  Observer& bus = Observer::Instance();
  std::vector<std::string> journal;
  Subscriber* a = Make("A");
  Subscriber* b = Make("B");
};

TEST_F(ObserverTest, Instance_IsOneBusPerRuntime) {
  EXPECT_EQ(&Observer::Instance(), &bus);
  bus.AddObserver("TOPIC", a->Handler());
  {
    // While this inner runtime is alive, Instance() gives its bus instead of the outer one, so the
    // topic added above is not found there. The check after the block goes through the reference
    // to the outer bus, whose topic is still present.
    engine::Runtime other(testing_support::QuietOptions());
    EXPECT_FALSE(Observer::Instance().HasTopic("TOPIC")) << "a fresh runtime has a fresh bus";
  }
  EXPECT_TRUE(bus.HasTopic("TOPIC"));
}

// Publishing, removing and asking for the set all create an unknown topic as a side effect.
// HasTopic therefore says that a topic has been named, not that somebody listens to it.
TEST_F(ObserverTest, NamingANewTopic_CallsNobodyAndLeavesAnEmptySet) {
  struct Case {
    const char* name;
    std::function<void(Observer&, const std::string&)> use;
  };
  const std::vector<Case> cases = {
      {"Notify", [](Observer& o, const std::string& t) { o.Notify(t); }},
      {"Notify with payload", [](Observer& o, const std::string& t) { o.Notify(t, 5); }},
      {"RemoveObserver",
       [this](Observer& o, const std::string& t) { o.RemoveObserver(t, a->Handler()); }},
      {"CreateListObserverForTopic",
       [](Observer& o, const std::string& t) { o.CreateListObserverForTopic(t); }},
  };
  bus.AddObserver("SOMETHING_ELSE", a->Handler());
  for (const Case& c : cases) {
    // Each case gets a topic of its own, such as "NEW_Notify", because a name used by an earlier
    // case would already exist.
    const std::string topic = std::string("NEW_") + c.name;
    ASSERT_FALSE(bus.HasTopic(topic));
    c.use(bus, topic);
    // This has to be asked before the count below, because CreateListObserverForTopic would itself
    // create the topic and hide a call that had not.
    EXPECT_TRUE(bus.HasTopic(topic)) << c.name;
    EXPECT_EQ(bus.CreateListObserverForTopic(topic).Count(), 0u) << c.name;
  }
  EXPECT_TRUE(journal.empty());
}

// The two callbacks are separate objects, but they name the same component and handler. The topic
// keeps one of them, so enabling a component twice does not double its reactions.
TEST_F(ObserverTest, AddObserver_SameHandlerOfSameObjectTwice_IsCalledOnce) {
  bus.AddObserver(ObserverName::KILL_HOST, CallBackObserver(a, &Subscriber::OnTopic));
  bus.AddObserver(ObserverName::KILL_HOST, CallBackObserver(a, &Subscriber::OnTopic));
  bus.Notify(ObserverName::KILL_HOST);
  EXPECT_EQ(journal, (std::vector<std::string>{"A"}));
}

// A subscription is the pair of component and handler: changing either half makes a new one.
// Delivery follows the order of subscription, hence A, B and then A's second handler.
TEST_F(ObserverTest, Subscribers_AreDistinctByObjectAndByHandler) {
  bus.AddObserver(ObserverName::LOSES, CallBackObserver(a, &Subscriber::OnTopic));
  bus.AddObserver(ObserverName::LOSES, CallBackObserver(b, &Subscriber::OnTopic));
  bus.AddObserver(ObserverName::LOSES, CallBackObserver(a, &Subscriber::OnOther));
  bus.Notify(ObserverName::LOSES);
  EXPECT_EQ(journal, (std::vector<std::string>{"A", "B", "A:other"}));
}

TEST_F(ObserverTest, RemoveObserver_WithAFreshlyBuiltCallback_RemovesTheEarlierOne) {
  bus.AddObserver(ObserverName::REVIVE, CallBackObserver(a, &Subscriber::OnTopic));
  bus.AddObserver(ObserverName::REVIVE, CallBackObserver(b, &Subscriber::OnTopic));
  bus.RemoveObserver(ObserverName::REVIVE, CallBackObserver(a, &Subscriber::OnTopic));
  // B is subscribed with OnTopic, not OnOther, so this pair matches nothing. The call leaves B's
  // real subscription alone and raises no error.
  bus.RemoveObserver(ObserverName::REVIVE, CallBackObserver(b, &Subscriber::OnOther));  // not there
  bus.Notify(ObserverName::REVIVE);
  EXPECT_EQ(journal, (std::vector<std::string>{"B"}));
  EXPECT_EQ(bus.CreateListObserverForTopic(ObserverName::REVIVE).Count(), 1u);
}

TEST_F(ObserverTest, Topics_AreExactCaseSensitiveStrings) {
  bus.AddObserver("WIN", a->Handler());
  bus.AddObserver("win", b->Handler());
  bus.Notify(ObserverName::WIN);
  EXPECT_EQ(journal, (std::vector<std::string>{"A"}));
}

// The constant UNLOCK_SKIN holds the text "UNLOCK_SKILL". A listener registered under the literal
// "UNLOCK_SKIN" hears nothing, so B stays out of the journal; use the constant on both sides.
TEST_F(ObserverTest, SkinPurchaseTopic_TravelsAsUnlockSkill) {
  bus.AddObserver("UNLOCK_SKILL", a->Handler());
  bus.AddObserver("UNLOCK_SKIN", b->Handler());
  bus.Notify(ObserverName::UNLOCK_SKIN, b);  // a shop slot passes itself
  EXPECT_EQ(journal, (std::vector<std::string>{"A"}));
  ASSERT_EQ(a->received.size(), 1u);
  // An any_cast matches the stored type exactly and does not convert between class pointers. A
  // receiver has to name the pointer type that the publisher passed, here Subscriber*, and not a
  // base class.
  EXPECT_EQ(std::any_cast<Subscriber*>(a->received[0]), b);
}

TEST_F(ObserverTest, WinPayload_CarriesTheBossFlag) {
  struct Case {
    const char* publisher;
    bool bossLevel;
  };
  const std::vector<Case> cases = {{"boss kill", true}, {"end-point walk", false}};
  bus.AddObserver(ObserverName::WIN, a->Handler());
  for (const Case& c : cases) {
    a->received.clear();
    bus.Notify(ObserverName::WIN, c.bossLevel);
    ASSERT_EQ(a->received.size(), 1u) << c.publisher;
    // The type is checked before the cast because a flag sent as another type, such as int, would
    // make any_cast<bool> throw in the receiver.
    ASSERT_EQ(a->received[0].type(), typeid(bool)) << c.publisher << ": the bool arrives boxed";
    EXPECT_EQ(std::any_cast<bool>(a->received[0]), c.bossLevel) << c.publisher;
  }
}

TEST_F(ObserverTest, Payloads_RoundTrip) {
  bus.AddObserver(ObserverName::ENEMY_DIE, a->Handler());
  bus.Notify(ObserverName::ENEMY_DIE, EnemyDeadData{25, engine::Vector3(1.5f, 0, -2)});
  // The literal is stored as std::string and not as const char*, so receivers cast to std::string
  // and do not depend on the lifetime of the publisher's text.
  bus.Notify(ObserverName::ENEMY_DIE, "text");
  bus.Notify(ObserverName::ENEMY_DIE);

  ASSERT_EQ(a->received.size(), 3u);
  const auto& dead = std::any_cast<const EnemyDeadData&>(a->received[0]);
  EXPECT_EQ(dead.goldReward, 25);
  EXPECT_EQ(dead.pos, engine::Vector3(1.5f, 0, -2));
  EXPECT_EQ(std::any_cast<std::string>(a->received[1]), "text") << "a literal arrives as a string";
  EXPECT_FALSE(a->received[2].has_value()) << "no payload arrives as an empty any";
}

// Notify is synchronous and may be called from inside a handler. A publishes the second topic, C
// runs to its end, and then B gets the first topic: A, C, B. Code after a publish can rely on its
// subscribers having finished.
TEST_F(ObserverTest, NestedPublish_RunsToCompletionBeforeTheOuterDeliveryGoesOn) {
  Subscriber* c = Make("C");
  bus.AddObserver(ObserverName::CLICK_TO_PLAY, a->Handler());
  bus.AddObserver(ObserverName::CLICK_TO_PLAY, b->Handler());
  bus.AddObserver(ObserverName::OPEN_SELLECT_SKILL, c->Handler());
  a->onTopic = [this](const std::any&) { bus.Notify(ObserverName::OPEN_SELLECT_SKILL); };
  bus.Notify(ObserverName::CLICK_TO_PLAY);
  a->onTopic = nullptr;
  EXPECT_EQ(journal, (std::vector<std::string>{"A", "C", "B"}));
}

// Adding to or removing from the topic being delivered is an error. The change itself succeeds,
// and the exception comes when the delivery moves on from A, so B is not called in any of the
// three cases, even where B stays subscribed.
TEST_F(ObserverTest, ChangingTheDeliveredTopic_FailsAtTheNextStep) {
  struct Case {
    const char* name;
    std::function<void(Observer&, Subscriber* self, Subscriber* other)> change;
  };
  const std::vector<Case> cases = {
      {"a subscriber adds another",
       [](Observer& o, Subscriber* self, Subscriber*) {
         o.AddObserver(ObserverName::USE_KEY, CallBackObserver(self, &Subscriber::OnOther));
       }},
      {"a subscriber removes itself",
       [](Observer& o, Subscriber* self, Subscriber*) {
         o.RemoveObserver(ObserverName::USE_KEY, self->Handler());
       }},
      {"a subscriber removes a later one",
       [](Observer& o, Subscriber*, Subscriber* other) {
         o.RemoveObserver(ObserverName::USE_KEY, other->Handler());
       }},
  };
  for (const Case& c : cases) {
    const std::string topic = ObserverName::USE_KEY;
    // Start every case from the same set: A, then B.
    bus.RemoveObserver(topic, CallBackObserver(a, &Subscriber::OnOther));
    // Both are removed and added again to restore the order. The second case drops A, and adding
    // just A back would put it behind B, so the next delivery would start with the wrong
    // subscriber. Removing an absent handler does nothing, which makes this work in the first
    // round too.
    bus.RemoveObserver(topic, a->Handler());
    bus.RemoveObserver(topic, b->Handler());
    bus.AddObserver(topic, a->Handler());
    bus.AddObserver(topic, b->Handler());
    a->onTopic = [&](const std::any&) { c.change(bus, a, b); };
    journal.clear();
    EXPECT_THROW(bus.Notify(topic), engine::InvalidOperationException) << c.name;
    EXPECT_EQ(journal, (std::vector<std::string>{"A"})) << c.name;
    // The hook refers to the loop's current case, so it is cleared before that reference goes out
    // of use.
    a->onTopic = nullptr;
  }
}

// The ban covers only the topic in delivery. The hook creates the new topic NEW_HOST and takes B
// off USE_KEY, yet B still receives PICK_UP_KEY, because each topic has its own set.
TEST_F(ObserverTest, ChangingAnotherTopicDuringDelivery_IsFine) {
  bus.AddObserver(ObserverName::PICK_UP_KEY, a->Handler());
  bus.AddObserver(ObserverName::PICK_UP_KEY, b->Handler());
  bus.AddObserver(ObserverName::USE_KEY, b->Handler());
  a->onTopic = [this](const std::any&) {
    bus.AddObserver(ObserverName::NEW_HOST, a->Handler());
    bus.RemoveObserver(ObserverName::USE_KEY, b->Handler());
  };
  EXPECT_NO_THROW(bus.Notify(ObserverName::PICK_UP_KEY));
  a->onTopic = nullptr;
  EXPECT_EQ(journal, (std::vector<std::string>{"A", "B"}));
}

// The bus does not catch what a handler throws. The exception leaves Notify with its type intact,
// and subscribers later in the order, here B, miss the message.
TEST_F(ObserverTest, FailingSubscriber_ReachesThePublisherAndStopsTheDelivery) {
  bus.AddObserver(ObserverName::BOSS_DIE, a->Handler());
  bus.AddObserver(ObserverName::BOSS_DIE, b->Handler());
  a->onTopic = [](const std::any&) { throw std::runtime_error("broken handler"); };
  EXPECT_THROW(bus.Notify(ObserverName::BOSS_DIE), std::runtime_error);
  a->onTopic = nullptr;
  EXPECT_EQ(journal, (std::vector<std::string>{"A"}));
}

// A subscription does not keep its component alive, and the bus checks for a dead one before
// calling it. A component destroyed without unsubscribing therefore costs a leftover entry, not a
// call into freed memory.
TEST_F(ObserverTest, DestroyedSubscriber_IsSkipped) {
  bus.AddObserver(ObserverName::NEW_HOST, a->Handler());
  bus.AddObserver(ObserverName::NEW_HOST, b->Handler());
  engine::Destroy(&a->gameObject());
  rt.Flush();  // gone, memory and all; it never unsubscribed
  bus.Notify(ObserverName::NEW_HOST);
  EXPECT_EQ(journal, (std::vector<std::string>{"B"}));
}

TEST(ObserverSceneTest, Subscriptions_OutliveSceneChanges) {
  engine::Runtime rt(testing_support::QuietOptions(testing_support::FixtureDir("frame")));
  rt.scenes().LoadScene("Empty");
  std::vector<std::string> journal;
  auto* kept = engine::GameObject::Create("Kept")->AddComponent<Subscriber>();
  auto* local = engine::GameObject::Create("Local")->AddComponent<Subscriber>();
  kept->journal = local->journal = &journal;
  // Moves "Kept" out of the scene that the next load discards. "Local" stays there and is
  // destroyed, which gives one living and one dead subscription on the same topic.
  engine::DontDestroyOnLoad(&kept->gameObject());
  Observer::Instance().AddObserver(ObserverName::SELLECT_SKILL_COMPLETE, kept->Handler());
  Observer::Instance().AddObserver(ObserverName::SELLECT_SKILL_COMPLETE, local->Handler());

  rt.scenes().LoadScene("Empty");  // the old scene and "Local" go

  Observer::Instance().Notify(ObserverName::SELLECT_SKILL_COMPLETE);
  EXPECT_EQ(journal, (std::vector<std::string>{"Kept"}));
  EXPECT_EQ(
      Observer::Instance().CreateListObserverForTopic(ObserverName::SELLECT_SKILL_COMPLETE).Count(),
      2u)
      << "the bus is not cleared; the dead subscription stays and is skipped";
}

// Nobody subscribes to "T", so these records show that a publish is traced even without listeners.
// Payloads are written as JSON text: strings are quoted and escaped, an empty payload and a null
// object both become null, and a type without a special form is given by its type name.
TEST_F(ObserverTest, Notify_WritesATopicTraceRecordWithAPayloadSummary) {
  struct Case {
    const char* name;
    std::function<void(Observer&)> publish;
    std::string payload;
  };
  const std::vector<Case> cases = {
      {"no payload", [](Observer& o) { o.Notify("T"); }, "null"},
      {"true", [](Observer& o) { o.Notify("T", true); }, "true"},
      {"false", [](Observer& o) { o.Notify("T", false); }, "false"},
      {"integer", [](Observer& o) { o.Notify("T", 7); }, "7"},
      {"float", [](Observer& o) { o.Notify("T", 2.5f); }, "2.5"},
      {"string", [](Observer& o) { o.Notify("T", std::string("a\"b")); }, "\"a\\\"b\""},
      {"enemy dead data",
       [](Observer& o) {
         o.Notify("T", EnemyDeadData{25, engine::Vector3(1, 2, 3)});
       },
       "{\"goldReward\":25,\"pos\":[1,2,3]}"},
      {"engine object", [this](Observer& o) { o.Notify("T", b); },
       "\"B (observer_test::Subscriber)\""},
      {"engine object handle", [this](Observer& o) { o.Notify("T", engine::Ref<Subscriber>(b)); },
       "\"B (observer_test::Subscriber)\""},
      {"null object", [](Observer& o) { o.Notify("T", static_cast<Subscriber*>(nullptr)); },
       "null"},
      {"other type", [](Observer& o) { o.Notify("T", Unlisted{}); }, "\"observer_test::Unlisted\""},
  };
  std::vector<engine::TraceRecord> records;
  // The writer appends to the local vector by reference, so it must not stay installed once the
  // test has returned.
  engine::Trace::SetWriter([&records](const engine::TraceRecord& r) { records.push_back(r); });
  for (const Case& c : cases) {
    records.clear();
    c.publish(bus);
    ASSERT_EQ(records.size(), 1u) << c.name;
    EXPECT_EQ(records[0].kind, "topic") << c.name;
    using Fields = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(records[0].fields, (Fields{{"name", "\"T\""}, {"payload", c.payload}})) << c.name;
  }
  engine::Trace::SetWriter(nullptr);
}

// Compares constants with literal texts, so renaming a topic's string fails here even when
// publishers and subscribers still agree. For UNLOCK_SKIN the text differs from the constant's
// name, and that difference is part of what is pinned.
TEST(ObserverNameTest, Topics_HaveTheirPublishedStrings) {
  struct Case {
    std::string constant;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {ObserverName::CLICK_TO_PLAY, "CLICK_TO_PLAY"},
      {ObserverName::OPEN_SELLECT_SKILL, "OPEN_SELLECT_SKILL"},
      {ObserverName::SELLECT_SKILL, "SELLECT_SKILL"},
      {ObserverName::SELLECT_SKILL_COMPLETE, "SELLECT_SKILL_COMPLETE"},
      {ObserverName::KILL_HOST, "KILL_HOST"},
      {ObserverName::NEW_HOST, "NEW_HOST"},
      {ObserverName::ENEMY_DIE, "ENEMY_DIE"},
      {ObserverName::MOVE_TO_END_POINT, "MOVE_TO_END_POINT"},
      {ObserverName::WIN, "WIN"},
      {ObserverName::BOSS_DIE, "BOSS_DIE"},
      {ObserverName::LOSES, "LOSES"},
      {ObserverName::REVIVE, "REVIVE"},
      {ObserverName::PICK_UP_KEY, "PICK_UP_KEY"},
      {ObserverName::USE_KEY, "USE_KEY"},
      {ObserverName::UNLOCK_SKIN, "UNLOCK_SKILL"},
      {ObserverName::UNLOCK_SKILL_WITH_ADS, "UNLOCK_SKILL_WITH_ADS"},
      {ObserverName::SHOP_WATCH_ADS_COMPLETE, "SHOP_WATCH_ADS_COMPLETE"},
      {ObserverName::USE_SKIN, "USE_SKIN"},
      {ObserverName::VIEW_SKIN, "VIEW_SKIN"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.constant, c.expected);
}

}  // namespace
}  // namespace observer_test
