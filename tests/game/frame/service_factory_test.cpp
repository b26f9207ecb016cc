/*
 * Checks the service registry, which maps a service type either to one shared object (singleton)
 * or to a new object on each resolve (transient). The tests register types with the current
 * runtime's factory, resolve them, and judge the result by pointer identity, the registry's own
 * counts and tallies that the test types raise as they are built. Later tests cover what a reset
 * keeps or drops, and services that are engine components and so live on an object in a scene.
 * Each test gets a new runtime with an empty scene loaded, so registrations and tallies never
 * carry over.
 */
#include "game/frame/service_factory.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_manager.h"
#include "game/frame/i_multi_scene_singleton.h"
#include "tests/support/frame_test_runtime.h"

namespace service_factory_test {
namespace {

// How many times each test type was constructed or told about a new scene, per runtime.
struct Counts {
  int plainMade = 0;
  int multiMade = 0;
  int multiToldNewScene = 0;
};
// Looks the tallies up through the current runtime on every call, so they start at zero in each
// test and need no clearing.
Counts& counts() { return engine::Runtime::Current().Global<Counts>(); }

struct PlainService {
  // Counting here also catches objects a test builds itself, which matters where an instance is
  // supplied to the registry.
  PlainService() { ++counts().plainMade; }
};

class IGreeter {
 public:
  virtual ~IGreeter() = default;
  virtual std::string Greet() const = 0;
};
class Greeter : public IGreeter {
 public:
  std::string Greet() const override { return "hello"; }
};
// Differs from Greeter only in its text, so the greeting reveals which registration won.
class LoudGreeter : public IGreeter {
 public:
  std::string Greet() const override { return "HELLO"; }
};

class MultiService : public IMultiSceneSingleton {
 public:
  MultiService() { ++counts().multiMade; }
  // The tally rises in the call itself and the returned sequence is empty, so the count doesn't
  // depend on the sequence being stepped.
  StepSequence HandleNewSceneLoaded() override {
    ++counts().multiToldNewScene;
    return {};
  }
};

class IComponentService {
 public:
  virtual ~IComponentService() = default;
};
// The two bases are unrelated, so getting from the interface back to the component takes a
// dynamic_cast, which the interface's virtual destructor makes possible.
class ComponentService : public engine::Behaviour, public IComponentService {};

class ServiceFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override { frame_testing::LoadEmptyScene(rt); }
  engine::Runtime rt{frame_testing::FrameOptions()};
  // Must stay declared after rt: Instance() answers for the current runtime, and members are
  // initialised in declaration order. The reference keeps naming rt's factory even while a nested
  // runtime is current.
  ServiceFactory& factory = ServiceFactory::Instance();
};

TEST_F(ServiceFactoryTest, Instance_IsOnePerRuntime) {
  EXPECT_EQ(&ServiceFactory::Instance(), &factory);
  // Makes the outer registry non-empty, so the two IsEmpty checks below can tell the runtimes
  // apart.
  factory.RegisterSingleton<PlainService>();
  {
    engine::Runtime other(frame_testing::FrameOptions());
    EXPECT_TRUE(ServiceFactory::Instance().IsEmpty())
        << "a fresh runtime starts with a clean registry";
  }
  // The nested runtime ended with its block, so Instance() answers for rt again and its
  // registration is still there.
  EXPECT_FALSE(ServiceFactory::Instance().IsEmpty());
}

TEST_F(ServiceFactoryTest, Resolve_SingletonTwice_GivesTheSameObject) {
  factory.RegisterSingleton<PlainService>();
  std::shared_ptr<PlainService> a = factory.Resolve<PlainService>();
  std::shared_ptr<PlainService> b = factory.Resolve<PlainService>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(counts().plainMade, 1);
}

TEST_F(ServiceFactoryTest, Resolve_TransientTwice_GivesTwoObjectsAndStoresNone) {
  factory.RegisterTransient<PlainService, PlainService>();
  std::shared_ptr<PlainService> a = factory.Resolve<PlainService>();
  std::shared_ptr<PlainService> b = factory.Resolve<PlainService>();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(counts().plainMade, 2);
  // A transient belongs to its caller alone; the registry keeps no reference to it.
  EXPECT_EQ(factory.InstanceCount(), 0u);
}

TEST_F(ServiceFactoryTest, ResolveOnlyExisting_BeforeFirstUse_ReturnsNothingAndMakesNothing) {
  factory.RegisterSingleton<PlainService>();
  // The true argument asks for an existing object only, so a registered but unmade singleton gives
  // null and its constructor doesn't run.
  EXPECT_EQ(factory.Resolve<PlainService>(true), nullptr);
  EXPECT_EQ(counts().plainMade, 0);
  EXPECT_FALSE(factory.HasInstance<PlainService>());

  std::shared_ptr<PlainService> made = factory.Resolve<PlainService>();
  EXPECT_EQ(factory.Resolve<PlainService>(true).get(), made.get());
}

TEST_F(ServiceFactoryTest, Resolve_Unregistered_ReturnsNothing) {
  factory.RegisterSingleton<Greeter>();
  EXPECT_EQ(factory.Resolve<PlainService>(), nullptr);
  // Greeter derives from IGreeter, yet the lookup goes by the exact registered type and doesn't
  // search base classes.
  EXPECT_EQ(factory.Resolve<IGreeter>(), nullptr) << "only the registered service type resolves";
}

TEST_F(ServiceFactoryTest, Resolve_ServiceTypeWithConcreteType_MakesTheConcreteType) {
  factory.RegisterSingleton<IGreeter, Greeter>();
  std::shared_ptr<IGreeter> greeter = factory.Resolve<IGreeter>();
  ASSERT_NE(greeter, nullptr);
  EXPECT_EQ(greeter->Greet(), "hello");
}

TEST_F(ServiceFactoryTest, RegisterAgain_ReplacesTheEntry) {
  factory.RegisterSingleton<IGreeter, Greeter>();
  factory.RegisterSingleton<IGreeter, LoudGreeter>();
  EXPECT_EQ(factory.SingletonCount(), 1u);
  EXPECT_EQ(factory.Resolve<IGreeter>()->Greet(), "HELLO");

  factory.RegisterTransient<IGreeter, Greeter>();
  factory.RegisterTransient<IGreeter, LoudGreeter>();
  EXPECT_EQ(factory.TransientCount(), 1u);
}

TEST_F(ServiceFactoryTest, RegisterWithInstance_ResolveReturnsThatInstance) {
  // This already brings plainMade to 1, so a second object made by the registry would show as 2
  // below.
  auto supplied = std::make_shared<PlainService>();
  factory.RegisterSingleton<PlainService>(supplied);
  EXPECT_EQ(factory.Resolve<PlainService>().get(), supplied.get());
  EXPECT_EQ(factory.Resolve<PlainService>(true).get(), supplied.get());
  EXPECT_EQ(counts().plainMade, 1) << "the registry made no second one";
}

TEST_F(ServiceFactoryTest, IsEmpty_LooksAtRegistrationsOnly) {
  EXPECT_TRUE(factory.IsEmpty());
  factory.RegisterTransient<IGreeter, Greeter>();
  EXPECT_FALSE(factory.IsEmpty());
  // Clears the transient, so the last check shows that a singleton registration alone, with no
  // object made, counts as not empty.
  factory.Reset();
  EXPECT_TRUE(factory.IsEmpty());
  factory.RegisterSingleton<PlainService>();
  EXPECT_FALSE(factory.IsEmpty());
}

// The first resolve makes the object and tells it of the scene, and the second returns the stored
// one. Reset keeps it, so the third neither makes nor tells again: both tallies stay at 1.
TEST_F(ServiceFactoryTest, MultiSceneSingleton_IsToldOnceWhenMade) {
  factory.RegisterSingleton<MultiService>();
  factory.Resolve<MultiService>();
  factory.Resolve<MultiService>();
  factory.Reset();
  factory.Resolve<MultiService>();
  EXPECT_EQ(counts().multiMade, 1);
  EXPECT_EQ(counts().multiToldNewScene, 1);
}

// Starts with three singletons and one transient, and ends with one and none. Even a supplied
// instance and an already made singleton go, because only a multi-scene type is kept.
TEST_F(ServiceFactoryTest, Reset_KeepsOnlyMadeMultiSceneInstances) {
  factory.RegisterSingleton<PlainService>(std::make_shared<PlainService>());
  factory.RegisterSingleton<IGreeter, Greeter>();
  factory.Resolve<IGreeter>();
  factory.RegisterTransient<LoudGreeter, LoudGreeter>();
  factory.RegisterSingleton<MultiService>();
  std::shared_ptr<MultiService> multi = factory.Resolve<MultiService>();

  factory.Reset();

  EXPECT_EQ(factory.SingletonCount(), 1u);
  EXPECT_EQ(factory.TransientCount(), 0u);
  EXPECT_EQ(factory.InstanceCount(), 1u);
  EXPECT_TRUE(factory.IsSingletonRegistered<MultiService>());
  EXPECT_EQ(factory.Resolve<MultiService>(true).get(), multi.get());
  // The entries went along with the objects, so a plain resolve returns null instead of making a
  // new one.
  EXPECT_EQ(factory.Resolve<PlainService>(), nullptr);
  EXPECT_EQ(factory.Resolve<IGreeter>(), nullptr);
  EXPECT_EQ(factory.Resolve<LoudGreeter>(), nullptr);
}

TEST_F(ServiceFactoryTest, Reset_MultiSceneTypeNeverMade_IsDropped) {
  factory.RegisterSingleton<MultiService>();
  factory.Reset();
  EXPECT_TRUE(factory.IsEmpty());
  EXPECT_EQ(factory.Resolve<MultiService>(), nullptr);
}

// Ownership is shared: Reset gives up the registry's reference, and the caller's pointer keeps the
// object alive.
TEST_F(ServiceFactoryTest, DroppedInstance_LivesOnWhileSomeoneHoldsIt) {
  factory.RegisterSingleton<IGreeter, Greeter>();
  std::shared_ptr<IGreeter> held = factory.Resolve<IGreeter>();
  factory.Reset();
  EXPECT_EQ(held->Greet(), "hello");
}

// The service types are template arguments, which a table can't hold as data, so each row wraps
// its calls in functions. Both resolvers return engine::Object* to give the rows one common type.
struct ComponentCase {
  const char* name;
  std::function<void(ServiceFactory&)> registerService;
  std::function<engine::Object*(ServiceFactory&)> resolve;
  std::string expectedObjectName;
};

TEST_F(ServiceFactoryTest, ComponentSingleton_SitsOnANewObjectNamedAfterTheServiceType) {
  const std::vector<ComponentCase> cases = {
      {"component registered as itself",
       [](ServiceFactory& f) { f.RegisterSingleton<ComponentService>(); },
       [](ServiceFactory& f) -> engine::Object* { return f.Resolve<ComponentService>().get(); },
       "service_factory_test::ComponentService (singleton)"},
      {"component registered for an interface",
       [](ServiceFactory& f) { f.RegisterSingleton<IComponentService, ComponentService>(); },
       [](ServiceFactory& f) -> engine::Object* {
         return dynamic_cast<ComponentService*>(f.Resolve<IComponentService>().get());
       },
       "service_factory_test::IComponentService (singleton)"},
  };
  for (const ComponentCase& c : cases) {
    // Both rows share one factory, so the previous row's entry is dropped first.
    factory.Reset();
    c.registerService(factory);
    auto* component = dynamic_cast<ComponentService*>(c.resolve(factory));
    ASSERT_NE(component, nullptr) << c.name;
    EXPECT_EQ(component->gameObject().name(), c.expectedObjectName) << c.name;
    EXPECT_EQ(component->gameObject().scene(), rt.scenes().GetActiveScene()) << c.name;
    EXPECT_EQ(c.resolve(factory), component) << c.name << ": the second resolve is the same";
  }
}

TEST_F(ServiceFactoryTest, ComponentSingleton_IsNotKeptAcrossSceneLoads) {
  factory.RegisterSingleton<ComponentService>();
  // A Ref turns false once its object is destroyed, so it can still be tested after the scene
  // load, where a raw pointer would dangle.
  engine::Ref<ComponentService> made = factory.Resolve<ComponentService>().get();
  ASSERT_TRUE(made);
  EXPECT_FALSE(made->gameObject().scene()->isKeptAcrossLoads());

  frame_testing::LoadEmptyScene(rt);

  EXPECT_FALSE(made) << "the object went with its scene";
  // The entry is still there (nothing reset the registry), but its object is gone: the
  // registry hands out nothing rather than a dead component, and makes no new one.
  EXPECT_EQ(factory.Resolve<ComponentService>(), nullptr);
  EXPECT_TRUE(engine::FindObjectsOfType<ComponentService>().empty());
}

TEST_F(ServiceFactoryTest, RegisterWithComponent_ResolveReturnsThatComponent) {
  auto* existing = engine::GameObject::Create("Existing")->AddComponent<ComponentService>();
  factory.RegisterSingleton<ComponentService>(existing);
  EXPECT_EQ(factory.Resolve<ComponentService>().get(), existing);
  EXPECT_EQ(existing->gameObject().name(), "Existing");
}

}  // namespace
}  // namespace service_factory_test
