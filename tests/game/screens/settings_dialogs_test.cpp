// The settings box, the consent question and the rating dialog, built from their templates
// over a data folder of their own.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/prefs/preferences_store.h"
#include "engine/ui/text.h"
#include "game/audio/music_manager.h"
#include "game/audio/vibration_manager.h"
#include "game/screens/dialog_manager.h"
#include "game/screens/player_options.h"
#include "game/screens/settings_dialogs.h"
#include "game/services/advertisements.h"
#include "game/services/sdk_services.h"
#include "sdk/ads/mediation.h"
#include "sdk/haptics/haptics.h"
#include "sdk/store/store.h"
#include "tests/support/test_runtime.h"

namespace {

// Builds the dialogs from their templates in a fresh runtime and works them as a player would,
// through switches, buttons and typed text. Results are read back from the stored preferences, the
// sound, haptics and store services, and the time scale. State is stored before a dialog is set up
// when the test is about what it shows on opening. Frames are then stepped so that knobs, pop-ins
// and review requests can finish before the checks.
class SettingsDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::MakeTempDir("dialogs");
    engine::RuntimeOptions o = testing_support::QuietOptions();
    o.dataDir = dir_;
    rt_ = std::make_unique<engine::Runtime>(o);
    // This switch is static, so it is restored on both sides of a test. Otherwise a test that
    // turns vibration off would leave it off for the next one.
    sdk::Haptics::SetEnabled(true);
    DialogManager::Instance().enableInAppReview = false;
    DialogManager::Instance().packageName = "com.example.game";
  }
  void TearDown() override {
    rt_.reset();
    sdk::Haptics::SetEnabled(true);
    std::filesystem::remove_all(dir_);
  }
  void Seconds(double s) { rt_->RunFrames(int64_t(s * 60 + 0.5)); }
  engine::PreferencesStore& prefs() { return rt_->prefs(); }

  std::string dir_;
  std::unique_ptr<engine::Runtime> rt_;
};

// A settings box whose sound switch counts its calls.
class CountingSettingBox : public SettingBox {
 public:
  int soundsOff = 0;
  // Counts first and then runs the real method, so the box still behaves as usual.
  void TurnSoundsOff() override {
    ++soundsOff;
    SettingBox::TurnSoundsOff();
  }
};

TEST_F(SettingsDialogsTest, SettingBoxWithSoundOffMovesTheKnobAndTurnsSoundOffAgain) {
  // Stored before `Setup`, so the box opens with sound already off and has to bring its knob over.
  MusicManager::soundTurn(false);
  SettingBox* box = SettingBox::Setup();
  ASSERT_TRUE(box);
  ASSERT_TRUE(box->sliceSound && box->sliceMusic && box->sliceVibrate && box->inputField);
  EXPECT_FALSE(box->sliceSound->isOn);
  EXPECT_TRUE(box->sliceMusic->isOn);
  EXPECT_TRUE(box->sliceVibrate->isOn);
  // The knob slides in 0.1 s of real time, even over a paused game.
  engine::Time::SetTimeScale(0);
  Seconds(0.2);
  EXPECT_FLOAT_EQ(box->sliceSound->circle->transform().localPosition().x,
                  box->sliceSound->pointOff.x);
  EXPECT_FALSE(MusicManager::soundTurn());
  // A tap turns it back on, stored.
  box->sliceSound->OnClick();
  Seconds(0.2);
  EXPECT_TRUE(MusicManager::soundTurn());
  // Turning the vibration switch off must change both the stored option and the haptics service,
  // which are checked separately below.
  box->sliceVibrate->OnClick();
  Seconds(0.2);
  EXPECT_FALSE(VibrationManager::vibrate());
  EXPECT_FALSE(sdk::Haptics::Enabled());
}

TEST_F(SettingsDialogsTest, OpeningWithSoundOffTurnsSoundOffOnceMoreWhenTheKnobArrives) {
  MusicManager::soundTurn(false);
  auto* go = engine::GameObject::Create("Box");
  // Kept inactive while it is assembled. An active object would wake the box as it is added,
  // before `sliceSound` and the knob are in place.
  go->SetActive(false);
  CountingSettingBox* box = go->AddComponent<CountingSettingBox>();
  SliceOnOff* slice = go->AddComponent<SliceOnOff>();
  auto* knob = engine::GameObject::Create("Knob", &go->transform());
  slice->circle = knob->AddComponent<engine::Image>();
  box->sliceSound = slice;
  go->SetActive(true);  // wakes: wires and brings the stored state
  // Waking alone does not call the switch. The call comes at the end of the 0.1 s slide: none at
  // 0.05 s, one by 0.15 s, and still one at 0.65 s.
  EXPECT_EQ(box->soundsOff, 0);
  Seconds(0.05);
  EXPECT_EQ(box->soundsOff, 0);
  Seconds(0.1);
  EXPECT_EQ(box->soundsOff, 1);
  Seconds(0.5);
  EXPECT_EQ(box->soundsOff, 1);
}

