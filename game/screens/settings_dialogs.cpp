/*
 * Connects the settings, consent and rating screens to the stored preferences and to the audio,
 * haptics, advert and store calls behind them. Each screen is obtained through a Setup that works
 * on one reference kept per runtime. The settings handlers store a new value and bring picture and
 * device in line in the same call. A consent answer is stored first and then read back by
 * ApplyStoredConsent, which the start-up uses too. In the rating dialog the chosen star sets
 * canRateStore, and OnClickRate reads it to pick between closing, the in-app review and the store
 * page.
 */
#include "game/screens/settings_dialogs.h"

#include <charconv>

#include "engine/audio/audio_listener.h"
#include "engine/content/settings.h"
#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/prefs/preferences_store.h"
#include "engine/scene/scene_manager.h"
#include "engine/timing/timers.h"
#include "game/audio/music_manager.h"
#include "game/audio/vibration_manager.h"
#include "game/core/data/data_manager.h"
#include "game/core/game_controller.h"
#include "game/screens/dialog_manager.h"
#include "game/screens/path_prefabs.h"
#include "game/screens/player_options.h"
#include "game/services/app_open_ad_manager.h"
#include "game/services/sdk_services.h"
#include "sdk/ads/mediation.h"
#include "sdk/haptics/haptics.h"
#include "sdk/store/store.h"

ENGINE_REGISTER_COMPONENT(SettingBox) {
  t.Base<BaseBox>();
  t.Field("sliceSound", &SettingBox::sliceSound);
  t.Field("sliceVibrate", &SettingBox::sliceVibrate);
  t.Field("sliceMusic", &SettingBox::sliceMusic);
  t.Field("inputField", &SettingBox::inputField);
  t.Field("sliderMusicVolume", &SettingBox::sliderMusicVolume);
  t.Field("sliderSoundVolume", &SettingBox::sliderSoundVolume);
  t.Field("sliceLeftHanded", &SettingBox::sliceLeftHanded);
  t.Field("sliceLargerText", &SettingBox::sliceLargerText);
  t.Field("sliceReducedMotion", &SettingBox::sliceReducedMotion);
  t.Field("sliceColorBlind", &SettingBox::sliceColorBlind);
  t.Method("OnClickSelectLevel", &SettingBox::OnClickSelectLevel);
}
ENGINE_REGISTER_COMPONENT(SettingsDialog) {
  t.Base<BaseDialog>();
  t.Field("soundToggle", &SettingsDialog::soundToggle);
  t.Field("vibrationToggle", &SettingsDialog::vibrationToggle);
  t.Field("soundToggleOffGraphic", &SettingsDialog::soundToggleOffGraphic);
  t.Field("soundToggleOnGraphic", &SettingsDialog::soundToggleOnGraphic);
  t.Field("vibrationToggleOffGraphic", &SettingsDialog::vibrationToggleOffGraphic);
  t.Field("vibrationToggleOnGraphic", &SettingsDialog::vibrationToggleOnGraphic);
}
ENGINE_REGISTER_COMPONENT(ConsentDialog) {
  t.Base<BaseDialog>();
  t.Field("buttonYes", &ConsentDialog::buttonYes);
  t.Field("buttonNo", &ConsentDialog::buttonNo);
  t.Field("buttonPrivacyPolicy", &ConsentDialog::buttonPrivacyPolicy);
  t.Method("OnClickYes", &ConsentDialog::OnClickYes);
  t.Method("OnClickNo", &ConsentDialog::OnClickNo);
  t.Method("OnClickPrivacyPolicy", &ConsentDialog::OnClickPrivacyPolicy);
}
ENGINE_REGISTER_COMPONENT(RateGameDialog) {
  t.Base<BaseDialog>();
  t.Field("starButton", &RateGameDialog::starButton);
  t.Field("yellowStar", &RateGameDialog::yellowStar);
  t.Field("grayStar", &RateGameDialog::grayStar);
  t.Method("OnClickRate", &RateGameDialog::OnClickRate);
  t.Method("OnClickMaybeLater", &RateGameDialog::OnClickMaybeLater);
}

