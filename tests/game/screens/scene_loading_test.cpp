// Scene loading and transitions: the splash loader holds the main scene back for its
// minimum time and reports progress, a skip activates on the next frame, the 0.15 s
// start delay, loads without the hold, no second load of a loaded scene, the app-open
// advert's close ending the wait; the closing and boss transitions' timing and the
// joystick; the colour fade.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/canvas_group.h"
#include "game/frame/game_messages.h"
#include "game/frame/game_utils.h"
#include "game/player/joystick.h"
#include "game/player/joystick_manager.h"
#include "game/screens/scene_loading.h"
#include "game/services/app_open_ad_manager.h"
#include "tests/support/test_runtime.h"

namespace {

// Starts each test on the splash scene "Preload". Nothing advances until a test runs frames, so a
// test can still change the loader's settings after MakeLoader returns.
class SceneLoadingTest : public ::testing::Test {
 protected:
  SceneLoadingTest() : rt_(testing_support::QuietOptions(testing_support::FixtureDir("scenes"))) {
    engine::RunBootHooks();
    rt_.scenes().LoadScene("Preload");
  }

  // A loader on the splash scene, as the splash scene sets it up.
  SceneAutoLoad* MakeLoader(bool hold = true) {
    engine::GameObject* go = engine::GameObject::Create("Loader");
    SceneAutoLoad* loader = go->AddComponent<SceneAutoLoad>();
    loader->sceneNameToLoad = SceneName::Main;
    loader->setActiveAfterLoad = hold;
    loader->onLoadingProgress.AddListener([this](float p) { progress_.push_back(p); });
    loader->onLoadSuccess.AddListener([this] { ++successes_; });
    loader_ = loader;
    return loader;
  }

  std::string Active() { return rt_.scenes().GetActiveScene()->name(); }

  // Runs frames until the loader has asked for its scene; returns that frame.
  int64_t UntilRequested() {
    // The limit of 600 frames is 10 s, so a load that never starts fails the test instead of
    // hanging it. The loader is tested before use because loader_ may be empty.
    for (int i = 0; i < 600 && !(loader_ && loader_->operation()); ++i) rt_.RunFrames(1);
    EXPECT_TRUE(loader_ && loader_->operation()) << "the load never started";
    return engine::Time::frameCount();
  }

  // Runs frames until Main is active; returns that frame (-1 if it never was).
  int64_t UntilMain(int limit = 1200) {
    // The default of 1200 frames is 20 s, well over the six-second hold.
    for (int i = 0; i < limit && Active() != "Main"; ++i) rt_.RunFrames(1);
    return Active() == "Main" ? engine::Time::frameCount() : -1;
  }

