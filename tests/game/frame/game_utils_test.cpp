/*
 * Exercises the static messaging helpers, which find the router through the service factory and
 * pass their work on to it. The fixture boots before it loads a scene, because without a
 * registered router the helpers throw. The later tests follow subscriptions made through a stream:
 * subscribing adds a handler to the router, and that handler goes when the subscription is
 * disposed, its owner is destroyed or the scene is unloaded.
 */
#include "game/frame/game_utils.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/timing/disposable.h"
#include "game/frame/application_start.h"
#include "game/frame/service_factory.h"
#include "tests/support/frame_test_runtime.h"

namespace game_utils_test {
namespace {

using GameMessages::AnalyticsServiceAction;
using GameMessages::AnalyticsServiceMessage;
using GameMessages::InternetMessage;

// Keeps the actions in order of arrival, so one comparison checks both what was heard and in which
// sequence.
class Splash : public engine::Behaviour {
 public:
  void OnAnalytics(const AnalyticsServiceMessage& msg) {
    actions.push_back(msg.AnalyticsServiceMessageAction);
  }
  std::vector<AnalyticsServiceAction> actions;
};

class GameUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ApplicationStart::OnStartBeforeSceneLoad();
    frame_testing::LoadEmptyScene(rt);
  }
  // Makes the router on first use if it does not exist yet and returns the same one afterwards, so
  // handler counts are read from the router the helpers use.
  std::shared_ptr<MessageRouter> Router() {
    return ServiceFactory::Instance().Resolve<MessageRouter>();
  }

  engine::Runtime rt{frame_testing::FrameOptions()};
};

TEST_F(GameUtilsTest, Operations_GoThroughTheRegisteredRouter) {
  auto* splash = engine::GameObject::Create("Splash")->AddComponent<Splash>();
  GameUtils::AddHandler(splash, &Splash::OnAnalytics);
  EXPECT_EQ(Router()->HandlerCount<AnalyticsServiceMessage>(), 1u);

  GameUtils::RaiseMessage(AnalyticsServiceMessage(AnalyticsServiceAction::Initialized));
  // Raised on the router directly: the splash hears it only if the helper subscribed it there.
  Router()->RaiseMessage(AnalyticsServiceMessage(AnalyticsServiceAction::UpdateRemoteConfig));
  EXPECT_EQ(splash->actions,
            (std::vector<AnalyticsServiceAction>{AnalyticsServiceAction::Initialized,
                                                 AnalyticsServiceAction::UpdateRemoteConfig}));

  GameUtils::RemoveHandler(splash, &Splash::OnAnalytics);
  EXPECT_EQ(Router()->HandlerCount<AnalyticsServiceMessage>(), 0u);
}

TEST(GameUtilsWithoutBootTest, Operations_WithoutARegisteredRouter_ThrowMissingReference) {
  // Built by hand and without the boot call, so no router type is registered. The failed raise
  // must not leave a router behind either.
  engine::Runtime rt(frame_testing::FrameOptions());
  EXPECT_THROW(GameUtils::RaiseMessage(InternetMessage()), engine::MissingReferenceException);
  EXPECT_FALSE(ServiceFactory::Instance().HasInstance<MessageRouter>());
}

TEST_F(GameUtilsTest, AsObservable_SubscribeAddsAHandlerAndDisposeRemovesIt) {
  std::vector<bool> heard;
  engine::Stream<InternetMessage> stream = GameUtils::AsObservable<InternetMessage>();
  EXPECT_EQ(Router()->HandlerCount<InternetMessage>(), 0u) << "nothing until someone subscribes";

  engine::Disposable subscription =
      stream.Subscribe([&heard](const InternetMessage& m) { heard.push_back(m.isConnected); });
  EXPECT_EQ(Router()->HandlerCount<InternetMessage>(), 1u);

  GameUtils::RaiseMessage(InternetMessage(false));
  GameUtils::RaiseMessage(InternetMessage(true));
  // Of the three messages, the last is raised after this point, so the record ends as false, true
  // with no third entry.
  subscription.Dispose();
  EXPECT_EQ(Router()->HandlerCount<InternetMessage>(), 0u);
  GameUtils::RaiseMessage(InternetMessage(false));

  EXPECT_EQ(heard, (std::vector<bool>{false, true}));
}

// Two subscriptions to one stream must not be merged as duplicates, as equal callbacks would be.
// Both hear the first message and one is left for the next, which gives 1 and 2.
TEST_F(GameUtilsTest, AsObservable_EachSubscriptionIsItsOwnHandler) {
  int first = 0;
  int second = 0;
  auto stream = GameUtils::AsObservable<InternetMessage>();
  engine::Disposable one = stream.Subscribe([&first] { ++first; });
  engine::Disposable two = stream.Subscribe([&second] { ++second; });
  EXPECT_EQ(Router()->HandlerCount<InternetMessage>(), 2u);

  GameUtils::RaiseMessage(InternetMessage());
  one.Dispose();
  GameUtils::RaiseMessage(InternetMessage());

  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  two.Dispose();
}

TEST_F(GameUtilsTest, AsObservable_DisposedDuringItsOwnDelivery_StopsAfterIt) {
  int calls = 0;
  // Declared ahead of the assignment so that the lambda can capture it by reference and dispose of
  // it from inside its own call.
  engine::Disposable subscription;
  subscription = GameUtils::AsObservable<InternetMessage>().Subscribe([&] {
    ++calls;
    subscription.Dispose();
  });
  engine::LogCapture cap;
  // Dispose runs while the router is looping over this class, so the removal has to wait for the
  // loop to end. The second raise then finds no handler and the count stays 1.
  GameUtils::RaiseMessage(InternetMessage());
  GameUtils::RaiseMessage(InternetMessage());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Router()->HandlerCount<InternetMessage>(), 0u);
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0u);
}

TEST_F(GameUtilsTest, AsObservable_BoundToADestroyedOwner_HearsNothing) {
  int calls = 0;
  engine::GameObject* owner = engine::GameObject::Create("Owner");
  // The returned subscription is not kept here; AddTo ties it to the owner, whose destruction ends
  // it.
  GameUtils::AsObservable<InternetMessage>().Subscribe([&calls] { ++calls; }).AddTo(*owner);
  GameUtils::RaiseMessage(InternetMessage());
  engine::Destroy(owner);
  rt.Flush();
  GameUtils::RaiseMessage(InternetMessage());
  GameUtils::RaiseMessage(InternetMessage());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Router()->HandlerCount<InternetMessage>(), 0u) << "the handler went with its owner";
}

TEST_F(GameUtilsTest, AsObservable_AfterASceneUnload_HearsNothingAndDisposesQuietly) {
  int calls = 0;
  engine::Disposable subscription =
      GameUtils::AsObservable<InternetMessage>().Subscribe([&calls] { ++calls; });
  // Unloading the old scene resets the router, so the subscription is already gone from it when
  // Dispose is called below.
  frame_testing::LoadEmptyScene(rt);
  GameUtils::RaiseMessage(InternetMessage());
  // Capturing starts just before Dispose, so the empty log speaks for the disposal alone: removing
  // a handler that is no longer there is not reported.
  engine::LogCapture cap;
  subscription.Dispose();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(cap.Entries().size(), 0u);
}

}  // namespace
}  // namespace game_utils_test
