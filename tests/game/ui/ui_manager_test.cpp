// The HUD and the level flow on the shipped Main scene: the attempt's reward, the win
// sequence (counters advanced once, the "WIN" interstitial only for position 1, the rating
// dialog holding the end screen, the boss level's victory timeline), the lose sequence
// (popup after 3 s, the boss popup on a boss level, a win cancelling it), the revive and
// retry paths, the kill-host button with its hand on level 2, coins and the camera's tint.

#include "game/ui/ui_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/time.h"
#include "game/core/enemy_dead_data.h"
#include "game/enemies/enemy.h"
#include "game/screens/settings_dialogs.h"
#include "game/ui/end_popups.h"
#include "game/ui/shop_box.h"
#include "tests/support/hud_fixture.h"

namespace {

using hud_test::HudTest;

// Drives the HUD of a loaded level through published events and button presses, then checks what
// it shows, what it stores and which adverts it asks for. A test calls Load before it touches
// hud_, publishes events such as WIN or LOSES, and steps the clock with Seconds, because many
// effects come after a delay. ads_ records each request and leaves the advert open until the test
// ends it, so the state before and after can be checked apart. The level counters, the remote
// settings and totalReward are static and do not belong to one scene.
class UIManagerTest : public HudTest {
 protected:
  // Publishes the death directly, so a test picks the reward without a fight: Kill(10) and then
  // Kill(15) must bring totalReward to 25.
  void Kill(int gold) {
    Observer::Instance().Notify(ObserverName::ENEMY_DIE, EnemyDeadData{gold, {0, 0, 4}});
  }
  // WIN carries a bool that is true for a boss level, so it goes through the observer with its
  // payload and not through Publish, which is given a name alone.
  void Win(bool boss) { Observer::Instance().Notify(ObserverName::WIN, boss); }
  // A missing button gives false whichever state is asked for, so an unwired reference cannot pass
  // as locked or as usable. The boss popup's pair is checked together with the ordinary pair,
  // whichever popup is open.
  bool AllLoseButtons(bool interactable) const {
    for (const auto* b :
         {&hud_->btnRevive, &hud_->btnNothank, &hud_->btnReviveBoss, &hud_->btnNothankBoss})
      if (!*b || (*b)->interactable != interactable) return false;
    return true;
  }
};

// The references come first because the checks below, and the other tests, follow them without
// looking for null.
TEST_F(UIManagerTest, TheSceneWiresEveryPartTheFlowUses) {
  ASSERT_TRUE(Load(1));
  for (bool wired :
       {bool(hud_->mainCanvas),      bool(hud_->goldCanvas),     bool(hud_->mainUICanvasGroup),
        bool(hud_->levelText),       bool(hud_->goldText),       bool(hud_->lvTextOnLose),
        bool(hud_->enemyAmountText), bool(hud_->btnKillHost),    bool(hud_->btnShowSetting),
        bool(hud_->btnRevive),       bool(hud_->btnNothank),     bool(hud_->btnReviveBoss),
        bool(hud_->btnNothankBoss),  bool(hud_->popUpWin),       bool(hud_->popUpEndLevel),
        bool(hud_->popUpLoses),      bool(hud_->popUpLosesBoss), bool(hud_->handKillHostTut),
        bool(hud_->enemyAmountGob),  bool(hud_->keyUI),          bool(hud_->damageOverlay),
        bool(hud_->goldParticle),    bool(hud_->hpBoss),         bool(hud_->player)})
    EXPECT_TRUE(wired);
  EXPECT_EQ(hud_->levelText->text, "Level 1");
  EXPECT_FALSE(Active(hud_->btnShowShop)) << "the shop waits for the first boss";
  EXPECT_FALSE(Active(hud_->hpBoss)) << "no boss on level 1";
  EXPECT_FALSE(Active(hud_->enemyAmountGob)) << "the counter shows when play starts";
  Publish(ObserverName::CLICK_TO_PLAY);
  EXPECT_TRUE(Active(hud_->enemyAmountGob));
  EXPECT_FALSE(Active(hud_->btnShowSetting));
  // One frame runs before the text is read, so the HUD has had an update since play started.
  rt_->Frame();
  EXPECT_EQ(hud_->enemyAmountText->text, "1") << "level 1 has one thug";
}

// The button has to stay active while the rest is hidden, or nothing would be left to press to
// bring the HUD back. Hiding works by the canvas's enabled flag and by alpha, and both must
// return.
TEST_F(UIManagerTest, TheToggleHidesTheHudButItselfAndBringsItBack) {
  ASSERT_TRUE(Load(1));
  hud_->buttonActiveUI->Press();
  EXPECT_FALSE(hud_->goldCanvas->enabled());
  EXPECT_FLOAT_EQ(hud_->mainCanvasGroup->alpha, 0);
  EXPECT_FLOAT_EQ(hud_->canvasGroupTool->alpha, 0);
  EXPECT_TRUE(Active(hud_->buttonActiveUI));
  hud_->buttonActiveUI->Press();
  EXPECT_TRUE(hud_->goldCanvas->enabled());
  EXPECT_FLOAT_EQ(hud_->mainCanvasGroup->alpha, 1);
  EXPECT_FLOAT_EQ(hud_->canvasGroupTool->alpha, 1);
}

// The position decides whether the win asks for an advert, and so whether the end screen opens at
// once or only when that advert closes.
struct WinCase {
  int position;          // IntersConfigPosition
  bool winInterstitial;  // asked for before the end screen
};

class WinOnAnOrdinaryLevel : public UIManagerTest, public ::testing::WithParamInterface<WinCase> {};

TEST_P(WinOnAnOrdinaryLevel, AdvancesTheCountersOnceAndOpensTheEndScreen) {
  const WinCase c = GetParam();
  ASSERT_TRUE(Load(1));
  RemoteConfigManager::IntersConfigPosition() = c.position;
  UIManager::totalReward = 99;  // left from an earlier attempt
  Publish(ObserverName::CLICK_TO_PLAY);
  // totalReward is static and outlives a scene, so starting play must clear it: with the 99 left
  // in, the two kills below would give 124 and not 25.
  EXPECT_EQ(UIManager::totalReward, 0);
  Kill(10);
  Kill(15);
  EXPECT_EQ(UIManager::totalReward, 25);

  // Set by hand, so that the IDLE checked below can only come from the win.
  Controller()->gameState = GameState::PLAYING;
  Win(false);
  EXPECT_TRUE(hud_->win);
  EXPECT_TRUE(Enemy::LevelWon()) << "the guards halt on the HUD's flag";
  EXPECT_EQ(Controller()->gameState, GameState::IDLE);
  Seconds(0.1);
  EXPECT_EQ(DataManager::CurrentLevel(), 1) << "not before 0.2 s";
  // 0.1 + 0.15 gives 0.25 s, just past the 0.2 s delay, and both counters go from 1 to 2.
  Seconds(0.15);
  EXPECT_EQ(DataManager::CurrentLevel(), 2);
  EXPECT_EQ(DataManager::LevelAmount(), 2);
  if (c.winInterstitial) {
    ASSERT_EQ(ads_.interstitials, std::vector<std::string>{"WIN"});
    EXPECT_FALSE(Active(hud_->popUpEndLevel)) << "the advert comes first";
    // No frame runs between this call and the check below, so closing the advert must itself open
    // the end screen.
    ads_.CloseInterstitial();
  } else {
    EXPECT_TRUE(ads_.interstitials.empty());
  }
  EXPECT_TRUE(Active(hud_->popUpEndLevel));
  EXPECT_FALSE(Active(hud_->popUpWin)) << "no boss popup on an ordinary level";

  // A second report of the win changes nothing.
  Win(false);
  // Waits past the 0.2 s delay once more: if the second report had scheduled another advance, the
  // counters would now read 3.
  Seconds(0.5);
  EXPECT_EQ(DataManager::CurrentLevel(), 2);
  EXPECT_EQ(DataManager::LevelAmount(), 2);
  EXPECT_EQ(UIManager::totalReward, 25) << "kept for the reward screen";
}

// 0 and 2 lie on either side of 1, so the advert has to depend on exactly 1 and not on a
// threshold.
INSTANTIATE_TEST_SUITE_P(ByInterstitialPosition, WinOnAnOrdinaryLevel,
                         ::testing::Values(WinCase{1, true}, WinCase{0, false}, WinCase{2, false}));

TEST_F(UIManagerTest, ARatingLevelHoldsTheEndScreenAndTheCountersUntilTheDialogCloses) {
  ASSERT_TRUE(Load(1));
  RemoteConfigManager::levelRateGamePopUp() = {1};
  Win(false);
  // An ordinary win advances the counters after 0.2 s. At 1.3 s they still read 1, which shows
  // that the dialog is holding them and not a delay.
  Seconds(1.3);
  RateGameDialog* dialog = RateGameDialog::instance().get();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->gameObject().activeSelf());
  EXPECT_EQ(DataManager::LevelAmount(), 1);
  EXPECT_FALSE(Active(hud_->popUpEndLevel));
  // The counters and the end screen must follow within Hide, as no frame runs before they are
  // checked.
  dialog->Hide();
  EXPECT_EQ(DataManager::LevelAmount(), 2);
  EXPECT_EQ(DataManager::CurrentLevel(), 2);
  EXPECT_TRUE(Active(hud_->popUpEndLevel));
}