namespace {
engine::PreferencesStore& Prefs() { return engine::Runtime::Current().prefs(); }
// Saves with every write, so a changed setting does not depend on a later save.
void StoreInt(const char* key, int value) {
  Prefs().SetInt(key, value);
  Prefs().Save();
}
// Does nothing when there is no app-open advert manager, so the dialogs work without one.
void SetResumeFromAds(bool value) {
  if (AppOpenAdManager* m = AppOpenAdManager::Instance()) m->ResumeFromAds = value;
}
// Globals are looked up by type. Wrapping each screen class in its own Kept type gives every class
// a separate slot.
template <class T>
struct Kept {
  engine::Ref<T> ref;
};
// Shows one graphic of a pair and hides the other; either may be missing.
void ShowOnly(engine::Graphic* on, engine::Graphic* off, bool isOn) {
  if (on) on->gameObject().SetActive(isOn);
  if (off) off->gameObject().SetActive(!isOn);
}
}  // namespace

// ---- SettingBox --------------------------------------------------------------------------

engine::Ref<SettingBox>& SettingBox::instance() {
  return engine::Runtime::Current().Global<Kept<SettingBox>>().ref;
}

SettingBox* SettingBox::Setup() { return SetupBox(instance(), Game::PathPrefabs::SETTING_BOX); }

void SettingBox::Awake() {
  BaseBox::Awake();
  // Guards the wiring against a repeated Awake, which would add the slider listeners a second
  // time. The state below the block is applied on every run.
  if (!init) {
    if (sliceVibrate) {
      sliceVibrate->onClickOff = [this] { TurnHapticsOff(); };
      sliceVibrate->onClickOn = [this] { TurnHapticsOn(); };
    }
    if (sliceSound) {
      sliceSound->onClickOff = [this] { TurnSoundsOff(); };
      sliceSound->onClickOn = [this] { TurnSoundsOn(); };
    }
    if (sliceMusic) {
      sliceMusic->onClickOff = [this] { TurnMusicOff(); };
      sliceMusic->onClickOn = [this] { TurnMusicOn(); };
    }
    // The parameter type void (*)(bool) picks the setter from each overloaded PlayerOptions name,
    // since the getter takes no argument. The pointer is captured by value because the handlers
    // outlive this call.
    auto wire = [](SliceOnOff* s, void (*set)(bool)) {
      if (!s) return;
      s->onClickOn = [set] { set(true); };
      s->onClickOff = [set] { set(false); };
    };
    wire(sliceLeftHanded.get(), &PlayerOptions::leftHanded);
    wire(sliceLargerText.get(), &PlayerOptions::largerText);
    wire(sliceReducedMotion.get(), &PlayerOptions::reducedMotion);
    wire(sliceColorBlind.get(), &PlayerOptions::colorBlindCones);
    if (sliderMusicVolume)
      sliderMusicVolume->onValueChanged.AddListener(*this,
                                                    [](float v) { PlayerOptions::musicVolume(v); });
    if (sliderSoundVolume)
      sliderSoundVolume->onValueChanged.AddListener(*this,
                                                    [](float v) { PlayerOptions::soundVolume(v); });
  }
  // Sound and music are touched only when stored as off; when on, the slide keeps the state it
  // came with. Vibration is set either way.
  if (!MusicManager::soundTurn() && sliceSound) sliceSound->SetOn(false);
  if (sliceVibrate) sliceVibrate->SetOn(VibrationManager::vibrate());
  if (!MusicManager::musicTurn() && sliceMusic) sliceMusic->SetOn(false);
  // The comfort options only move when they differ from the template's state, so opening
  // the box writes nothing.
  auto bring = [](SliceOnOff* s, bool stored) {
    if (s && s->isOn != stored) s->SetOn(stored);
  };
  bring(sliceLeftHanded.get(), PlayerOptions::leftHanded());
  bring(sliceLargerText.get(), PlayerOptions::largerText());
  bring(sliceReducedMotion.get(), PlayerOptions::reducedMotion());
  bring(sliceColorBlind.get(), PlayerOptions::colorBlindCones());
  // Set without notifying, or the listeners added above would write the value just read straight
  // back to PlayerOptions.
  if (sliderMusicVolume) sliderMusicVolume->SetValueWithoutNotify(PlayerOptions::musicVolume());
  if (sliderSoundVolume) sliderSoundVolume->SetValueWithoutNotify(PlayerOptions::soundVolume());
  init = true;
}

