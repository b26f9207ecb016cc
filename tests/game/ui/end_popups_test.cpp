// The end-of-level popups: the reward screen shows the level just won and the reward at
// the needle's multiplier; a watched claim multiplies the attempt's coins once, fades the
// popup and reloads the scene through the closing transition; a failed or aborted video
// pays nothing and lets the player claim again; going on pays nothing more and shows the
// "WIN" interstitial only where the remote position says so; the boss victory cross; the
// boss lose countdown.

#include <gtest/gtest.h>

#include <set>

#include <memory>
#include <string>

#include <filesystem>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game/core/data/data_manager.h"
#include "game/screens/scene_loading.h"
#include "game/services/advertisements.h"
#include "game/services/remote_config_manager.h"
#include "game/ui/end_popups.h"
#include "game/ui/spin_random_gold.h"
#include "game/ui/ui_manager.h"
#include "tests/support/ads_fixture.h"

namespace {

// The level scene's parts the reward screen talks to: the HUD with its canvas, the
// closing transition, and the popup with its needle, labels and buttons.
class RewardScreen {
 public:
  // Builds by hand what the popup reaches for when it closes: a HUD with a canvas, a transition
  // with its cover, and the popup's labels, needle and buttons.
  RewardScreen() {
    engine::GameObject* hud = engine::GameObject::Create("HUD");
    canvas = hud->AddComponent<engine::Canvas>();
    hud->AddComponent<UIManager>()->mainCanvas = canvas;
    engine::GameObject* transitions = engine::GameObject::Create("Transitions");
    engine::GameObject* cover = engine::GameObject::Create("Cover", &transitions->transform());
    cover->SetActive(false);
    transitions->AddComponent<Transitions>()->transitionObject = cover;
    engine::GameObject* root = engine::GameObject::Create("PopUpWin");
    // Inactive before the component is added, so the popup opens only in Show, when all its
    // references are filled.
    root->SetActive(false);
    popup = root->AddComponent<PopUpWin>();
    popup->canvasGroup = root->AddComponent<engine::CanvasGroup>();
    popup->levelText = Child<engine::Text>(root, "Level");
    popup->goldRewardText = Child<engine::Text>(root, "Reward");
    popup->spin = Child<SpinRandomGold>(root, "Spin");
    popup->btnClambX = Child<engine::Button>(root, "Claim");
    popup->btnNothank = Child<engine::Button>(root, "NoThanks");
    // The handler captures this object, so the RewardScreen has to be alive whenever a scene
    // loads. It subscribes last and counts only loads made after the screen was built.
    engine::Runtime::Current().scenes().sceneLoaded.Subscribe(
        [this](engine::Scene&, engine::LoadSceneMode) { ++reloads; });
  }

  template <class T>
  static T* Child(engine::GameObject* parent, const std::string& name) {
    // Static, so the boss popup tests below can build their parts with it too.
    return engine::GameObject::Create(name, &parent->transform())->AddComponent<T>();
  }

  bool ButtonsOn() const {
    return popup->btnClambX->interactable && popup->btnNothank->interactable;
  }

  // A plain pointer into the scene, so tests use it only up to the reload and afterwards read just
  // the counter.
  PopUpWin* popup = nullptr;
  engine::Ref<engine::Canvas> canvas;
  int reloads = 0;
};

// Fixture for the claim and go-on paths: 40 coins collected, level 1 just won, and a hand-built
// reward screen. The advert services are left to each test, which calls ReadyAds, sets up a
// service that never starts, or does neither.
class PopUpWinTest : public ads_testing::AdsFixture {
 protected:
  void SetUp() override {
    AdsFixture::SetUp();
    // Static state that outlives a test; claims multiply it, so each test must start from 40
    // again.
    UIManager::totalReward = 40;
    // Any position but 0 keeps the "WIN" interstitial away; GoOnTest sets its own.
    RemoteConfigManager::IntersConfigPosition() = 1;
    DataManager::LevelAmount(2);  // the HUD advanced it when the level was won
    // Comes after the base SetUp, because its constructor creates objects in the running runtime.
    screen_ = std::make_unique<RewardScreen>();
  }
  void TearDown() override {
    // Released before the base tears down what the screen points into.
    screen_.reset();
    AdsFixture::TearDown();
  }
  // The popup appears and the needle stops on `multiplier`.
  PopUpWin* Show(int multiplier) {
    PopUpWin* popup = screen_->popup;
    popup->gameObject().SetActive(true);
    rt_->RunFrames(1);
    // Calls the needle's callback directly, so the multiplier does not depend on where the needle
    // happens to be. The frame before it lets the popup start first.
    popup->spin->spinAction(multiplier);
    return popup;
  }

