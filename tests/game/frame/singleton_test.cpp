// The three singleton bases: Tovane::Singleton<T> (frame services, made and kept when
// missing), SingletonComponent<T> (scene managers, found only) and the plain
// SabletBase::DesignPattern::Singleton<T>.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_manager.h"
#include "game/frame/sablet_singleton.h"
#include "game/frame/singleton_component.h"
#include "game/frame/tovane_singleton.h"
#include "tests/support/frame_test_runtime.h"

namespace singleton_test {
namespace {

using engine::LogLevel;

// Two otherwise identical types, needed to show that destroying one service leaves the other
// usable.
class AudioService : public Tovane::Singleton<AudioService> {};
class AdsService : public Tovane::Singleton<AdsService> {};

// Asks for its own instance while it wakes, as services that register themselves do.
class SelfRegisteringService : public Tovane::Singleton<SelfRegisteringService> {
 public:
  // The base Awake runs first. The Instance() call then happens while the outer Instance() is
  // still creating this object, which is the re-entrant case under test.
  void Awake() override {
    Tovane::Singleton<SelfRegisteringService>::Awake();
    seenInAwake = Instance();
  }
  SelfRegisteringService* seenInAwake = nullptr;
};

class HudManager : public SingletonComponent<HudManager> {};

struct Made {
  int bus = 0;
};
struct PlainBus : SabletBase::DesignPattern::Singleton<PlainBus> {
  // Counts through the current runtime, so an object made in a nested runtime doesn't raise the
  // outer runtime's count.
  PlainBus() { ++engine::Runtime::Current().Global<Made>().bus; }
  int value = 0;
};

class SingletonTest : public ::testing::Test {
 protected:
  void SetUp() override { frame_testing::LoadEmptyScene(rt); }
  template <class T>
  T* Place(const std::string& name) {
    // Puts the component on a new object in the active scene, as if the scene had come with it, so
    // Instance() has something to find.
    return engine::GameObject::Create(name)->AddComponent<T>();
  }
  engine::Runtime rt{frame_testing::FrameOptions()};
};

// ---- Tovane::Singleton ------------------------------------------------------------------

TEST_F(SingletonTest, Tovane_NoneInScene_MakesAKeptObjectAndSaysSo) {
  // Capture has to begin before the first Instance() call, since that call writes the creation
  // message.
  engine::LogCapture cap;
  AudioService* audio = AudioService::Instance();

  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->gameObject().name(), "(singleton) singleton_test::AudioService");
  EXPECT_TRUE(audio->gameObject().scene()->isKeptAcrossLoads());
  EXPECT_TRUE(cap.Contains(LogLevel::Info,
                           "[Singleton] An instance of singleton_test::AudioService is needed in "
                           "the scene, so '(singleton) singleton_test::AudioService "
                           "(engine::GameObject)' was created with Stayfast."));

  cap.Clear();
  EXPECT_EQ(AudioService::Instance(), audio);
  EXPECT_TRUE(cap.Entries().empty()) << "asked again, it answers without logging";