TEST_F(UIManagerTest, ABossWinShowsTheVictoryPopupCrossesItThenFadesToTheEndScreen) {
  ASSERT_TRUE(Load(5));
  EXPECT_TRUE(Active(hud_->hpBoss)) << "level 5 is a boss level";
  RemoteConfigManager::IntersConfigPosition() = 1;
  Win(true);
  // The times in the remarks below count from this point, 0.2 s after the win, and not from the
  // win itself: 2.9 s and then 0.2 s make the 3.1 s at which the popup is seen.
  Seconds(0.2);  // ShowWin
  EXPECT_EQ(DataManager::CurrentLevel(), 6);
  Seconds(2.9);
  EXPECT_FALSE(Active(hud_->popUpWin));
  Seconds(0.2);  // 3.1 s
  EXPECT_TRUE(Active(hud_->popUpWin)) << "the victory popup at 3 s";
  PopUpWinBoss* victory = hud_->popUpWin->GetComponent<PopUpWinBoss>();
  ASSERT_TRUE(victory && victory->xLine2 && victory->canvasGroup);
  Seconds(0.8);  // 3.9 s
  EXPECT_FLOAT_EQ(victory->xLine1->fillAmount, 0) << "the cross starts at 4 s";
  Seconds(2);  // 5.9 s: the cross (4 s to 5 s) is done, the popup waits 1 s
  EXPECT_FLOAT_EQ(victory->xLine2->fillAmount, 1);
  EXPECT_FLOAT_EQ(victory->canvasGroup->alpha, 1);
  EXPECT_FLOAT_EQ(hud_->mainUICanvasGroup->alpha, 1);
  // The cross ends at 5 s and the popup waits 1 s, so the fade begins at 6 s. At 6.2 s both alphas
  // have dropped below 1, and by 6.6 s both are 0.
  Seconds(0.3);  // 6.2 s
  EXPECT_LT(victory->canvasGroup->alpha, 1) << "the popup fades";
  EXPECT_LT(hud_->mainUICanvasGroup->alpha, 1) << "and the HUD with it";
  Seconds(0.4);  // 6.6 s
  EXPECT_FLOAT_EQ(victory->canvasGroup->alpha, 0);
  EXPECT_FLOAT_EQ(hud_->mainUICanvasGroup->alpha, 0);
  EXPECT_TRUE(ads_.interstitials.empty());
  // The advert is asked for between 6.6 s and 7.1 s, after the fade, so it does not cut the
  // victory popup short.
  Seconds(0.5);  // 7.1 s
  ASSERT_EQ(ads_.interstitials, std::vector<std::string>{"WIN"});
  EXPECT_FALSE(Active(hud_->popUpEndLevel));
  ads_.CloseInterstitial();
  EXPECT_TRUE(Active(hud_->popUpEndLevel));
  // The HUD faded out with the popup, so it gets time to return from alpha 0 to 1 for the end
  // screen.
  Seconds(0.6);
  EXPECT_FLOAT_EQ(hud_->mainUICanvasGroup->alpha, 1);
}