  engine::Runtime rt_;
  // A Ref tests false once its object is destroyed, which matters here because the loader sits on
  // the splash scene that Main replaces.
  engine::Ref<SceneAutoLoad> loader_;
  std::vector<float> progress_;
  int successes_ = 0;
};

TEST_F(SceneLoadingTest, TheSplashStaysTheMinimumTimeWhileProgressRisesToOne) {
  MakeLoader();
  const int64_t requested = UntilRequested();
  rt_.RunFrames(1);
  // A load that is ready but held back stops at 0.9; the rest is left for the activation. The
  // smooth rise to one seen by listeners is therefore timed by the loader, not read from this
  // value.
  EXPECT_EQ(loader_->operation()->progress(), 0.9f);
  EXPECT_EQ(Active(), "Preload") << "loaded at once, held back";
  // 1 + 355 = 356 frames, four short of the 360 that make six seconds.
  rt_.RunFrames(355);
  EXPECT_EQ(Active(), "Preload") << "5.9 s after the request";
  const int64_t activated = UntilMain();
  ASSERT_GT(activated, 0);
  // Six seconds of frames after the request (float sums may take one frame more).
  EXPECT_GE(activated - requested, 360);
  EXPECT_LE(activated - requested, 361);
  EXPECT_EQ(successes_, 1);
  // About one report per frame over the hold: the first is near 1/360, or 0.003, and the last near
  // one.
  ASSERT_GE(progress_.size(), 360u);
  EXPECT_LT(progress_.front(), 0.01f);
  EXPECT_NEAR(progress_.back(), 1.0f, 0.01f);
  // Strictly rising, so reporting the same value twice fails too.
  for (size_t i = 1; i < progress_.size(); ++i) ASSERT_GT(progress_[i], progress_[i - 1]);
  EXPECT_EQ(engine::GameObject::Find("SplashMarker"), nullptr) << "the splash is replaced";
  EXPECT_NE(engine::GameObject::Find("MainMarker"), nullptr);
}

TEST_F(SceneLoadingTest, ASkipAfterThreeSecondsActivatesOnTheNextFrame) {
  SceneAutoLoad* loader = MakeLoader();
  UntilRequested();
  // Half of the 360 frames, which is why the last report below is 180/360 = 0.5. The skip
  // activates the scene without first pushing the progress up to one.
  rt_.RunFrames(180);
  ASSERT_EQ(Active(), "Preload");
  loader->skipMinLoadingTime = true;
  const int64_t skippedAt = engine::Time::frameCount();
  EXPECT_EQ(UntilMain(), skippedAt + 1);
  EXPECT_NEAR(progress_.back(), 0.5f, 0.01f);
  EXPECT_EQ(successes_, 1);
}

TEST_F(SceneLoadingTest, ASkipBeforeTheLoadIsReadyActivatesOnTheFirstReadyFrame) {
  SceneAutoLoad* loader = MakeLoader();
  // Set before the load is even requested, so the flag has to be remembered until the scene is
  // ready.
  loader->skipMinLoadingTime = true;
  const int64_t requested = UntilRequested();
  // The engine prepares a load on the frame after the request.
  EXPECT_EQ(UntilMain(), requested + 1);
}

struct DelayCase {
  const char* name;
  float delayLoadingTime;
  int64_t requestFrame;  // first frame whose clock reaches the delay + 0.15 s
};

class StartDelayTest : public SceneLoadingTest, public ::testing::WithParamInterface<DelayCase> {};

// The count starts after the loader's first frame, since that is when its timer begins. With no
// delay, 0.15 s is 9 frames; with one second, 1.15 s is 69.
TEST_P(StartDelayTest, TheLoadStartsAfterTheDelayPlusFifteenHundredths) {
  SceneAutoLoad* loader = MakeLoader();
  loader->delayLoadingTime = GetParam().delayLoadingTime;
  rt_.RunFrames(1);  // the loader's first frame: its timer starts
  const int64_t started = engine::Time::frameCount();
  EXPECT_EQ(UntilRequested() - started, GetParam().requestFrame);
}

// The lambda turns each case's name into the test's suffix, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Delays, StartDelayTest,
                         ::testing::Values(DelayCase{"None", 0, 9}, DelayCase{"OneSecond", 1, 69}),
                         [](const auto& p) { return std::string(p.param.name); });

// The minimum time, the progress reports and the success event all belong to the held path. With
// the hold off, the scene changes on the frame after the request and neither listener is called.
TEST_F(SceneLoadingTest, WithoutTheHoldTheSceneActivatesOnceLoadedAndReportsNothing) {
  MakeLoader(false);
  const int64_t requested = UntilRequested();
  EXPECT_EQ(UntilMain(), requested + 1);
  EXPECT_TRUE(progress_.empty());
  EXPECT_EQ(successes_, 0);
}

TEST_F(SceneLoadingTest, ALoadedSceneIsNotLoadedTwiceUnlessReloadsAreAllowed) {
  SceneAutoLoad* loader = MakeLoader();
  loader->sceneNameToLoad = SceneName::Preload;  // the scene it is in
  // 30 frames is well past the 9-frame start delay, so the loader has had its turn. It marks the
  // scene as loaded and leaves the operation null.
  rt_.RunFrames(30);
  EXPECT_TRUE(loader->isLoaded);
  EXPECT_EQ(loader->operation(), nullptr);
  loader->allowReload = true;
  // Called directly, LoadScene has its operation at once, with no start delay and no frame run.
  loader->LoadScene();
  EXPECT_NE(loader->operation(), nullptr);
}