// The four sound and music handlers share one pattern: with a MusicManager in the scene the change
// goes through it, otherwise the static switch that Awake reads is set directly.
void SettingBox::TurnSoundsOn() {
  if (MusicManager* m = engine::FindObjectOfType<MusicManager>())
    m->TurnSoundVolune(true);
  else
    MusicManager::soundTurn(true);
}
void SettingBox::TurnSoundsOff() {
  if (MusicManager* m = engine::FindObjectOfType<MusicManager>())
    m->TurnSoundVolune(false);
  else
    MusicManager::soundTurn(false);
}
void SettingBox::TurnMusicOn() {
  if (MusicManager* m = engine::FindObjectOfType<MusicManager>())
    m->TurnMusicVolune(true);
  else
    MusicManager::musicTurn(true);
}
void SettingBox::TurnMusicOff() {
  if (MusicManager* m = engine::FindObjectOfType<MusicManager>())
    m->TurnMusicVolune(false);
  else
    MusicManager::musicTurn(false);
}
// Two places have to agree: the haptics service itself and the VibrationManager switch from which
// Awake restores the slide.
void SettingBox::TurnHapticsOn() {
  sdk::Haptics::SetEnabled(true);
  VibrationManager::vibrate(true);
}
void SettingBox::TurnHapticsOff() {
  sdk::Haptics::SetEnabled(false);
  VibrationManager::vibrate(false);
}

// Gives 0 without a controller or a level database, in which case the picker clamps every number
// to 0.
int SettingBox::LevelCount() {
  GameController* gc = GameController::Instance();
  if (!gc || !gc->levelDatabase) return 0;
  return int(gc->levelDatabase->levelDataObjects.size());
}

void SettingBox::OnClickSelectLevel() {
  if (!inputField) return;
  const std::string& text = inputField->text();
  int level = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, level);
  // The whole text must be one number that fits an int: "12a" leaves ptr before the end, "abc" and
  // an empty field give no number, and a value too large sets ec. All of these leave the level
  // unchanged.
  if (ec != std::errc() || ptr != end || text.empty()) return;
  // With 50 levels, "80" becomes 50 and "-3" becomes 0.
  level = std::clamp(level, 0, LevelCount());
  DataManager::CurrentLevel(level);
  DataManager::LevelAmount(level);
  // Saved before the reload is requested, so the chosen level is already stored when the scene
  // comes up again.
  Prefs().Save();
  engine::SceneManager& scenes = engine::Runtime::Current().scenes();
  if (engine::Scene* active = scenes.GetActiveScene()) scenes.LoadScene(active->buildIndex());
}

// ---- SettingsDialog ----------------------------------------------------------------------

engine::Ref<SettingsDialog>& SettingsDialog::instance() {
  return engine::Runtime::Current().Global<Kept<SettingsDialog>>().ref;
}
SettingsDialog* SettingsDialog::Setup() {
  return SetupFromTemplate(instance(), PathPrefabs::SETTING_DIALOG);
}
// On by default: a missing key reads as 1. Any stored value other than 1 counts as off.
bool SettingsDialog::SoundOn() { return Prefs().GetInt(kSoundOnKey, 1) == 1; }
void SettingsDialog::SoundOn(bool on) { StoreInt(kSoundOnKey, on ? 1 : 0); }
bool SettingsDialog::VibrationOn() { return Prefs().GetInt(kVibrationOnKey, 1) == 1; }
void SettingsDialog::VibrationOn(bool on) { StoreInt(kVibrationOnKey, on ? 1 : 0); }

SettingsDialog* DialogManager::OpenSettingsGame() { return Open<SettingsDialog>(); }

void SettingsDialog::Start() {
  if (soundToggle)
    soundToggle->onValueChanged.AddListener(*this, [this](bool v) { SetSoundToggle(v); });
  if (vibrationToggle)
    vibrationToggle->onValueChanged.AddListener(*this, [this](bool v) { SetVibrationToggle(v); });
}

// Passes the stored values through the same setters the toggles use, so opening the dialog also
// applies the volume and the haptics state, and writes the same values back.
void SettingsDialog::OnStart() {
  BaseDialog::OnStart();
  SetSoundToggle(SoundOn());
  SetVibrationToggle(VibrationOn());
}

// Single path for a change by the player and for the initial state: stores the value, swaps the
// graphics, moves the toggle and sets the listener volume.
void SettingsDialog::SetSoundToggle(bool on) {
  SoundOn(on);
  ShowOnly(soundToggleOnGraphic.get(), soundToggleOffGraphic.get(), on);
  // A notifying set would call the listener from Start and so enter this method again.
  if (soundToggle) soundToggle->SetIsOnWithoutNotify(on);
  engine::AudioListener::SetVolume(on ? 1.0f : 0.0f);
}