// boss has to agree with the kind of the level, since it decides which of the two popups is
// expected.
struct LoseCase {
  int level;
  bool boss;
};

class ALoss : public UIManagerTest, public ::testing::WithParamInterface<LoseCase> {};

TEST_P(ALoss, ShowsItsPopupAfterThreeSecondsAndLeavesTheCounters) {
  const LoseCase c = GetParam();
  ASSERT_TRUE(Load(c.level));
  Controller()->gameState = GameState::PLAYING;
  Publish(ObserverName::LOSES);
  EXPECT_TRUE(hud_->lose);
  EXPECT_EQ(Controller()->gameState, GameState::IDLE);
  EXPECT_EQ(hud_->lvTextOnLose->text, "LEVEL " + std::to_string(c.level));
  // 2.9 s and then 3.1 s lie on either side of the 3 s delay, so a popup that comes early fails as
  // surely as one that comes late.
  Seconds(2.9);
  EXPECT_FALSE(Active(hud_->popUpLoses));
  EXPECT_FALSE(Active(hud_->popUpLosesBoss));
  Seconds(0.2);
  // Exactly one popup may show: the comparison also fails when the popup of the other kind opens.
  EXPECT_EQ(Active(hud_->popUpLoses), !c.boss);
  EXPECT_EQ(Active(hud_->popUpLosesBoss), c.boss);
  EXPECT_EQ(DataManager::CurrentLevel(), c.level);
  EXPECT_EQ(DataManager::LevelAmount(), c.level);
}

