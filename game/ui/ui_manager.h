#pragma once
// UIManager: the level's heads-up display and the owner of the level's end. While the
// level is played it shows the level number, the coins, the enemies left and the
// kill-host button; it keeps the attempt's coin reward (`totalReward`); and it runs the
// win sequence (rating dialog on the configured levels, the level counters advanced once,
// the "WIN" interstitial when configured before the end screen, the boss victory popup on
// a boss level, the end screen) and the lose sequence (lose popup after 3 s, revive by a
// rewarded video, or a retry after a "CLICK_NO_THANK" interstitial).
//
// One per load of the Main scene; everything here lives for one attempt except
// `totalReward` (reset at the next play start) and what goes to the progress store. Every
// timer it starts dies with it.
//
// Topics (subscribed on the first frame, in this order): "KILL_HOST", "NEW_HOST", "WIN"
// (bool: won by killing the boss), "LOSES", "ENEMY_DIE", "UNLOCK_SKILL" (the ShopSlot
// bought), "CLICK_TO_PLAY", "PICK_UP_KEY", "USE_KEY", "OPEN_SELLECT_SKILL". Publishes
// "REVIVE" after a watched revive video.
//
// On a keyboard, K (or a gamepad's B) presses the kill-host button while it shows.

#include <any>
#include <cstdint>
#include <functional>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/timing/disposable.h"
#include "engine/tween/sequence_handle.h"
#include "engine/tween/tween_handle.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/frame/singleton_component.h"
#include "game/player/player_controller.h"
#include "game/ui/bars.h"
#include "game/ui/key_ui.h"
#include "game/ui/particle_control.h"

class UIManager : public SingletonComponent<UIManager> {
 public:
  static constexpr float kShowKillHostDelay = 0.25f;
  static constexpr float kWinDelay = 0.2f;
  static constexpr float kRateDialogDelay = 1;
  static constexpr float kLosePopupDelay = 3;
  static constexpr float kBossFWinDelay = 6;
  static constexpr float kFWinDelay = 1;
  static constexpr float kBossPopupAt = 3;
  static constexpr float kBossCrossAt = 4;
  static constexpr float kAfterCross = 1;
  static constexpr float kFadeSeconds = 0.5f;
  static constexpr float kBeforeEndScreen = 1;
  static constexpr float kOverlayAlpha = 0.4f;
  static constexpr int kKillHostTutorialLevel = 2;
  static constexpr const char* kWinPlacement = "WIN";
  static constexpr const char* kNoThanksPlacement = "CLICK_NO_THANK";
  static constexpr const char* kRevivePlacement = "CLICK_REVIVE";

  // Coins earned by kills in the current attempt (see above).
  static int32_t totalReward;

  // Canvases and groups.
  engine::Ref<engine::Canvas> mainCanvas;
  engine::Ref<engine::Canvas> goldCanvas;
  engine::Ref<engine::CanvasGroup> mainUICanvasGroup;
  engine::Ref<engine::CanvasGroup> mainCanvasGroup;
  engine::Ref<engine::CanvasGroup> canvasGroupTool;
  // Texts.
  engine::Ref<engine::Text> levelText;
  engine::Ref<engine::Text> goldText;
  engine::Ref<engine::Text> lvTextOnLose;
  engine::Ref<engine::Text> enemyAmountText;
  // Buttons.
  engine::Ref<engine::Button> btnKillHost;
  engine::Ref<engine::Button> btnShowShop;
  engine::Ref<engine::Button> btnShowSetting;
  engine::Ref<engine::Button> buttonActiveUI;
  engine::Ref<engine::Button> btnRevive;
  engine::Ref<engine::Button> btnNothank;
  engine::Ref<engine::Button> btnReviveBoss;
  engine::Ref<engine::Button> btnNothankBoss;
  // Panels.
  engine::Ref<engine::GameObject> popUpWin;        // carries PopUpWinBoss
  engine::Ref<engine::GameObject> popUpEndLevel;   // the reward screen
  engine::Ref<engine::GameObject> popUpLoses;      // PopUpLose
  engine::Ref<engine::GameObject> popUpLosesBoss;  // PopUpBossLose
  engine::Ref<engine::GameObject> handKillHostTut;
  engine::Ref<engine::GameObject> enemyAmountGob;
  engine::Ref<engine::GameObject> mapProgress;
  engine::Ref<KeyUI> keyUI;
  // Images.
  engine::Ref<engine::Image> iconBoss;
  engine::Ref<engine::Image> damageOverlay;
  // Read by other parts.
  engine::Ref<ParticleControl> goldParticle;
  engine::Ref<HealthBar> hpBoss;

  // Instance state.
  bool win = false;
  bool lose = false;
  bool clickKillHost = false;
  bool btnKillHostIsActice = false;
  engine::Ref<PlayerController> player;
  engine::Disposable activeButtonKill;
  engine::SequenceHandle sequence;
  engine::TweenHandle stopTween;
  bool isLevelBoss = false;

  // Adds `coinValue` (may be negative) to the stored coins and shows the new total;
  // UpdateCoin(0) only refreshes the text.
  void UpdateCoin(int coinValue);
  // The security camera's pulse of the red tint; `duration` is not used.
  void DamageOverlay(float duration);
  // Stops the pulse `stopDelay` real seconds from now (also while the game is paused).
  void StopOverlay(float stopDelay);

  // Bound to the lose popups' buttons.
  void OnClickRevive();
  void OnClickRestart();
  void OnClickNext();
  void ShowShop();
  void OnClickShowSetting();
  // The second half of the win sequence (also the rating dialog's close action).
  void ShowWin();

  // Topic handlers.
  void OnKillHost(const std::any& data);
  void OnPickNewHost(const std::any& data);
  void OnWin(const std::any& data);
  void OnLoses(const std::any& data);
  void OnEnemyDie(const std::any& data);
  void OnBuySkin(const std::any& data);
  void OnClickPlay(const std::any& data);
  void OnPickUpKey(const std::any& data);
  void OnUseKey(const std::any& data);
  void OnSelectSkill(const std::any& data);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Subscribe(bool on);
  void AddKillHostListener();
  void ToggleHud();
  void SetLoseButtonsInteractable(bool on);
  void RestoreKillHostButton();
  void OnReviveVideo(bool watched);
  void BossWinTimeline();
  void ShowEndLevelAfterInterstitial(std::function<void()> show);
  void ReloadScene();
  void After(float seconds, std::function<void()> fn);

  bool subscribed_ = false;
  bool winShown_ = false;
};