void SettingsDialog::SetVibrationToggle(bool on) {
  VibrationOn(on);
  ShowOnly(vibrationToggleOnGraphic.get(), vibrationToggleOffGraphic.get(), on);
  if (vibrationToggle) vibrationToggle->SetIsOnWithoutNotify(on);
  sdk::Haptics::SetEnabled(on);
}

// ---- ConsentDialog -----------------------------------------------------------------------

engine::Ref<ConsentDialog>& ConsentDialog::instance() {
  return engine::Runtime::Current().Global<Kept<ConsentDialog>>().ref;
}
ConsentDialog* ConsentDialog::Setup() {
  return SetupFromTemplate(instance(), PathPrefabs::CONSENT_DIALOG);
}
int ConsentDialog::AcceptConsent() { return Prefs().GetInt(kAcceptConsentKey, -1); }
void ConsentDialog::AcceptConsent(int value) { StoreInt(kAcceptConsentKey, value); }

void ConsentDialog::ApplyStoredConsent() {
  const int answer = AcceptConsent();
  // The default of -1 must not be passed on, because the comparison with 1 below would turn "not
  // answered" into a refusal.
  if (answer < 0) return;
  sdk::Mediation::Current().SetHasUserConsent(answer == 1);
  SdkServices::AnalyticsConsent(answer == 1);
}

void ConsentDialog::Start() {
  if (buttonYes) buttonYes->onClick.AddListener([this] { OnClickYes(); });
  if (buttonNo) buttonNo->onClick.AddListener([this] { OnClickNo(); });
  if (buttonPrivacyPolicy)
    buttonPrivacyPolicy->onClick.AddListener([this] { OnClickPrivacyPolicy(); });
}

// Raises the resume flag and stops game time for as long as the dialog is open; OnDisable lowers
// the flag again.
void ConsentDialog::OnEnable() {
  BaseDialog::OnEnable();
  SetResumeFromAds(true);
  engine::Time::SetTimeScale(0);
}

void ConsentDialog::OnDisable() {
  BaseDialog::OnDisable();
  SetResumeFromAds(false);
  // Closed without an answer (its close button or the back key): the game goes on and the
  // question comes back at the next launch.
  if (AcceptConsent() < 0) engine::Time::SetTimeScale(1);
}

// The answer has to be stored before ApplyStoredConsent runs, because that method takes no
// argument and reads the preference.
void ConsentDialog::Answer(bool accepted) {
  AcceptConsent(accepted ? 1 : 0);
  StoreInt(Advertisements::kCanShowConsentKey, 1);
  ApplyStoredConsent();
  // Time is restarted here because OnDisable, once an answer is stored, leaves the time scale
  // alone.
  engine::Time::SetTimeScale(1);
  Hide();
}
void ConsentDialog::OnClickYes() { Answer(true); }
void ConsentDialog::OnClickNo() { Answer(false); }

void ConsentDialog::OnClickPrivacyPolicy() {
  sdk::Store::Current().OpenUrl(engine::Settings::Current().GetString("game.privacy_policy_url"));
}

// ---- RateGameDialog ----------------------------------------------------------------------

engine::Ref<RateGameDialog>& RateGameDialog::instance() {
  return engine::Runtime::Current().Global<Kept<RateGameDialog>>().ref;
}
RateGameDialog* RateGameDialog::Setup() {
  return SetupFromTemplate(instance(), PathPrefabs::RATE_GAME_DIALOG, SetupActivation::Deactivate);
}
// The key is stored inverted: 0 or a missing key means the dialog may be offered, and
// CanShowRate(false) writes 1. A new player is therefore asked without any set-up.
bool RateGameDialog::CanShowRate() { return Prefs().GetInt(kCanShowRateKey, 0) == 0; }
void RateGameDialog::CanShowRate(bool value) { StoreInt(kCanShowRateKey, value ? 0 : 1); }
std::string RateGameDialog::StoreLink() {
  // The publishing account's store identifier comes from the game's settings unless a
  // scene set one.
  std::string& id = DialogManager::Instance().packageName;
  // Here id is a reference to the manager's packageName, so the value from the settings stays
  // there and later calls find it filled.
  if (id.empty()) id = engine::Settings::Current().GetString("game.store_id");
  return "market://details?id=" + id;
}

void RateGameDialog::Start() {
  // Each listener captures its own copy of i. A missing button is skipped but still counts, so the
  // stars after it keep their index.
  for (size_t i = 0; i < starButton.size(); ++i)
    if (starButton[i]) starButton[i]->onClick.AddListener([this, i] { SelectStar(int(i)); });
}

