#pragma once
// The popups that close a level attempt. The HUD decides when each appears; these decide
// what it does once shown.
//
// - `PopUpWin`: the reward screen. It shows the level just won and the attempt's coins
//   times the multiplier under the sweeping needle. Claiming pauses the needle and plays
//   a rewarded video: watched to the end it multiplies `UIManager::totalReward` by that
//   multiplier, pays it through the coin fountain on top of the coins already collected,
//   fades out at 1.5 s and closes the scene at 2.5 s; a failed or aborted video resumes
//   the needle and pays nothing. Going on pays nothing more (an interstitial first when
//   the remote `IntersConfigPosition` is 0) and closes the scene. Either way the scene is
//   reloaded, which plays the next level (the HUD already advanced the level counters).
// - `PopUpWinBoss`: the boss victory popup; it draws a cross over the beaten boss's
//   portrait.
// - `PopUpLose`: the lose popup (its buttons belong to the HUD).
// - `PopUpBossLose`: the boss lose popup with its 5 s revive countdown.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/timing/disposable.h"
#include "engine/tween/tween_animation.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/ui/spin_random_gold.h"

using PopUpAnims = std::vector<engine::Ref<engine::TweenAnimation>>;

class PopUpWin : public engine::Behaviour {
 public:
  static constexpr const char* kRewardPlacement = "GET_X_REWARD_ENDGAME";
  static constexpr const char* kInterstitialPlacement = "WIN";

  engine::Ref<engine::CanvasGroup> canvasGroup;
  PopUpAnims anims;
  engine::Ref<engine::Text> levelText;
  engine::Ref<engine::Text> goldRewardText;
  engine::Ref<SpinRandomGold> spin;
  engine::Ref<engine::Button> btnClambX;
  engine::Ref<engine::Button> btnNothank;
  // The multiplier under the needle at its last report (2, 3 or 4).
  int32_t spinxWin = 2;

  void OnEnable() override;
  void Start() override;

  void UpdateTextGoldOnWinBox(int32_t index);
  void OnCickClambXGold();
  void OnClickNextLevel();
  void Hide();

 private:
  void SetButtonsInteractable(bool on);
  void OnRewardVideo(bool watched);
  void CloseScene();
  bool paid_ = false;     // the multiplied reward was paid: nothing more can be claimed
  bool leaving_ = false;  // the scene is closing: the buttons stay locked
};

class PopUpWinBoss : public engine::Behaviour {
 public:
  engine::Ref<engine::Image> xLine1;
  engine::Ref<engine::Image> xLine2;
  engine::Ref<engine::CanvasGroup> canvasGroup;
  engine::Ref<engine::Image> iconBoss;
  PopUpAnims anims;

  void OnEnable() override;
  // Draws the cross, one line after the other over 0.5 s each; `onComplete` then runs.
  void ShowXAnim(std::function<void()> onComplete);
  void Hide();
};

class PopUpLose : public engine::Behaviour {
 public:
  PopUpAnims anims;

  void OnEnable() override;
};

class PopUpBossLose : public engine::Behaviour {
 public:
  float delayTime = 5;  // seconds of the revive countdown
  engine::Ref<engine::Text> timeText;
  engine::Ref<engine::GameObject> buttonRevive;
  PopUpAnims anims;
  engine::Disposable showLose;  // the running countdown

  // Starts the countdown: the digits count down from delayTime less one frame, and the
  // revive button goes when it runs out.
  void Show();
  // Stops the countdown (after a revive).
  void Dispose();
  void OnDestroy() override;

 private:
  float remaining_ = 0;
};

// Restarts every designer-set animation of a popup.
void RestartAnims(const PopUpAnims& anims);
// Fades a canvas group from 1 to 0 over 0.5 s, exactly 0 at the end.
void FadeOutGroup(const engine::Ref<engine::CanvasGroup>& group);