TEST_F(SettingsDialogsTest, LevelPickerClampsAndIgnoresText) {
  SettingBox* box = SettingBox::Setup();
  ASSERT_TRUE(box);
  struct Case {
    const char* text;
    int expected;
  } cases[] = {{"abc", 7}, {"3x", 7}, {"", 7}, {"-5", 0}, {"999", SettingBox::LevelCount()}};
  // Text that is not wholly a number leaves the level alone, so "3x" does not become 3. Numbers
  // out of range are clamped: -5 gives 0 and 999 gives the level count.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Seeded again for each case, so that 7 afterwards means the input was ignored and not left
    // over from a clamp.
    prefs().SetInt("CurrentLevel", 7);
    // Sets the text without firing the field's change event, so the click below is what stores the
    // level.
    box->inputField->SetTextWithoutNotify(c.text);
    box->OnClickSelectLevel();
    EXPECT_EQ(prefs().GetInt("CurrentLevel", 0), c.expected);
  }
}

TEST_F(SettingsDialogsTest, ComfortOptionsPersist) {
  SettingBox* box = SettingBox::Setup();
  ASSERT_TRUE(box && box->sliceLeftHanded && box->sliderMusicVolume);
  EXPECT_FALSE(box->sliceLeftHanded->isOn);
  box->sliceLeftHanded->OnClick();
  box->sliceReducedMotion->OnClick();
  box->sliderMusicVolume->SetValue(0.25f);
  Seconds(0.2);
  EXPECT_TRUE(PlayerOptions::leftHanded());
  EXPECT_TRUE(PlayerOptions::reducedMotion());
  EXPECT_FALSE(PlayerOptions::largerText());
  EXPECT_FLOAT_EQ(PlayerOptions::musicVolume(), 0.25f);
  EXPECT_FLOAT_EQ(PlayerOptions::TweenSeconds(0.3f), 0.1f);
}

TEST_F(SettingsDialogsTest, LargerTextAndReducedMotionReachTheDialogs) {
  // Both options are set before `Setup`, so the dialog is built and popped in with them on.
  PlayerOptions::largerText(true);
  PlayerOptions::reducedMotion(true);
  ConsentDialog* d = ConsentDialog::Setup();
  ASSERT_TRUE(d);
  engine::Text* title =
      d->transform().Find("Panel/Header/Title")->gameObject().GetComponent<engine::Text>();
  EXPECT_EQ(title->fontSize, 90) << "72 one step larger";
  // The dialog holds the time scale at 0, so a finished pop-in also shows that the animation runs
  // on real time.
  Seconds(0.2);
  EXPECT_FLOAT_EQ(d->mainPanel->transform().localScale().x, 1) << "popped in within 0.17 s";
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
  // Answers the question so the dialog does not keep the game paused.
  d->OnClickNo();
}

TEST_F(SettingsDialogsTest, SettingsDialogStoresBothSwitches) {
  SettingsDialog* d = DialogManager::Instance().OpenSettingsGame();
  ASSERT_TRUE(d && d->soundToggle && d->soundToggleOnGraphic);
  // Setting the dialog up again returns the one already open instead of a second copy.
  EXPECT_EQ(d, SettingsDialog::Setup());
  EXPECT_TRUE(d->gameObject().activeSelf());
  rt_->Frame();
  d->soundToggle->SetIsOn(false);
  EXPECT_FALSE(SettingsDialog::SoundOn());
  // The default -1 tells a stored 0 apart from a key that was never written.
  EXPECT_EQ(prefs().GetInt("SOUND_ON", -1), 0);
  EXPECT_FALSE(d->soundToggleOnGraphic->gameObject().activeSelf());
  EXPECT_TRUE(d->soundToggleOffGraphic->gameObject().activeSelf());
  d->vibrationToggle->SetIsOn(false);
  EXPECT_FALSE(sdk::Haptics::Enabled());
}

TEST_F(SettingsDialogsTest, ConsentPausesTheGameUntilAnsweredAndIsNotAskedAgain) {
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes);
    // Both keys are cleared so that the second round starts unanswered. The first round's answer
    // would otherwise still be stored.
    prefs().DeleteKey("ACCEPT_CONSENT");
    prefs().DeleteKey("CAN_SHOW_CONSENT");
    // Optional, so that "no" can be told from "never called": an empty value does not equal false.
    std::optional<bool> analytics;
    SdkServices::Get().analyticsConsent = [&](bool g) { analytics = g; };
    ConsentDialog* d = ConsentDialog::Setup();
    ASSERT_TRUE(d);
    d->Show();
    rt_->Frame();
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
    Seconds(1);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0) << "still waiting";
    (yes ? d->buttonYes : d->buttonNo)->onClick.Invoke();
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
    EXPECT_FALSE(d->gameObject().activeSelf());
    // The answer itself is 1 or 0, but either one ends the asking, so `CanShowConsent` is false in
    // both rounds.
    EXPECT_EQ(ConsentDialog::AcceptConsent(), yes ? 1 : 0);
    EXPECT_FALSE(Advertisements::CanShowConsent());
    EXPECT_EQ(sdk::Mediation::Current().userConsent(), yes ? 1 : 0);
    EXPECT_EQ(analytics, yes);
  }
}