  // An object in an ordinary scene would go with this load; the made one stays because its scene
  // is kept across loads. The count of 1 below also rules out a second copy.
  frame_testing::LoadEmptyScene(rt);
  EXPECT_EQ(AudioService::Instance(), audio) << "the made object survives the scene load";
  EXPECT_EQ(engine::FindObjectsOfType<AudioService>().size(), 1u);
}

TEST_F(SingletonTest, Tovane_OneInScene_UsesItAndSaysSo) {
  AudioService* placed = Place<AudioService>("Audio");
  engine::LogCapture cap;
  EXPECT_EQ(AudioService::Instance(), placed);
  EXPECT_TRUE(cap.Contains(LogLevel::Info, "[Singleton] Using instance already created: Audio"));
  // Only objects that Instance() makes itself are kept across loads. A placed one stays in its own
  // scene and shares that scene's fate.
  EXPECT_FALSE(placed->gameObject().scene()->isKeptAcrossLoads()) << "a found object is not moved";
}

TEST_F(SingletonTest, Tovane_TwoInScene_LogsTheErrorAndUsesTheFirst) {
  AudioService* first = Place<AudioService>("Audio 1");
  AudioService* second = Place<AudioService>("Audio 2");
  engine::LogCapture cap;
  // Having two is reported but not fatal: the one placed first is returned, and the other is left
  // alone.
  EXPECT_EQ(AudioService::Instance(), first);
  EXPECT_TRUE(cap.Contains(LogLevel::Error,
                           "[Singleton] Something went really wrong  - there should never be more "
                           "than 1 singleton! Reopening the scene might fix it."));
  EXPECT_FALSE(second->IsDestroyPending()) << "it destroys nothing";
}

TEST_F(SingletonTest, Tovane_AfterItsObjectIsDestroyed_ReturnsNothingWithTheWarning) {
  AudioService* audio = AudioService::Instance();
  ASSERT_TRUE(AudioService::IsExist());
  engine::Destroy(&audio->gameObject());
  // Carries out the pending destruction now, so the calls below meet a service that is really
  // gone.
  rt.Flush();

  engine::LogCapture cap;
  // Once its object has been destroyed, the type refuses to make another and returns null, so
  // callers must be ready for null late in a run.
  EXPECT_EQ(AudioService::Instance(), nullptr);
  EXPECT_FALSE(AudioService::IsExist());
  EXPECT_TRUE(cap.Contains(LogLevel::Warning,
                           "[Singleton] Instance 'singleton_test::AudioService' already destroyed "
                           "on application quit. Won't create again - returning null."));
  EXPECT_TRUE(engine::FindObjectsOfType<AudioService>().empty()) << "nothing was made";

  // A new T clears the flag; Instance finds it.
  AudioService* again = Place<AudioService>("Audio again");
  EXPECT_EQ(AudioService::Instance(), again);
}

TEST_F(SingletonTest, Tovane_StateIsPerType) {
  AudioService* audio = AudioService::Instance();
  engine::Destroy(&audio->gameObject());
  rt.Flush();
  EXPECT_EQ(AudioService::Instance(), nullptr);
  // AdsService can still be made because the destroyed flag belongs to AudioService alone.
  EXPECT_NE(AdsService::Instance(), nullptr) << "another service's destruction changes nothing";
}

TEST_F(SingletonTest, Tovane_StateIsPerRuntime) {
  AudioService* audio = AudioService::Instance();
  engine::Destroy(&audio->gameObject());
  rt.Flush();
  // Confirms the flag is set in the outer runtime; without this, the false result in the nested
  // one would prove nothing.
  ASSERT_TRUE(AudioService::applicationIsQuitting());
  {
    engine::Runtime next(frame_testing::FrameOptions());
    EXPECT_FALSE(AudioService::applicationIsQuitting());
    EXPECT_NE(AudioService::Instance(), nullptr) << "a fresh runtime starts clean";
  }
}

TEST_F(SingletonTest, Tovane_InstanceAskedForInsideAwake_DoesNotDeadlock) {
  SelfRegisteringService* made = SelfRegisteringService::Instance();
  ASSERT_NE(made, nullptr);
  // The inner call must return the very object being woken. Null would mean it was not yet known,
  // and a different pointer would mean a second one had been made.
  EXPECT_EQ(made->seenInAwake, made);
  EXPECT_EQ(engine::FindObjectsOfType<SelfRegisteringService>().size(), 1u);
}

// ---- SingletonComponent -----------------------------------------------------------------

TEST_F(SingletonTest, SingletonComponent_Missing_LogsTheTypeNameAndMakesNothing) {
  engine::LogCapture cap;
  // Unlike Tovane::Singleton, this base never creates: a missing manager gives an error in the log
  // and null.
  EXPECT_EQ(HudManager::Instance(), nullptr);
  EXPECT_TRUE(cap.Contains(LogLevel::Error, "singleton_test::HudManager == null"));
  EXPECT_TRUE(engine::FindObjectsOfType<HudManager>().empty());
}

TEST_F(SingletonTest, SingletonComponent_AfterASceneChange_FindsTheNewScenesManager) {
  HudManager* old = Place<HudManager>("HUD");
  EXPECT_EQ(HudManager::Instance(), old);
  EXPECT_FALSE(old->gameObject().scene()->isKeptAcrossLoads());

  frame_testing::LoadEmptyScene(rt);
  engine::LogCapture cap;
  // The manager found earlier must not be handed out after its scene is gone, so a remembered
  // pointer can't simply be trusted.
  EXPECT_EQ(HudManager::Instance(), nullptr) << "the old manager went with its scene";
  EXPECT_TRUE(cap.Contains(LogLevel::Error, "singleton_test::HudManager == null"));

  HudManager* fresh = Place<HudManager>("HUD");
  // Drops the error logged just above, so the empty log below speaks only for the successful
  // lookup.
  cap.Clear();
  EXPECT_EQ(HudManager::Instance(), fresh);
  EXPECT_TRUE(cap.Entries().empty());
}

// ---- SabletBase::DesignPattern::Singleton -------------------------------------------------

TEST_F(SingletonTest, Plain_IsMadeOnceOnFirstUseAndKeptForTheRuntime) {
  // Nothing has been built before the first Instance() call, so creation is lazy.
  EXPECT_EQ(rt.Global<Made>().bus, 0);
  PlainBus& bus = PlainBus::Instance();
  // A value other than the default 0, so a rebuilt object would show up as 0 after the scene load.
  bus.value = 42;
  frame_testing::LoadEmptyScene(rt);
  EXPECT_EQ(&PlainBus::Instance(), &bus);
  EXPECT_EQ(PlainBus::Instance().value, 42);
  EXPECT_EQ(rt.Global<Made>().bus, 1);
  {
    engine::Runtime next(frame_testing::FrameOptions());
    // The nested runtime builds its own bus with the default 0, although the outer one holds 42.
    EXPECT_EQ(PlainBus::Instance().value, 0) << "each runtime has its own";
  }
}

}  // namespace
}  // namespace singleton_test