  // Frames until the advert on screen closes by itself at the end of its countdown.
  void WatchToTheEnd() {
    // Gives up after 1200 frames, or 20 s. The assertion below ends only this helper, so the
    // calling test carries on after a failure.
    for (int i = 0; i < 60 * 20 && sdk().IsShowingAd(); ++i) rt_->RunFrames(1);
    ASSERT_FALSE(sdk().IsShowingAd());
  }

  std::unique_ptr<RewardScreen> screen_;
};

// The label shows the level amount less one, 2 - 1 = 1, and the reward follows each new
// multiplier: 40 times 3 is 120, 40 times 4 is 160.
TEST_F(PopUpWinTest, ShowsTheLevelJustWonAndTheRewardAtTheNeedlesMultiplier) {
  PopUpWin* popup = Show(3);
  EXPECT_EQ(popup->levelText->text, "Level 1");
  EXPECT_EQ(popup->spinxWin, 3);
  EXPECT_EQ(popup->goldRewardText->text, "+120");
  popup->spin->spinAction(4);
  EXPECT_EQ(popup->goldRewardText->text, "+160");
}

// Follows one claim through the whole timeline. Counted from the payment, the checks fall at about
// 1.4 s, 2.1 s, 2.6 s and 5.7 s, each just before or after a step of the closing sequence.
TEST_F(PopUpWinTest, AClaimedTimesThreePaysThreeTimesOnceFadesAndPlaysTheNextLevel) {
  ReadyAds();
  PopUpWin* popup = Show(3);
  popup->OnCickClambXGold();
  ASSERT_EQ(sdk().showingFormat(), sdk::AdFormat::Rewarded);
  EXPECT_FALSE(screen_->ButtonsOn()) << "locked while the video runs";
  WatchToTheEnd();
  // The payment is checked one frame after the advert has closed.
  rt_->RunFrames(1);
  EXPECT_EQ(UIManager::totalReward, 120) << "40 collected, times 3";
  // Paying again would make 360, and the check after it makes sure no second video starts either.
  popup->OnCickClambXGold();
  EXPECT_EQ(UIManager::totalReward, 120) << "a second claim pays nothing more";
  EXPECT_FALSE(sdk().IsShowingAd());
  // Just ahead of the fade at 1.5 s, so the popup must still be almost opaque.
  Seconds(1.4);
  EXPECT_GT(popup->canvasGroup->alpha, 0.9f);
  Seconds(0.7);
  EXPECT_EQ(popup->canvasGroup->alpha, 0.0f) << "faded from 1.5 s to 2 s";
  EXPECT_TRUE(screen_->canvas->enabled());
  Seconds(0.5);
  EXPECT_FALSE(screen_->canvas->enabled()) << "the HUD goes at 2.5 s";
  // Hiding the HUD and loading the scene are separate steps, and the closing transition runs
  // between them.
  EXPECT_EQ(screen_->reloads, 0);
  Seconds(3.1);
  EXPECT_EQ(screen_->reloads, 1) << "the closing transition reloads the scene";
}

// The reward has to stay 40 after the early close, or the second claim would multiply an amount
// already raised: 120 times 2 is 240 instead of 80.
TEST_F(PopUpWinTest, AnAbortedVideoPaysNothingAndTheNextClaimMultipliesOnce) {
  ReadyAds();
  PopUpWin* popup = Show(3);
  popup->OnCickClambXGold();
  Seconds(2);
  sdk().CloseShowingAd();  // closed early
  EXPECT_EQ(UIManager::totalReward, 40);
  EXPECT_TRUE(screen_->ButtonsOn());
  Seconds(2);
  // Set two seconds before the claim, so a needle still sweeping would have replaced the 2 by
  // then.
  popup->spin->spinAction(2);
  Seconds(2);
  popup->OnCickClambXGold();
  WatchToTheEnd();
  rt_->RunFrames(1);
  EXPECT_EQ(UIManager::totalReward, 80) << "times the multiplier under the paused needle";
}

TEST_F(PopUpWinTest, NoVideoToShowGivesTheButtonsBackAndPaysNothing) {
  MakeAds();
  Advertisements::Instance()->Initialize();  // the service never starts: nothing is loaded
  PopUpWin* popup = Show(4);
  // The refusal arrives within this call: the checks follow without a frame in between.
  popup->OnCickClambXGold();
  EXPECT_EQ(UIManager::totalReward, 40);
  EXPECT_TRUE(screen_->ButtonsOn());
}

// No advert service is set up here, so the payment is made inside the claim itself. The buttons
// stay locked afterwards, unlike after a failed video.
TEST_F(PopUpWinTest, WithAdvertsOffTheClaimPaysAtOnceAndCannotBeRepeated) {
  PopUpWin* popup = Show(3);
  popup->OnCickClambXGold();
  EXPECT_EQ(UIManager::totalReward, 120);
  EXPECT_FALSE(screen_->ButtonsOn());
  popup->OnCickClambXGold();
  EXPECT_EQ(UIManager::totalReward, 120);
}

// One remote position and whether going on from the reward screen should show an interstitial
// there.
struct GoOnCase {
  const char* name;
  int intersConfigPosition;
  bool interstitial;
};

// Adds the parameter to an existing fixture; WithParamInterface is used because PopUpWinTest
// already derives from a gtest Test class.
class GoOnTest : public PopUpWinTest, public ::testing::WithParamInterface<GoOnCase> {};

TEST_P(GoOnTest, GoingOnPaysNothingMoreAndShowsTheWinInterstitialOnlyAtPositionZero) {
  ReadyAds();
  // Replaces the 1 from SetUp before the popup opens.
  RemoteConfigManager::IntersConfigPosition() = GetParam().intersConfigPosition;
  PopUpWin* popup = Show(4);
  popup->OnClickNextLevel();
  EXPECT_FALSE(screen_->ButtonsOn());
  EXPECT_EQ(UIManager::totalReward, 40);
  // 40 frames are 0.67 s, past the half-second delay. Without an advert the same time is enough
  // for the HUD to go, which is checked further down.
  rt_->RunFrames(40);  // an interstitial shows 0.5 s after the request
  EXPECT_EQ(sdk().IsShowingAd(), GetParam().interstitial);
  if (GetParam().interstitial) {
    EXPECT_EQ(sdk().showingFormat(), sdk::AdFormat::Interstitial);
    EXPECT_TRUE(screen_->canvas->enabled()) << "the scene waits for the advert";
    WatchToTheEnd();
    Seconds(1.1);  // the game goes on 1 s after the close
  }
  // Both paths meet here: the canvas is off but the scene not yet reloaded, so the wait that
  // follows is the same with or without an advert.
  EXPECT_FALSE(screen_->canvas->enabled());
  EXPECT_EQ(screen_->reloads, 0);
  Seconds(3.1);
  EXPECT_EQ(screen_->reloads, 1);
  EXPECT_EQ(UIManager::totalReward, 40);
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Positions, GoOnTest,
                         ::testing::Values(GoOnCase{"Zero", 0, true},
                                           GoOnCase{"BeforeTheEndScreen", 1, false},
                                           GoOnCase{"Two", 2, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- the boss popups --------------------------------------------------------------------

class BossPopUpsTest : public ::testing::Test {
 protected:
  // The runtime reads its data from the "scenes" fixture folder, and Main is loaded before each
  // test adds its own popup.
  BossPopUpsTest() : rt_(testing_support::QuietOptions(testing_support::FixtureDir("scenes"))) {
    rt_.scenes().LoadScene("Main");
  }
  engine::Runtime rt_;
};

TEST_F(BossPopUpsTest, TheCrossIsDrawnLineByLineAndCompleteAfterOneSecond) {
  engine::GameObject* root = engine::GameObject::Create("PopUpWinBoss");
  auto* popup = root->AddComponent<PopUpWinBoss>();
  popup->xLine1 = RewardScreen::Child<engine::Image>(root, "X1");
  popup->xLine2 = RewardScreen::Child<engine::Image>(root, "X2");
  popup->xLine1->fillAmount = popup->xLine2->fillAmount = 0;
  // If the callback never ran, doneAt would stay -1 and the lower bound of 60 frames below would
  // fail.
  int64_t doneAt = -1;
  const int64_t calledAt = engine::Time::frameCount();
  popup->ShowXAnim([&] { doneAt = engine::Time::frameCount(); });
  // 15 frames are 0.25 s: the first line is under way and the second must not have begun.
  rt_.RunFrames(15);
  EXPECT_GT(popup->xLine1->fillAmount, 0.2f);
  EXPECT_EQ(popup->xLine2->fillAmount, 0.0f);
  // At 45 frames, or 0.75 s, the first line is full and the second is partly drawn.
  rt_.RunFrames(30);
  EXPECT_EQ(popup->xLine1->fillAmount, 1.0f);
  EXPECT_GT(popup->xLine2->fillAmount, 0.0f);
  rt_.RunFrames(16);
  EXPECT_EQ(popup->xLine2->fillAmount, 1.0f);
  // One second is 60 frames; the upper bound leaves one frame for the step in which the end is
  // noticed.
  EXPECT_GE(doneAt - calledAt, 60);
  EXPECT_LE(doneAt - calledAt, 61);
}

TEST_F(BossPopUpsTest, TheReviveCountdownShowsFourFirstAndTakesTheButtonAfterFiveSeconds) {
  engine::GameObject* root = engine::GameObject::Create("PopUpBossLose");
  auto* popup = root->AddComponent<PopUpBossLose>();
  popup->timeText = RewardScreen::Child<engine::Text>(root, "Digits");
  engine::GameObject* revive = engine::GameObject::Create("Revive", &root->transform());
  // Starts hidden, so the check after Show proves that Show turned it on.
  revive->SetActive(false);
  popup->buttonRevive = revive;
  rt_.RunFrames(5);
  popup->Show();
  EXPECT_TRUE(revive->activeSelf());
  rt_.RunFrames(1);
  EXPECT_EQ(popup->timeText->text, "4") << "5 less one frame, truncated";
  // 61 frames in all leave 5 - 1.02 = 3.98 s, shown as 3 because the fraction is cut off.
  rt_.RunFrames(60);
  EXPECT_EQ(popup->timeText->text, "3");
  // 296 frames leave about 0.07 s, so the digit is already 0 while the button can still be
  // pressed.
  rt_.RunFrames(235);  // 4.93 s
  EXPECT_EQ(popup->timeText->text, "0");
  EXPECT_TRUE(revive->activeSelf());
  rt_.RunFrames(10);
  EXPECT_FALSE(revive->activeSelf()) << "gone after about 5 s";
  // The text stays at "0" and does not run below it.
  EXPECT_EQ(popup->timeText->text, "0");
}

TEST_F(BossPopUpsTest, ARevivedPlayersCountdownStops) {
  engine::GameObject* root = engine::GameObject::Create("PopUpBossLose");
  auto* popup = root->AddComponent<PopUpBossLose>();
  popup->timeText = RewardScreen::Child<engine::Text>(root, "Digits");
  engine::GameObject* revive = engine::GameObject::Create("Revive", &root->transform());
  popup->buttonRevive = revive;
  rt_.RunFrames(1);
  popup->Show();
  // 70 frames leave about 3.83 s, so the countdown is truly running before it is stopped.
  rt_.RunFrames(70);
  ASSERT_EQ(popup->timeText->text, "3");
  popup->Dispose();
  // 400 frames are over 6 s, enough for a running countdown to reach 0 and hide the button.
  rt_.RunFrames(400);
  EXPECT_EQ(popup->timeText->text, "3");
  EXPECT_TRUE(revive->activeSelf());
}

// ---- in the level scene ---------------------------------------------------------------

// The real level scene with its templates: the reward screen's buttons, bound in its
// template, take the player to the next level through the closing transition.
struct MainSceneCase {
  const char* name;
  const char* button;
  int32_t paid;  // the attempt's reward after the tap (40 collected, needle on x3)
};

// Runs the real Main scene on a data folder of its own, so stored progress does not pass from one
// test to the next.
class RewardScreenInMainTest : public ::testing::TestWithParam<MainSceneCase> {
 protected:
  void SetUp() override {
    dir_ = testing_support::MakeTempDir("reward-in-main");
    engine::RuntimeOptions options = testing_support::QuietOptions();
    options.dataDir = dir_;
    // Held by pointer so that TearDown can end the runtime before the folder is removed.
    rt_ = std::make_unique<engine::Runtime>(options);
    engine::RunBootHooks();
  }
  void TearDown() override {
    // The runtime goes first, so nothing is still using the folder when it is deleted.
    rt_.reset();
    std::filesystem::remove_all(dir_);
  }
  // A root of the level scene, active or not.
  engine::GameObject* Root(const std::string& name) {
    // Gives the first root of that name, or null when there is none.
    for (engine::GameObject* go : rt_->scenes().GetActiveScene()->GetRootGameObjects())
      if (go->name() == name) return go;
    return nullptr;
  }
  std::string dir_;
  std::unique_ptr<engine::Runtime> rt_;
};

TEST_P(RewardScreenInMainTest, TheRewardScreenGoesOnToTheNextLevel) {
  DataManager::CurrentLevel(1);
  DataManager::LevelAmount(1);
  rt_->scenes().LoadScene("Main");
  rt_->RunFrames(10);
  ASSERT_NE(engine::GameObject::Find("Level 1"), nullptr);
  // What the HUD does when level 1 is won: the counters advance, the reward screen opens.
  DataManager::CurrentLevel(2);
  DataManager::LevelAmount(2);
  UIManager::totalReward = 40;
  engine::GameObject* root = Root("PopUpWin");
  ASSERT_NE(root, nullptr);
  root->SetActive(true);
  // The popup gets a frame to start before its labels are read.
  rt_->RunFrames(1);
  auto* popup = root->GetComponent<PopUpWin>();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->levelText->text, "Level 1");
  popup->spin->spinAction(3);
  EXPECT_EQ(popup->goldRewardText->text, "+120");
  engine::Transform* button = root->transform().Find(std::string("Panel/") + GetParam().button);
  ASSERT_NE(button, nullptr);
  // Clicks through the UI system rather than calling the popup's method, so the binding stored in
  // the template is tested as well.
  engine::UISystem::Find()->Click(button->gameObject());
  // The reward is read right after the click: claiming pays 40 times 3 = 120 within it, going on
  // leaves 40.
  EXPECT_EQ(UIManager::totalReward, GetParam().paid);
  // Six seconds cover the HUD going at 2.5 s and the closing transition of about three more.
  rt_->RunFrames(60 * 6);
  EXPECT_EQ(engine::GameObject::Find("Level 1"), nullptr);
  EXPECT_NE(engine::GameObject::Find("Level 2"), nullptr) << "the next level is played";
  engine::GameObject* reloaded = Root("PopUpWin");
  ASSERT_NE(reloaded, nullptr);
  EXPECT_FALSE(reloaded->activeSelf()) << "a fresh scene, popup closed";
}

INSTANTIATE_TEST_SUITE_P(Buttons, RewardScreenInMainTest,
                         ::testing::Values(MainSceneCase{"Claim", "Claim", 120},
                                           MainSceneCase{"GoOn", "NoThanks", 40}),
                         [](const auto& p) { return std::string(p.param.name); });

// The shipped reward screen's needle finds the zone it stands on by a ray at its point: one
// sweep over the row shows every multiple on the label, x4 among them.
TEST_F(RewardScreenInMainTest, TheSweepingNeedleReadsEveryZone) {
  // A plain TEST_F on a parameterised fixture, so GetParam must not be called in here.
  DataManager::CurrentLevel(2);
  DataManager::LevelAmount(2);
  rt_->scenes().LoadScene("Main");
  rt_->RunFrames(10);
  UIManager::totalReward = 10;
  engine::GameObject* root = Root("PopUpWin");
  ASSERT_NE(root, nullptr);
  root->SetActive(true);
  auto* popup = root->GetComponent<PopUpWin>();
  ASSERT_TRUE(popup && popup->spin);
  std::set<int> seen;
  std::set<std::string> labels;
  // 240 frames, or 4 s, give the needle time to pass over the whole row.
  for (int f = 0; f < 60 * 4; ++f) {
    rt_->Frame();
    seen.insert(popup->spinxWin);
    labels.insert(popup->goldRewardText->text);
  }
  // The sets must match exactly: from the first frame on, a multiplier outside 2 to 4 fails the
  // test just as a missing one does. With a reward of 10 the labels are the same numbers times
  // ten.
  EXPECT_EQ(seen, (std::set<int>{2, 3, 4}));
  EXPECT_EQ(labels, (std::set<std::string>{"+20", "+30", "+40"}));
}

// Every popup template instantiates with all its references filled.
TEST(EndPopupTemplatesTest, EveryPopupTemplateLoadsWithItsReferencesSet) {
  engine::Runtime rt(testing_support::QuietOptions());
  // Opened before the first load, so it catches errors from loading and from instantiating alike.
  engine::LogCapture log;
  for (const char* path :
       {"UI/PopUpWin", "UI/PopUpWinBoss", "UI/PopUpLose", "UI/PopUpBossLose", "UI/Transitions"}) {
    SCOPED_TRACE(path);
    engine::TemplatePtr tmpl = engine::Resources::Load(path);
    ASSERT_TRUE(tmpl);
    engine::GameObject* go = engine::Instantiate(*tmpl);
    ASSERT_NE(go, nullptr);
    // The blocks below apply only to templates that carry the component in question; the others
    // are still checked for loading, instantiating and logging no error.
    if (auto* win = go->GetComponent<PopUpWin>()) {
      EXPECT_TRUE(win->canvasGroup && win->levelText && win->goldRewardText && win->spin &&
                  win->btnClambX && win->btnNothank);
      EXPECT_EQ(win->anims.size(), 1u);
      EXPECT_EQ(win->spin->movePoints.size(), 5u);
    }
    if (auto* boss = go->GetComponent<PopUpWinBoss>()) {
      EXPECT_TRUE(boss->xLine1 && boss->xLine2 && boss->canvasGroup && boss->iconBoss);
    }
    if (auto* lose = go->GetComponent<PopUpBossLose>()) {
      EXPECT_TRUE(lose->timeText && lose->buttonRevive && lose->delayTime == 5);
    }
    if (auto* t = go->GetComponent<Transitions>()) {
      EXPECT_TRUE(t->spriteMask && t->circle && t->transitionObject && t->fSprite &&
                  t->circleSprite);
    }
  }
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

}  // namespace