TEST_F(SceneLoadingTest, ClosingTheSplashAdvertEndsTheWaitOnTheNextFrame) {
  SceneAutoLoad* loader = MakeLoader();
  auto* ads = loader->gameObject().AddComponent<LoadOpenAdsAfterLoadFlashScreen>();
  UntilRequested();
  // One second into the hold, so a scene change on the next frame can only come from the advert
  // closing.
  rt_.RunFrames(60);
  ASSERT_EQ(ads->sceneAutoLoad.get(), loader) << "found next to it";
  ASSERT_EQ(Active(), "Preload");
  // The message is handled inside this call: the skip flag is already set on the next line, before
  // any frame runs.
  GameUtils::RaiseMessage(GameMessages::AppOpenAdMessage(GameMessages::AppOpenAdState::CLOSED));
  EXPECT_TRUE(loader->skipMinLoadingTime);
  const int64_t closedAt = engine::Time::frameCount();
  EXPECT_EQ(UntilMain(), closedAt + 1);
}

TEST(SceneNameTest, ScenesAreLoadedByTheTextOfTheirName) {
  EXPECT_EQ(SceneNameText(SceneName::Preload), "Preload");
  EXPECT_EQ(SceneNameText(SceneName::Main), "Main");
  EXPECT_EQ(SceneNameText(SceneName::Menu), "Menu");
  // Pins the number behind the name, so reordering the enum fails here.
  EXPECT_EQ(int32_t(SceneName::Menu), 2);
}

// ---- transitions ------------------------------------------------------------------------

class TransitionsTest : public SceneLoadingTest {
 protected:
  // The base constructor has already loaded "Preload", and Main replaces it before these objects
  // are made. The cover is switched off and both pointers are set before the first frame, because
  // that is when the circle gets its starting scale.
  TransitionsTest() {
    rt_.scenes().LoadScene("Main");
    engine::GameObject* hud = engine::GameObject::Create("HUD");
    engine::GameObject* stick = engine::GameObject::Create("Joystick", &hud->transform());
    joystick_ = stick->AddComponent<FloatingJoystick>();
    hud->AddComponent<JoystickManager>()->joystick = joystick_;
    engine::GameObject* root = engine::GameObject::Create("Transitions");
    cover_ = engine::GameObject::Create("TransitionObject", &root->transform());
    circle_ = &engine::GameObject::Create("Circle", &cover_->transform())->transform();
    cover_->SetActive(false);
    transitions_ = root->AddComponent<Transitions>();
    transitions_->transitionObject = cover_;
    transitions_->circle = circle_;
    rt_.RunFrames(1);  // first frames: the transition sets its circle
  }

  // Reads the stick's own switch, so it does not depend on whether the HUD above it is active.
  bool JoystickOn() const { return joystick_->gameObject().activeSelf(); }

  engine::Ref<FloatingJoystick> joystick_;
  engine::GameObject* cover_ = nullptr;
  engine::Transform* circle_ = nullptr;
  Transitions* transitions_ = nullptr;
};

TEST_F(TransitionsTest, AnOrdinaryLevelKeepsTheCoverHiddenAndTheCircleSmall) {
  EXPECT_FALSE(cover_->activeSelf());
  EXPECT_FLOAT_EQ(circle_->localScale().x, 0.01f);
  EXPECT_EQ(Transitions::Instance(), transitions_);
}