INSTANTIATE_TEST_SUITE_P(OrdinaryAndBoss, ALoss,
                         ::testing::Values(LoseCase{1, false}, LoseCase{5, true}));

TEST_F(UIManagerTest, AWinWithinThreeSecondsOfALossShowsNoLosePopup) {
  ASSERT_TRUE(Load(1));
  Publish(ObserverName::LOSES);
  Win(false);
  rt_->Frame();
  EXPECT_FALSE(hud_->lose) << "a win beats a loss";
  // Runs past the 3 s at which the loss would have shown its popup, so the win must have cancelled
  // it and not merely come first.
  Seconds(3.5);
  EXPECT_FALSE(Active(hud_->popUpLoses));
  EXPECT_TRUE(Active(hud_->popUpEndLevel));
}

// The kill-host button is up (a host was taken), then the player dies and the lose popup
// shows.
class Revive : public UIManagerTest {
 protected:
  // Returns void because the ASSERT macros need that. The 0.3 s wait covers the quarter second
  // before the button shows, and the 3.1 s wait the delay of the lose popup.
  void LoseWithAHost() {
    ASSERT_TRUE(Load(1));
    Publish(ObserverName::NEW_HOST);
    Seconds(0.3);
    ASSERT_TRUE(Active(hud_->btnKillHost));
    Publish(ObserverName::LOSES);
    EXPECT_FALSE(Active(hud_->btnKillHost));
    Seconds(3.1);
    ASSERT_TRUE(Active(hud_->popUpLoses));
  }
};

