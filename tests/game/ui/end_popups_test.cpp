// The end-of-level popups: the reward screen shows the level just won and the reward at
// the needle's multiplier; a watched claim multiplies the attempt's coins once, fades the
// popup and reloads the scene through the closing transition; a failed or aborted video
// pays nothing and lets the player claim again; going on pays nothing more and shows the
// "WIN" interstitial only where the remote position says so; the boss victory cross; the
// boss lose countdown.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/core/data/data_manager.h"
#include "game/screens/scene_loading.h"
#include "game/services/advertisements.h"
#include "game/services/remote_config_manager.h"
#include "game/ui/end_popups.h"
#include "game/ui/ui_manager.h"
#include "tests/support/ads_fixture.h"

namespace {

// The level scene's parts the reward screen talks to: the HUD with its canvas, the
// closing transition, and the popup with its needle, labels and buttons.
class RewardScreen {
 public:
  RewardScreen() {
    engine::GameObject* hud = engine::GameObject::Create("HUD");
    canvas = hud->AddComponent<engine::Canvas>();
    hud->AddComponent<UIManager>()->mainCanvas = canvas;
    engine::GameObject* transitions = engine::GameObject::Create("Transitions");
    engine::GameObject* cover = engine::GameObject::Create("Cover", &transitions->transform());
    cover->SetActive(false);
    transitions->AddComponent<Transitions>()->transitionObject = cover;
    engine::GameObject* root = engine::GameObject::Create("PopUpWin");
    root->SetActive(false);
    popup = root->AddComponent<PopUpWin>();
    popup->canvasGroup = root->AddComponent<engine::CanvasGroup>();
    popup->levelText = Child<engine::Text>(root, "Level");
    popup->goldRewardText = Child<engine::Text>(root, "Reward");
    popup->spin = Child<SpinRandomGold>(root, "Spin");
    popup->btnClambX = Child<engine::Button>(root, "Claim");
    popup->btnNothank = Child<engine::Button>(root, "NoThanks");
    engine::Runtime::Current().scenes().sceneLoaded.Subscribe(
        [this](engine::Scene&, engine::LoadSceneMode) { ++reloads; });
  }

  template <class T>
  static T* Child(engine::GameObject* parent, const std::string& name) {
    return engine::GameObject::Create(name, &parent->transform())->AddComponent<T>();
  }

  bool ButtonsOn() const {
    return popup->btnClambX->interactable && popup->btnNothank->interactable;
  }

  PopUpWin* popup = nullptr;
  engine::Ref<engine::Canvas> canvas;
  int reloads = 0;
};

class PopUpWinTest : public ads_testing::AdsFixture {
 protected:
  void SetUp() override {
    AdsFixture::SetUp();
    UIManager::totalReward = 40;
    RemoteConfigManager::IntersConfigPosition() = 1;
    DataManager::LevelAmount(2);  // the HUD advanced it when the level was won
    screen_ = std::make_unique<RewardScreen>();
  }
  void TearDown() override {
    screen_.reset();
    AdsFixture::TearDown();
  }
  // The popup appears and the needle stops on `multiplier`.
  PopUpWin* Show(int multiplier) {
    PopUpWin* popup = screen_->popup;
    popup->gameObject().SetActive(true);
    rt_->RunFrames(1);
    popup->spin->spinAction.Invoke(multiplier);
    return popup;
  }

  // Frames until the advert on screen closes by itself at the end of its countdown.
  void WatchToTheEnd() {
    for (int i = 0; i < 60 * 20 && sdk().IsShowingAd(); ++i) rt_->RunFrames(1);
    ASSERT_FALSE(sdk().IsShowingAd());
  }