TEST_F(SettingsDialogsTest, ConsentPrivacyPolicyOpensTheConfiguredPage) {
  ConsentDialog* d = ConsentDialog::Setup();
  ASSERT_TRUE(d);
  rt_->Frame();
  d->buttonPrivacyPolicy->onClick.Invoke();
  ASSERT_EQ(sdk::Store::Current().openedUrls().size(), 1u);
  EXPECT_EQ(sdk::Store::Current().openedUrls()[0], "https://parasite-game.example/privacy");
}

TEST_F(SettingsDialogsTest, RatingCases) {
  engine::LogCapture log;
  RateGameDialog* d = RateGameDialog::Setup();
  ASSERT_TRUE(d);
  // Setting up leaves the dialog hidden; `Show` is what brings it on screen.
  EXPECT_FALSE(d->gameObject().activeSelf());
  int hidden = 0;
  d->onHideBox = [&] { ++hidden; };
  d->Show();
  rt_->Frame();
  ASSERT_EQ(d->starButton.size(), 5u);
  // Three stars: hidden, may come back.
  d->starButton[2]->onClick.Invoke();
  // The buttons count from 0, so index 2 is the third star and index 3, the fourth, must stay
  // grey.
  EXPECT_EQ(d->starButton[3]->GetComponent<engine::Image>()->sprite, d->grayStar);
  d->OnClickRate();
  EXPECT_EQ(hidden, 1);
  EXPECT_TRUE(RateGameDialog::CanShowRate());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "rate store failed"));
  EXPECT_TRUE(sdk::Store::Current().openedUrls().empty());
  // Four stars without in-app review: the store page, never again.
  d->Show();
  rt_->Frame();
  // Index 3 is the fourth star. Four stars open the store, where three only closed the dialog.
  d->starButton[3]->onClick.Invoke();
  d->OnClickRate();
  ASSERT_EQ(sdk::Store::Current().openedUrls().size(), 1u);
  EXPECT_EQ(sdk::Store::Current().openedUrls()[0], "market://details?id=com.example.game");
  // The stored value runs against the key's name: 1 means the rating must not be asked for again.
  EXPECT_EQ(prefs().GetInt("CAN_SHOW_RATE", 0), 1);
  EXPECT_EQ(hidden, 2);
  // Shown again after a rating: hides at once, the caller's flow still goes on.
  d->Show();
  EXPECT_FALSE(d->gameObject().activeSelf());
  EXPECT_EQ(hidden, 3);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "=== CanShowRate: false ==="));
}

TEST_F(SettingsDialogsTest, InAppReviewSucceedsOrFallsBackToTheStorePage) {
  struct Case {
    int requestError, launchError;
    // An error code of 0 is success. The last two cases fail at different steps, the request and
    // the launch, and both must end at the store page.
    bool rated;
  } cases[] = {{0, 0, true}, {3, 0, false}, {0, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requestError * 10 + c.launchError);
    // Without this, the first case's successful rating would make the later dialogs hide as soon
    // as they are shown.
    prefs().DeleteKey("CAN_SHOW_RATE");
    DialogManager::Instance().enableInAppReview = true;
    sdk::Store& store = sdk::Store::Current();
    store.requestError = c.requestError;
    store.launchError = c.launchError;
    // The list of opened pages grows across the cases, so each one compares with its own starting
    // size: 0 stays 0, then 0 becomes 1 and 1 becomes 2.
    const size_t opened = store.openedUrls().size();
    RateGameDialog* d = RateGameDialog::Setup();
    d->Show();
    rt_->Frame();
    d->starButton[4]->onClick.Invoke();
    d->OnClickRate();
    // The review's outcome arrives over later frames, so time must pass before the dialog is
    // checked.
    Seconds(1);
    EXPECT_FALSE(d->gameObject().activeSelf());
    // After a failed review the store page opens but the rating may still be asked for again. With
    // in-app review off, opening the page ends the asking.
    EXPECT_EQ(RateGameDialog::CanShowRate(), !c.rated);
    EXPECT_EQ(store.openedUrls().size(), opened + (c.rated ? 0 : 1));
  }
}

}  // namespace