TEST_F(Revive, AWatchedVideoBringsThePlayerBackWithItsButton) {
  LoseWithAHost();
  hud_->OnClickRevive();
  EXPECT_TRUE(AllLoseButtons(false)) << "locked while the video plays";
  ASSERT_EQ(ads_.videos, std::vector<std::string>{"CLICK_REVIVE"});
  EXPECT_EQ(Count(ObserverName::REVIVE), 0);
  // True means the video was watched to its end. REVIVE is still at 0 before this call, so the
  // reward hangs on the result and not on the tap.
  ads_.EndVideo(true);
  EXPECT_EQ(Count(ObserverName::REVIVE), 1);
  EXPECT_EQ(Controller()->gameState, GameState::PLAYING);
  EXPECT_FALSE(Active(hud_->popUpLoses));
  EXPECT_TRUE(Active(hud_->btnKillHost));
  EXPECT_TRUE(AllLoseButtons(true));
  EXPECT_FALSE(hud_->lose);
  // Dying again shows the popup again.
  Publish(ObserverName::LOSES);
  Seconds(3.1);
  EXPECT_TRUE(Active(hud_->popUpLoses));
}

TEST_F(Revive, AVideoClosedEarlyOrNotStartedKeepsThePopupWithItsButtonsUsable) {
  for (bool starts : {true, false}) {
    SCOPED_TRACE(starts ? "closed early" : "no video");
    LoseWithAHost();
    ads_.videosStart = starts;
    hud_->OnClickRevive();
    // When no video starts there is none to end, so the failed start itself must unlock the
    // buttons.
    if (starts) ads_.EndVideo(false);
    EXPECT_EQ(Count(ObserverName::REVIVE), 0);
    EXPECT_TRUE(Active(hud_->popUpLoses));
    EXPECT_TRUE(AllLoseButtons(true));
    EXPECT_EQ(Controller()->gameState, GameState::IDLE);
    // Rebuilds the fixture by hand for the second round. The test framework makes its own SetUp
    // and TearDown calls around the whole test, so the pairs still match.
    TearDown();
    SetUp();
  }
}

TEST_F(UIManagerTest, NoThanksShowsItsInterstitialThenReplaysTheSameLevel) {
  ASSERT_TRUE(Load(3));
  Publish(ObserverName::LOSES);
  Seconds(3.1);
  // Kept only to compare addresses: once the scene has been loaded again this HUD must not be
  // followed.
  UIManager* before = hud_;
  hud_->OnClickRestart();
  ASSERT_EQ(ads_.interstitials, std::vector<std::string>{"CLICK_NO_THANK"});
  EXPECT_TRUE(AllLoseButtons(false)) << "one advert per tap";
  rt_->Frame();
  EXPECT_EQ(UIManager::Instance(), before) << "the scene waits for the advert";
  ads_.CloseInterstitial();
  // The reload takes effect over the next frames, so two of them run before the new HUD is looked
  // up through Instance.
  rt_->Frame();
  rt_->Frame();
  UIManager* after = UIManager::Instance();
  ASSERT_TRUE(after);
  EXPECT_NE(after, before) << "the scene was loaded again";
  EXPECT_FALSE(after->lose);
  EXPECT_EQ(DataManager::CurrentLevel(), 3);
  EXPECT_EQ(after->levelText->text, "Level 3");
}

TEST_F(UIManagerTest, NextReloadsAtOnceWithTheAdvancedLevel) {
  ASSERT_TRUE(Load(1));
  Win(false);
  // Lets the 0.2 s delay pass, so the counter has already moved to 2 when the reload reads it.
  Seconds(0.3);
  UIManager* before = hud_;
  hud_->OnClickNext();
  rt_->Frame();
  rt_->Frame();
  ASSERT_TRUE(UIManager::Instance());
  EXPECT_NE(UIManager::Instance(), before);
  EXPECT_TRUE(ads_.interstitials.empty());
  EXPECT_EQ(UIManager::Instance()->levelText->text, "Level 2");
}

