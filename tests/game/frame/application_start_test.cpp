/*
 * Tests what the boot hook leaves in the service registry and what a scene unload does to it. The
 * fixture boots first and then loads an empty scene, so a fixture test begins with the router type
 * registered and no router made. Loading another scene fires the unload, after which the registry
 * holds the router alone, now as a living instance without its old subscriptions. The last test
 * does without the fixture and runs the registered boot hooks on two fresh runtimes in turn.
 */
#include "game/frame/application_start.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_manager.h"
#include "game/frame/game_messages.h"
#include "game/frame/game_utils.h"
#include "game/frame/message_router.h"
#include "game/frame/service_factory.h"
#include "tests/support/frame_test_runtime.h"

namespace application_start_test {
namespace {

using GameMessages::InternetMessage;

struct Heard {
  int internet = 0;
};
// The scene load creates the listener, so the test cannot hand it a counter beforehand; handler
// and test both reach the same one through the current runtime.
Heard& heard() { return engine::Runtime::Current().Global<Heard>(); }

// Lives in the WithListener fixture scene; subscribes while the scene is being built.
class SceneListener : public engine::Behaviour {
 public:
  void Awake() override { GameUtils::AddHandler(this, &SceneListener::OnInternet); }
  void OnInternet(const InternetMessage&) { ++heard().internet; }
};

struct PlainService {};
class Greeter {};

// Runs the boot hook, then loads the first scene (which unloads nothing).
class ApplicationStartTest : public ::testing::Test {
 protected:
  // Boot has to come before the first load. With a scene already loaded, this load would unload it
  // and make the router, and the zero instance count checked after boot would no longer hold.
  void SetUp() override {
    ApplicationStart::OnStartBeforeSceneLoad();
    frame_testing::LoadEmptyScene(rt);
  }
  // Replaces the loaded scene, so the scene-unloaded event runs once.
  void UnloadScene() { frame_testing::LoadEmptyScene(rt); }