TEST_F(TransitionsTest, CloseCallsItsCompletionThreeSecondsLaterWithTheJoystickOff) {
  // -1 means not called yet, so the check after two seconds can tell "not yet" from any real frame
  // number.
  int64_t doneAt = -1;
  const int64_t calledAt = engine::Time::frameCount();
  transitions_->TransitionClose(0, [&] { doneAt = engine::Time::frameCount(); });
  EXPECT_TRUE(cover_->activeSelf());
  EXPECT_FALSE(JoystickOn()) << "off from the call on";
  EXPECT_FLOAT_EQ(circle_->localScale().x, 1.0f);
  // The circle shrinks from one to zero in 120 frames, and the completion waits 60 more: 120 + 60
  // = 180, or three seconds.
  rt_.RunFrames(120);
  EXPECT_NEAR(circle_->localScale().x, 0.0f, 1e-4f) << "closed after 2 s";
  EXPECT_EQ(doneAt, -1);
  rt_.RunFrames(60);
  EXPECT_EQ(doneAt, calledAt + 180);
  EXPECT_TRUE(cover_->activeSelf()) << "the cover stays for the reload";
  EXPECT_FALSE(JoystickOn());
}

TEST_F(TransitionsTest, TheBossOpeningCompletesAtFourSecondsAndGivesTheJoystickBackAtSix) {
  int64_t doneAt = -1;
  const int64_t calledAt = engine::Time::frameCount();
  transitions_->StartTransitionBoss(2, [&] { doneAt = engine::Time::frameCount(); });
  EXPECT_TRUE(cover_->activeSelf());
  EXPECT_FALSE(JoystickOn());
  // After 240 frames the completion has run and the cover is off, but the circle is only four
  // seconds into its ten.
  rt_.RunFrames(240);
  EXPECT_EQ(doneAt, calledAt + 240);
  EXPECT_FALSE(cover_->activeSelf());
  EXPECT_LT(circle_->localScale().x, 1.0f) << "the 10 s opening still runs";
  EXPECT_FALSE(JoystickOn());
  // 240 + 119 = 359 frames, one short of six seconds. The single frame after it pins the
  // joystick's return to frame 360 exactly.
  rt_.RunFrames(119);
  EXPECT_FALSE(JoystickOn());
  rt_.RunFrames(1);
  EXPECT_TRUE(JoystickOn()) << "6 s after the call";
}

TEST_F(TransitionsTest, DestroyingTheTransitionCancelsItsTimers) {
  bool done = false;
  transitions_->TransitionClose(0, [&] { done = true; });
  engine::Destroy(&transitions_->gameObject());
  // The completion would be due at frame 180, so 240 frames would show it if the timer outlived
  // its object.
  rt_.RunFrames(240);
  EXPECT_FALSE(done);
}

// ---- the colour fade --------------------------------------------------------------------

TEST_F(SceneLoadingTest, TheFadeCoversTheScreenRunsItsCallbackAndFadesBackAfterTheLoad) {
  engine::LogCapture log;
  int loads = 0;
  FadeLoadScene::Fade("Main", engine::Color{0, 0, 0, 1}, 2, [&] {
    ++loads;
    rt_.scenes().LoadScene("Main");
  });
  EXPECT_TRUE(FadeLoadScene::areWeFading());
  // A second fade during the first is refused with a log line, and the first carries on to its own
  // scene.
  FadeLoadScene::Fade("Menu", engine::Color{1, 1, 1, 1}, 2, nullptr);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Already Fading"));
  engine::GameObject* faderObject = engine::GameObject::Find("Fader");
  ASSERT_NE(faderObject, nullptr);
  // Held as a Ref because the test asks about it after the fader is destroyed.
  engine::Ref<engine::CanvasGroup> group = faderObject->GetComponent<engine::CanvasGroup>();
  // 15 frames is 0.25 s, and at 2 units a second that gives an alpha of 0.5.
  rt_.RunFrames(15);
  EXPECT_NEAR(group->alpha, 0.5f, 0.05f) << "2 alpha units a second";
  // 35 frames in all; the screen is fully covered at about 30, so the callback has run and loaded
  // the scene.
  rt_.RunFrames(20);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(Active(), "Main");
  ASSERT_TRUE(group) << "kept across the load";
  // Fading back takes another 30 frames or so; 75 in all covers both halves.
  rt_.RunFrames(40);
  EXPECT_FALSE(FadeLoadScene::areWeFading());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info,
                           "Your scene has been loaded , and fading in has just ended"));
  EXPECT_FALSE(group) << "the fader goes when it is done";
  EXPECT_EQ(loads, 1);
}

}  // namespace
