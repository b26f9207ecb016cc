#pragma once
// The settings, consent and rating screens.
//
// SettingBox: the HUD's settings box: slide toggles for sound, music and vibration, the
//   comfort options (PlayerOptions: two volume sliders, left-handed joystick, larger text,
//   reduced motion, colour-blind-safe cones) and a level picker (a number, clamped to the
//   level database, becomes both the current level and the level shown; the scene reloads).
// SettingsDialog: the framework's two-toggle dialog ("SOUND_ON", "VIBRATION_ON").
// ConsentDialog: the data-consent question. The game stands still behind it (time scale 0)
//   until a button is pressed; the answer is stored ("ACCEPT_CONSENT"), the start-up
//   question is not asked again, and the answer goes to the advertising service and,
//   through SdkServices, to analytics: personalised adverts and analytics collection
//   follow what the player chose.
// RateGameDialog: a star rating; 4 or 5 stars send the player to the store's in-app
//   review (DialogManager::enableInAppReview) or the store page; a review that fails falls
//   back to the store page. Offered until the player rated high once ("CAN_SHOW_RATE").

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/sprite.h"
#include "engine/ui/toggle.h"
#include "game/screens/base_dialog.h"
#include "game/screens/slice_on_off.h"
#include "game/ui/base_box.h"

class SettingBox : public BaseBox {
 public:
  static engine::Ref<SettingBox>& instance();
  engine::Ref<SliceOnOff> sliceSound;
  engine::Ref<SliceOnOff> sliceVibrate;
  engine::Ref<SliceOnOff> sliceMusic;
  engine::Ref<engine::InputField> inputField;
  bool init = false;
  // The comfort options.
  engine::Ref<engine::Slider> sliderMusicVolume;
  engine::Ref<engine::Slider> sliderSoundVolume;
  engine::Ref<SliceOnOff> sliceLeftHanded;
  engine::Ref<SliceOnOff> sliceLargerText;
  engine::Ref<SliceOnOff> sliceReducedMotion;
  engine::Ref<SliceOnOff> sliceColorBlind;

  // The box, created on first use and activated (nothing without its template).
  static SettingBox* Setup();

  void Awake() override;
  virtual void TurnSoundsOn();
  virtual void TurnSoundsOff();
  virtual void TurnMusicOn();
  virtual void TurnMusicOff();
  void TurnHapticsOn();
  void TurnHapticsOff();
  void OnClickSelectLevel();
  // The number of levels the picker clamps to (the level database's size).
  static int LevelCount();
};

class SettingsDialog : public BaseDialog {
 public:
  static constexpr const char* kSoundOnKey = "SOUND_ON";
  static constexpr const char* kVibrationOnKey = "VIBRATION_ON";
  static engine::Ref<SettingsDialog>& instance();
  engine::Ref<engine::Toggle> soundToggle;
  engine::Ref<engine::Toggle> vibrationToggle;
  engine::Ref<engine::Graphic> soundToggleOffGraphic;
  engine::Ref<engine::Graphic> soundToggleOnGraphic;
  engine::Ref<engine::Graphic> vibrationToggleOffGraphic;
  engine::Ref<engine::Graphic> vibrationToggleOnGraphic;

  static bool SoundOn();
  static void SoundOn(bool on);
  static bool VibrationOn();
  static void VibrationOn(bool on);

  static SettingsDialog* Setup();
  void Start() override;
  void OnStart() override;
  void SetSoundToggle(bool on);
  void SetVibrationToggle(bool on);
};

class ConsentDialog : public BaseDialog {
 public:
  static constexpr const char* kAcceptConsentKey = "ACCEPT_CONSENT";
  static engine::Ref<ConsentDialog>& instance();
  engine::Ref<engine::Button> buttonYes;
  engine::Ref<engine::Button> buttonNo;
  engine::Ref<engine::Button> buttonPrivacyPolicy;

  // -1 not answered, 1 accepted, 0 refused.
  static int AcceptConsent();
  static void AcceptConsent(int value);
  // Hands a stored answer to the advertising and analytics services (nothing when the
  // player has not answered).
  static void ApplyStoredConsent();

  static ConsentDialog* Setup();
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnClickYes();
  void OnClickNo();
  void OnClickPrivacyPolicy();

 private:
  void Answer(bool accepted);
};

class RateGameDialog : public BaseDialog {
 public:
  static constexpr const char* kCanShowRateKey = "CAN_SHOW_RATE";
  static engine::Ref<RateGameDialog>& instance();
  bool canRateStore = true;
  std::function<void()> onHideBox;
  std::vector<engine::Ref<engine::Button>> starButton;
  engine::SpritePtr yellowStar;
  engine::SpritePtr grayStar;

  static bool CanShowRate();
  static void CanShowRate(bool value);
  static std::string StoreLink();

  // Created on first use, inactive until Show().
  static RateGameDialog* Setup();
  void Start() override;
  void OnDestroy() override;
  void OnStart() override;
  void Show() override;
  void Hide() override;
  void OnClickRate();
  void OnClickMaybeLater();
  void SelectStar(int index);
  void UpdateView(int index);
  void OnCheckStarNumber(int index);

 private:
  void StartInAppReview();
  void Fallback(int error, const std::string& message);
  bool reviewInfo_ = false;
  std::vector<engine::Disposable> subscriptions_;
};