  // Must stay above factory: members are initialised in declaration order, so the runtime is in
  // place before the factory instance is looked up.
  engine::Runtime rt{frame_testing::FrameOptions()};
  ServiceFactory& factory = ServiceFactory::Instance();
};

}  // namespace

ENGINE_REGISTER_COMPONENT(SceneListener) {}

namespace {

TEST_F(ApplicationStartTest, Boot_RegistersTheRouterTypeButMakesNoRouter) {
  EXPECT_EQ(factory.SingletonCount(), 1u);
  EXPECT_TRUE(factory.IsSingletonRegistered<MessageRouter>());
  EXPECT_EQ(factory.InstanceCount(), 0u);
  // With true, a registered service that has no instance yet gives null instead of being made; a
  // plain Resolve would build it.
  EXPECT_EQ(factory.Resolve<MessageRouter>(true), nullptr);
}

TEST_F(ApplicationStartTest, FirstSceneUnload_MakesTheRouterAndKeepsIt) {
  UnloadScene();
  std::shared_ptr<MessageRouter> router = factory.Resolve<MessageRouter>(true);
  ASSERT_NE(router, nullptr);
  EXPECT_EQ(factory.SingletonCount(), 1u);
  EXPECT_EQ(factory.InstanceCount(), 1u);

  // The second unload meets a router that already exists and has to keep it. The shared pointer
  // held above also rules out a new router that happens to reuse a freed address.
  UnloadScene();
  EXPECT_EQ(factory.Resolve<MessageRouter>(true).get(), router.get())
      << "the same router survives every unload";
  EXPECT_TRUE(factory.IsSingletonRegistered<MessageRouter>());
}

// Pairs one way of registering a service with a probe that tells whether it resolves. The same
// probe runs before and after the unload, so a probe that could not succeed at all is caught
// first.
struct DroppedCase {
  const char* name;
  std::function<void(ServiceFactory&)> registerService;
  std::function<bool(ServiceFactory&)> resolvesSomething;
};

TEST_F(ApplicationStartTest, SceneUnload_DropsEveryOtherRegistration) {
  const std::vector<DroppedCase> cases = {
      {"singleton with a supplied instance",
       [](ServiceFactory& f) {
         f.RegisterSingleton<PlainService>(std::make_shared<PlainService>());
       },
       [](ServiceFactory& f) { return f.Resolve<PlainService>() != nullptr; }},
      {"singleton already made",
       [](ServiceFactory& f) {
         f.RegisterSingleton<PlainService>();
         f.Resolve<PlainService>();
       },
       [](ServiceFactory& f) { return f.Resolve<PlainService>() != nullptr; }},
      {"singleton never made", [](ServiceFactory& f) { f.RegisterSingleton<Greeter>(); },
       [](ServiceFactory& f) { return f.Resolve<Greeter>() != nullptr; }},
      {"transient", [](ServiceFactory& f) { f.RegisterTransient<Greeter, Greeter>(); },
       [](ServiceFactory& f) { return f.Resolve<Greeter>() != nullptr; }},
  };
  // The cases share one factory, so each starts from what the previous unload left. A registration
  // that slipped through would upset the counts of later cases too.
  for (const DroppedCase& c : cases) {
    c.registerService(factory);
    ASSERT_TRUE(c.resolvesSomething(factory)) << c.name << ": registered before the unload";
    UnloadScene();
    EXPECT_FALSE(c.resolvesSomething(factory)) << c.name;
    EXPECT_EQ(factory.SingletonCount(), 1u) << c.name << ": only the router stays";
    EXPECT_EQ(factory.TransientCount(), 0u) << c.name;
    // The one instance is the router, made by the unload in the first case and kept through the
    // others.
    EXPECT_EQ(factory.InstanceCount(), 1u) << c.name;
    EXPECT_TRUE(factory.HasInstance<MessageRouter>()) << c.name;
  }
}

TEST_F(ApplicationStartTest, SceneUnload_DropsRouterSubscriptionsUntilSubscribedAgain) {
  int calls = 0;
  // The very same callback is added again after the unload, which shows that nothing is left
  // behind that would turn it away as a duplicate.
  auto counter =
      Callback<const InternetMessage&>::FromFunction([&calls](const InternetMessage&) { ++calls; });
  GameUtils::AddHandler<InternetMessage>(counter);
  GameUtils::RaiseMessage(InternetMessage(false));
  ASSERT_EQ(calls, 1);

  UnloadScene();
  GameUtils::RaiseMessage(InternetMessage(false));
  EXPECT_EQ(calls, 1) << "nobody hears a message after the unload";

  GameUtils::AddHandler<InternetMessage>(counter);
  GameUtils::RaiseMessage(InternetMessage(false));
  EXPECT_EQ(calls, 2);
}

TEST_F(ApplicationStartTest, SceneUnload_LeavesTheNewScenesAwakeSubscriptions) {
  // This load replaces the fixture's empty scene, so the router's reset and the listener's Awake
  // both happen inside one call. With the reset last, the new subscription would be wiped and the
  // count would stay 0.
  rt.scenes().LoadScene("WithListener");
  ASSERT_NE(engine::FindObjectOfType<SceneListener>(), nullptr);
  GameUtils::RaiseMessage(InternetMessage(true));
  EXPECT_EQ(heard().internet, 1)
      << "the old scene's unload resets the router before the new scene's objects wake";
}

TEST(ApplicationStartBootHookTest, RunBootHooks_BootsEachNewRuntimeOnce) {
  // Two rounds show that having booted is remembered per runtime: the second one starts with
  // nothing registered and boots again.
  for (int run = 0; run < 2; ++run) {
    engine::Runtime rt(frame_testing::FrameOptions());
    EXPECT_FALSE(ServiceFactory::Instance().IsSingletonRegistered<MessageRouter>())
        << "run " << run << ": nothing is registered before the boot";
    // Counts are compared with each other and not with fixed numbers, so the test does not depend
    // on how many unload handlers a runtime starts with.
    const size_t handlersBefore = rt.scenes().sceneUnloaded.Count();
    engine::RunBootHooks();
    EXPECT_TRUE(ServiceFactory::Instance().IsSingletonRegistered<MessageRouter>()) << "run " << run;
    const size_t handlersAfterBoot = rt.scenes().sceneUnloaded.Count();
    EXPECT_GT(handlersAfterBoot, handlersBefore) << "run " << run << ": the unload handler";
    engine::RunBootHooks();
    EXPECT_EQ(rt.scenes().sceneUnloaded.Count(), handlersAfterBoot)
        << "run " << run << ": a second call does not boot again";
  }
}

}  // namespace
}  // namespace application_start_test