TEST_F(UIManagerTest, TheKillHostHandPointsOnlyOnLevelTwoAtTheFirstHost) {
  for (int level : {1, 2}) {
    SCOPED_TRACE(level);
    ASSERT_TRUE(Load(level));
    Publish(ObserverName::NEW_HOST);
    // 0.2 s and then 0.3 s lie on either side of the quarter second after which the button
    // appears.
    Seconds(0.2);
    EXPECT_FALSE(Active(hud_->btnKillHost)) << "a quarter second later";
    Seconds(0.1);
    EXPECT_TRUE(Active(hud_->btnKillHost));
    EXPECT_EQ(Active(hud_->handKillHostTut), level == 2);
    // The button leaves the host through the player, which hides it again.
    hud_->btnKillHost->Press();
    EXPECT_EQ(Count(ObserverName::KILL_HOST), 1);
    EXPECT_FALSE(Active(hud_->btnKillHost));
    EXPECT_FALSE(Active(hud_->handKillHostTut));
    Publish(ObserverName::NEW_HOST);
    Seconds(0.3);
    EXPECT_TRUE(Active(hud_->btnKillHost));
    EXPECT_FALSE(Active(hud_->handKillHostTut)) << "once per attempt";
    // A fresh fixture also clears the event counts: KILL_HOST must be counted once in the second
    // round too, not twice.
    TearDown();
    SetUp();
  }
}

TEST_F(UIManagerTest, AHostDroppedBeforeTheButtonShowsCancelsIt) {
  ASSERT_TRUE(Load(2));
  Publish(ObserverName::NEW_HOST);
  Seconds(0.1);
  Publish(ObserverName::KILL_HOST);
  // By 0.6 s the button, due at 0.25 s, would have shown if dropping the host at 0.1 s had not
  // cancelled it.
  Seconds(0.5);
  EXPECT_FALSE(Active(hud_->btnKillHost));
}

TEST_F(UIManagerTest, CoinsGoToTheStoreAndTheCounterAndASkinPurchaseIsPaid) {
  // Stored before the scene loads, so the counter has to take its first text from the store.
  DataManager::Gold(100);
  ASSERT_TRUE(Load(1));
  EXPECT_EQ(hud_->goldText->text, "100");
  hud_->UpdateCoin(1);
  EXPECT_EQ(DataManager::Gold(), 101);
  EXPECT_EQ(hud_->goldText->text, "101");
  ShopSlot* slot = engine::GameObject::Create("Slot")->AddComponent<ShopSlot>();
  // The event carries the slot, and the HUD takes the price from its data: 101 - 60 = 41.
  slot->dataObject.price = 60;
  Observer::Instance().Notify(ObserverName::UNLOCK_SKIN, slot);
  EXPECT_EQ(DataManager::Gold(), 41);
  EXPECT_EQ(hud_->goldText->text, "41");
}

TEST_F(UIManagerTest, TheCameraTintPulsesAndStopsOnTheRealClockWhileTheGameIsPaused) {
  ASSERT_TRUE(Load(1));
  hud_->DamageOverlay(5);
  Seconds(1);
  EXPECT_NEAR(hud_->damageOverlay->color.a, UIManager::kOverlayAlpha, 0.05f);
  Seconds(1);
  EXPECT_NEAR(hud_->damageOverlay->color.a, 0, 0.05f);
  // The tint peaks at 1 s and is back at 0 at 2 s, so at 2.5 s it is rising again and there is
  // something for StopOverlay to clear.
  Seconds(0.5);
  const float pulsing = hud_->damageOverlay->color.a;
  EXPECT_GT(pulsing, 0.1f);
  hud_->StopOverlay(2);
  // Game time now stands still. A stop of 2 s counted in game time would have only 1.1 s behind it
  // at the next check, and the tint would still show.
  engine::Time::SetTimeScale(0);
  Seconds(2.1);
  engine::Time::SetTimeScale(1);
  Seconds(1.1);
  EXPECT_FLOAT_EQ(hud_->damageOverlay->color.a, 0);
  Seconds(2);
  EXPECT_FLOAT_EQ(hud_->damageOverlay->color.a, 0) << "the pulse is gone";
}

}  // namespace