  std::unique_ptr<RewardScreen> screen_;
};

TEST_F(PopUpWinTest, ShowsTheLevelJustWonAndTheRewardAtTheNeedlesMultiplier) {
  PopUpWin* popup = Show(3);
  EXPECT_EQ(popup->levelText->text, "Level 1");
  EXPECT_EQ(popup->spinxWin, 3);
  EXPECT_EQ(popup->goldRewardText->text, "+120");
  popup->spin->spinAction.Invoke(4);
  EXPECT_EQ(popup->goldRewardText->text, "+160");
}

TEST_F(PopUpWinTest, AClaimedTimesThreePaysThreeTimesOnceFadesAndPlaysTheNextLevel) {
  ReadyAds();
  PopUpWin* popup = Show(3);
  popup->OnCickClambXGold();
  ASSERT_EQ(sdk().showingFormat(), sdk::AdFormat::Rewarded);
  EXPECT_FALSE(screen_->ButtonsOn()) << "locked while the video runs";
  WatchToTheEnd();
  rt_->RunFrames(1);
  EXPECT_EQ(UIManager::totalReward, 120) << "40 collected, times 3";
  popup->OnCickClambXGold();
  EXPECT_EQ(UIManager::totalReward, 120) << "a second claim pays nothing more";
  EXPECT_FALSE(sdk().IsShowingAd());
  Seconds(1.4);
  EXPECT_GT(popup->canvasGroup->alpha, 0.9f);
  Seconds(0.7);
  EXPECT_EQ(popup->canvasGroup->alpha, 0.0f) << "faded from 1.5 s to 2 s";
  EXPECT_TRUE(screen_->canvas->enabled());
  Seconds(0.5);
  EXPECT_FALSE(screen_->canvas->enabled()) << "the HUD goes at 2.5 s";
  EXPECT_EQ(screen_->reloads, 0);
  Seconds(3.1);
  EXPECT_EQ(screen_->reloads, 1) << "the closing transition reloads the scene";
}

TEST_F(PopUpWinTest, AnAbortedVideoPaysNothingAndTheNextClaimMultipliesOnce) {
  ReadyAds();
  PopUpWin* popup = Show(3);
  popup->OnCickClambXGold();
  Seconds(2);
  sdk().CloseShowingAd();  // closed early
  EXPECT_EQ(UIManager::totalReward, 40);
  EXPECT_TRUE(screen_->ButtonsOn());
  Seconds(2);
  popup->spin->spinAction.Invoke(2);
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
  popup->OnCickClambXGold();
  EXPECT_EQ(UIManager::totalReward, 40);
  EXPECT_TRUE(screen_->ButtonsOn());
}

TEST_F(PopUpWinTest, WithAdvertsOffTheClaimPaysAtOnceAndCannotBeRepeated) {
  PopUpWin* popup = Show(3);
  popup->OnCickClambXGold();
  EXPECT_EQ(UIManager::totalReward, 120);
  EXPECT_FALSE(screen_->ButtonsOn());
  popup->OnCickClambXGold();
  EXPECT_EQ(UIManager::totalReward, 120);
}

struct GoOnCase {
  const char* name;
  int intersConfigPosition;
  bool interstitial;
};

class GoOnTest : public PopUpWinTest, public ::testing::WithParamInterface<GoOnCase> {};

TEST_P(GoOnTest, GoingOnPaysNothingMoreAndShowsTheWinInterstitialOnlyAtPositionZero) {
  ReadyAds();
  RemoteConfigManager::IntersConfigPosition() = GetParam().intersConfigPosition;
  PopUpWin* popup = Show(4);
  popup->OnClickNextLevel();
  EXPECT_FALSE(screen_->ButtonsOn());
  EXPECT_EQ(UIManager::totalReward, 40);
  rt_->RunFrames(40);  // an interstitial shows 0.5 s after the request
  EXPECT_EQ(sdk().IsShowingAd(), GetParam().interstitial);
  if (GetParam().interstitial) {
    EXPECT_EQ(sdk().showingFormat(), sdk::AdFormat::Interstitial);
    EXPECT_TRUE(screen_->canvas->enabled()) << "the scene waits for the advert";
    WatchToTheEnd();
    Seconds(1.1);  // the game goes on 1 s after the close
  }
  EXPECT_FALSE(screen_->canvas->enabled());
  EXPECT_EQ(screen_->reloads, 0);
  Seconds(3.1);
  EXPECT_EQ(screen_->reloads, 1);
  EXPECT_EQ(UIManager::totalReward, 40);
}

INSTANTIATE_TEST_SUITE_P(Positions, GoOnTest,
                         ::testing::Values(GoOnCase{"Zero", 0, true},
                                           GoOnCase{"BeforeTheEndScreen", 1, false},
                                           GoOnCase{"Two", 2, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- the boss popups --------------------------------------------------------------------

class BossPopUpsTest : public ::testing::Test {
 protected:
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
  int64_t doneAt = -1;
  const int64_t calledAt = engine::Time::frameCount();
  popup->ShowXAnim([&] { doneAt = engine::Time::frameCount(); });
  rt_.RunFrames(15);
  EXPECT_GT(popup->xLine1->fillAmount, 0.2f);
  EXPECT_EQ(popup->xLine2->fillAmount, 0.0f);
  rt_.RunFrames(30);
  EXPECT_EQ(popup->xLine1->fillAmount, 1.0f);
  EXPECT_GT(popup->xLine2->fillAmount, 0.0f);
  rt_.RunFrames(16);
  EXPECT_EQ(popup->xLine2->fillAmount, 1.0f);
  EXPECT_GE(doneAt - calledAt, 60);
  EXPECT_LE(doneAt - calledAt, 61);
}

TEST_F(BossPopUpsTest, TheReviveCountdownShowsFourFirstAndTakesTheButtonAfterFiveSeconds) {
  engine::GameObject* root = engine::GameObject::Create("PopUpBossLose");
  auto* popup = root->AddComponent<PopUpBossLose>();
  popup->timeText = RewardScreen::Child<engine::Text>(root, "Digits");
  engine::GameObject* revive = engine::GameObject::Create("Revive", &root->transform());
  revive->SetActive(false);
  popup->buttonRevive = revive;
  rt_.RunFrames(5);
  popup->Show();
  EXPECT_TRUE(revive->activeSelf());
  rt_.RunFrames(1);
  EXPECT_EQ(popup->timeText->text, "4") << "5 less one frame, truncated";
  rt_.RunFrames(60);
  EXPECT_EQ(popup->timeText->text, "3");
  rt_.RunFrames(235);  // 4.93 s
  EXPECT_EQ(popup->timeText->text, "0");
  EXPECT_TRUE(revive->activeSelf());
  rt_.RunFrames(10);
  EXPECT_FALSE(revive->activeSelf()) << "gone after about 5 s";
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
  rt_.RunFrames(70);
  ASSERT_EQ(popup->timeText->text, "3");
  popup->Dispose();
  rt_.RunFrames(400);
  EXPECT_EQ(popup->timeText->text, "3");
  EXPECT_TRUE(revive->activeSelf());
}

}  // namespace