void RateGameDialog::OnDestroy() {
  for (engine::Disposable& d : subscriptions_) d.Dispose();
  subscriptions_.clear();
}

void RateGameDialog::SelectStar(int index) {
  UpdateView(index);
  OnCheckStarNumber(index);
}

// Opens with every star lit and canRateStore true, which agree with each other: pressing the rate
// button without touching a star counts as the top rating.
void RateGameDialog::OnStart() {
  BaseDialog::OnStart();
  UpdateView(int(starButton.size()) - 1);
  canRateStore = true;
}

// The index is zero-based and inclusive: index 2 lights the first three stars and greys the rest.
void RateGameDialog::UpdateView(int index) {
  for (size_t i = 0; i < starButton.size(); ++i) {
    if (!starButton[i]) continue;
    if (engine::Image* img = starButton[i]->GetComponent<engine::Image>())
      img->sprite = int(i) <= index ? yellowStar : grayStar;
  }
}

void RateGameDialog::OnCheckStarNumber(int index) {
  // With five stars the limit is index 3, so the fourth and fifth star pass and the third, index
  // 2, does not.
  canRateStore = index >= int(starButton.size()) - 2;
}

// Once a high rating is recorded, this calls Hide in place of showing, which still runs onHideBox.
// A caller that continues from that callback is therefore not left waiting.
void RateGameDialog::Show() {
  engine::Log::Info(std::string("CanShowRate1: ") + (CanShowRate() ? "True" : "False"));
  if (CanShowRate()) {
    BaseDialog::Show();
    return;
  }
  Hide();
  engine::Log::Info("=== CanShowRate: false ===");
}

// Every way of closing through Hide ends in onHideBox. The callback is not cleared, so it runs
// again at the next Hide unless replaced.
void RateGameDialog::Hide() {
  BaseDialog::Hide();
  if (onHideBox) onHideBox();
}

void RateGameDialog::OnClickMaybeLater() { Hide(); }

void RateGameDialog::OnClickRate() {
  // A low rating closes the dialog without writing the preference, so the question can be offered
  // again.
  if (!canRateStore) {
    Hide();
    engine::Log::Info("rate store failed");
    return;
  }
  // The review path returns early and records the rating itself once the review has succeeded; the
  // store page path records it right after opening the page.
  if (DialogManager::Instance().enableInAppReview) {
    StartInAppReview();
    return;
  }
  sdk::Store::Current().OpenUrl(StoreLink());
  CanShowRate(false);
  Hide();
  engine::Log::Info("rate");
}

// Runs two asynchronous steps, request and then launch, the second starting only if the first
// reports error 0. An error in either goes to Fallback.
void RateGameDialog::StartInAppReview() {
  SetResumeFromAds(true);
  // The callbacks can arrive after the dialog is gone, so they hold a Ref and test it before
  // touching any member.
  engine::Ref<RateGameDialog> self(this);
  engine::Log::Info("1");
  sdk::Store::Current().RequestReviewFlow([self](int error) {
    if (!self) return;
    if (error != 0) return self->Fallback(error, "request Flow Operation Error");
    self->reviewInfo_ = true;
    engine::Log::Info("2");
    sdk::Store::Current().LaunchReviewFlow([self](int launchError) {
      if (!self) return;
      self->reviewInfo_ = false;
      if (launchError != 0) return self->Fallback(launchError, "launch Flow Operation Error");
      CanShowRate(false);
      self->Hide();
      engine::Log::Info(std::string("CanShowRate2: ") + (CanShowRate() ? "True" : "False"));
      engine::Log::Info("rate game success");
      // The resume flag stays up for two more seconds after the dialog closes. The real clock
      // keeps this delay running even with the time scale at 0.
      self->subscriptions_.push_back(engine::Runtime::Current().timers().After(
          nullptr, 2.0f, [] { SetResumeFromAds(false); }, engine::Clock::Real));
    });
  });
}

// Sends the player to the store page instead, closes the dialog and lowers the resume flag at
// once, without the two-second delay. CanShowRate is left as it was, so the dialog may be offered
// again.
void RateGameDialog::Fallback(int error, const std::string& message) {
  engine::Log::Error("In-app review error " + std::to_string(error));
  sdk::Store::Current().OpenUrl(StoreLink());
  engine::Log::Info(message);
  Hide();
  SetResumeFromAds(false);
}
