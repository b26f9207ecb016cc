/*
 * The win flow runs from a click through an advert callback to CloseScene, and paid_ and leaving_
 * decide which steps may still happen. Neither flag is cleared here, so one popup instance serves
 * one claim or one exit. UIManager::totalReward is shared with the HUD: the label only reads it,
 * while a watched video overwrites it with the multiplied sum. Fades and line drawing all go
 * through Fill01, and the boss countdown is an interval that lasts until it is disposed.
 */
#include "game/ui/end_popups.h"

#include <cmath>
#include <string>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/timing/timers.h"
#include "engine/tween/tweens.h"
#include "engine/ui/sprite.h"
#include "game/combat/combat_fx.h"
#include "game/core/data/data_manager.h"
#include "game/core/game_controller.h"
#include "game/core/my_strings.h"
#include "game/screens/scene_loading.h"
#include "game/services/advertisements.h"
#include "game/services/remote_config_manager.h"
#include "game/ui/ui_manager.h"

ENGINE_REGISTER_COMPONENT(PopUpWin) {
  t.Field("canvasGroup", &PopUpWin::canvasGroup);
  t.Field("anims", &PopUpWin::anims);
  t.Field("levelText", &PopUpWin::levelText);
  t.Field("goldRewardText", &PopUpWin::goldRewardText);
  t.Field("spin", &PopUpWin::spin);
  t.Field("btnClambX", &PopUpWin::btnClambX);
  t.Field("btnNothank", &PopUpWin::btnNothank);
  t.Method("OnCickClambXGold", &PopUpWin::OnCickClambXGold);
  t.Method("OnClickNextLevel", &PopUpWin::OnClickNextLevel);
  t.Method("Hide", &PopUpWin::Hide);
}

ENGINE_REGISTER_COMPONENT(PopUpWinBoss) {
  t.Field("xLine1", &PopUpWinBoss::xLine1);
  t.Field("xLine2", &PopUpWinBoss::xLine2);
  t.Field("canvasGroup", &PopUpWinBoss::canvasGroup);
  t.Field("iconBoss", &PopUpWinBoss::iconBoss);
  t.Field("anims", &PopUpWinBoss::anims);
  t.Method("Hide", &PopUpWinBoss::Hide);
}

ENGINE_REGISTER_COMPONENT(PopUpLose) { t.Field("anims", &PopUpLose::anims); }

ENGINE_REGISTER_COMPONENT(PopUpBossLose) {
  t.Field("delayTime", &PopUpBossLose::delayTime);
  t.Field("timeText", &PopUpBossLose::timeText);
  t.Field("buttonRevive", &PopUpBossLose::buttonRevive);
  t.Field("anims", &PopUpBossLose::anims);
  t.Method("Show", &PopUpBossLose::Show);
  t.Method("Dispose", &PopUpBossLose::Dispose);
}

namespace {
engine::Timers& Timers() { return engine::Runtime::Current().timers(); }

// Tweens a value from 0 to 1 over `seconds` into `write`, exactly 1 at the end.
engine::TweenHandle Fill01(engine::GameObject& link, std::function<void(float)> write,
                           float seconds) {
  // The getter and setter outlive this function, so the running value sits on the heap and both
  // lambdas share ownership of it. A local captured by reference would dangle as soon as the tween
  // was returned.
  auto value = std::make_shared<float>(0.0f);
  return engine::Tweens::To([value] { return *value; },
                            [value, write](float v) {
                              *value = v;
                              write(v);
                            },
                            1.0f, seconds)
      .SetLink(link)
      .OnComplete([write] { write(1); });
}
}  // namespace

void RestartAnims(const PopUpAnims& anims) {
  for (const auto& anim : anims)
    if (anim) anim->DORestart();
}

void FadeOutGroup(const engine::Ref<engine::CanvasGroup>& group) {
  if (!group) return;
  // The lambda holds its own Ref and tests it on each step, since the group may be destroyed
  // during the fade. Progress is inverted, so v = 0.25 gives alpha 0.75. Only alpha changes; the
  // object stays active.
  engine::Ref<engine::CanvasGroup> g = group;
  Fill01(
      group->gameObject(),
      [g](float v) {
        if (g) g->alpha = 1 - v;
      },
      0.5f);
}

// ---- the reward screen ------------------------------------------------------------------

void PopUpWin::OnEnable() {
  // The level counter has already moved on when this screen opens, so a counter of 8 shows "Level
  // 7".
  if (levelText) levelText->text = "Level " + std::to_string(DataManager::LevelAmount() - 1);
  // Until the needle first reports, the label shows the reward at the current multiplier.
  UpdateTextGoldOnWinBox(spinxWin);
  RestartAnims(anims);
}

void PopUpWin::Start() {
  if (spin)
    spin->spinAction = [this](int index) { UpdateTextGoldOnWinBox(index); };
}

// `index` is the multiplier itself, not a position on the dial. It is stored because OnRewardVideo
// pays with the last value reported. With a totalReward of 120 and an index of 3 the label shows
// 360, and totalReward stays 120, so repeated sweeps do not compound.
void PopUpWin::UpdateTextGoldOnWinBox(int32_t index) {
  spinxWin = index;
  if (goldRewardText)
    goldRewardText->text = "+" + MyStrings::ScoreShow(double(index) * UIManager::totalReward);
}

void PopUpWin::SetButtonsInteractable(bool on) {
  if (btnClambX) btnClambX->interactable = on;
  if (btnNothank) btnNothank->interactable = on;
}

void PopUpWin::OnCickClambXGold() {
  if (paid_ || leaving_) return;
  SetButtonsInteractable(false);
  engine::Log::Debug("Show Video Reward");
  // The needle stops before the video opens, so the multiplier paid is the one the player saw when
  // claiming.
  if (spin) spin->StopSpin();
  // The callback holds a Ref instead of a bare `this`, because the popup may be gone by the time
  // the video ends. It may also run before this call returns, which is why paid_ is tested again
  // below.
  const bool shown = Advertisements::Instance()->ShowRewardedVideo(
      [ref = engine::Ref<PopUpWin>(this)](bool watched) {
        if (ref) ref->OnRewardVideo(watched);
      },
      kRewardPlacement);
  // Not shown: the needle goes on and the buttons come back, unless the reward was
  // already granted without a video (adverts switched off).
  if (!shown && !paid_) {
    if (spin) spin->ContinueSpin();
    SetButtonsInteractable(true);
  }
}

void PopUpWin::OnRewardVideo(bool watched) {
  if (!watched) {
    if (spin) spin->ContinueSpin();
    SetButtonsInteractable(true);
    return;
  }
  // A second completion report must not pay again: 120 at x3 becomes 360, and a repeat would make
  // it 1080.
  if (paid_) return;
  paid_ = true;
  UIManager::totalReward *= spinxWin;
  engine::Log::Debug("Show Video Reward");
  if (GameController* game = GameController::Instance(); game && game->soundDatabase)
    combat::PlayEffectSound(game->soundDatabase->CollectCoin);
  if (UIManager* hud = UIManager::Instance(); hud && hud->goldParticle)
    hud->goldParticle->PlayControlledParticles(
        {float(engine::Screen::width()) / 2, float(engine::Screen::height()) / 2},
        UIManager::totalReward, nullptr);
  // Both delays count from this moment. The fade takes 0.5 s, so it ends at 2.0 s and leaves half
  // a second before the scene closes.
  Timers().After(this, 1.5f, [this] { Hide(); });
  Timers().After(this, 2.5f, [this] { CloseScene(); });
}

void PopUpWin::OnClickNextLevel() {
  if (paid_ || leaving_) return;
  // Set before the interstitial is requested, so no claim can start while it is up.
  leaving_ = true;
  SetButtonsInteractable(false);
  if (RemoteConfigManager::IntersConfigPosition() == 0)
    Advertisements::Instance()->ShowInterstitial(
        [ref = engine::Ref<PopUpWin>(this)] {
          if (ref) ref->CloseScene();
        },
        kInterstitialPlacement, true);
  else
    CloseScene();
}

// Reached from the reward timer, the interstitial callback or directly from the click. The reward
// path arrives with leaving_ still false, so it is set here too. Without a Transitions instance
// the scene reloads immediately.
void PopUpWin::CloseScene() {
  leaving_ = true;
  if (UIManager* hud = UIManager::Instance(); hud && hud->mainCanvas)
    hud->mainCanvas->SetEnabled(false);
  if (Transitions* transitions = Transitions::Instance())
    transitions->TransitionClose(0, [] { ReloadActiveScene(); });
  else
    ReloadActiveScene();
}

void PopUpWin::Hide() { FadeOutGroup(canvasGroup); }

// ---- the boss victory popup -------------------------------------------------------------

void PopUpWinBoss::OnEnable() {
  // The level counter has already advanced, so the beaten boss belongs to the level before the
  // current one. If the level or its icon name is missing, the portrait keeps the sprite it has.
  if (GameController* game = GameController::Instance(); game && game->levelDatabase && iconBoss)
    if (const LevelDataObject* level =
            game->levelDatabase->GetLevelDataObject(DataManager::CurrentLevel() - 1);
        level && !level->iconBoss.empty())
      iconBoss->sprite = engine::Sprites::Load(level->iconBoss);
  RestartAnims(anims);
}

void PopUpWinBoss::ShowXAnim(std::function<void()> onComplete) {
  engine::Ref<engine::Image> line1 = xLine1, line2 = xLine2;
  engine::Ref<PopUpWinBoss> self(this);
  auto drawSecond = [self, line2, onComplete = std::move(onComplete)] {
    // The popup may be destroyed while the first line is drawn, and gameObject() below needs it
    // alive.
    if (!self) return;
    Fill01(
        self->gameObject(),
        [line2](float v) {
          if (line2) line2->fillAmount = v;
        },
        0.5f)
        .OnComplete([line2, onComplete] {
          if (line2) line2->fillAmount = 1;
          if (onComplete) onComplete();
        });
  };
  Fill01(
      gameObject(),
      [line1](float v) {
        if (line1) line1->fillAmount = v;
      },
      0.5f)
      .OnComplete([line1, drawSecond] {
        // Fill01 has already put a completion handler on this tween. Writing the full value here
        // as well means the line ends complete whether or not that earlier handler is kept.
        if (line1) line1->fillAmount = 1;
        drawSecond();
      });
}

void PopUpWinBoss::Hide() { FadeOutGroup(canvasGroup); }

// ---- the lose popups --------------------------------------------------------------------

void PopUpLose::OnEnable() { RestartAnims(anims); }

void PopUpBossLose::Show() {
  // The period is one frame of the moment the popup opens; a paused frame has none, so
  // a frame of the real clock stands in for it.
  float dt = engine::Time::deltaTime();
  if (dt <= 0) dt = engine::Time::unscaledDeltaTime();
  if (dt <= 0) dt = 1.0f / 60;
  remaining_ = delayTime;
  if (buttonRevive) buttonRevive->SetActive(true);
  RestartAnims(anims);
  // Reopening must drop the earlier countdown; two intervals would both subtract from remaining_
  // and drain it at double speed.
  showLose.Dispose();
  showLose = Timers().Interval(this, dt, [this, dt] {
    // The interval keeps ticking after time runs out, and this makes those ticks do nothing until
    // Dispose.
    if (remaining_ < 0) return;
    remaining_ -= dt;
    // Truncation drops the fraction: with 5 s and a 1/60 s period the first tick leaves 4.98 and
    // shows "4". The last, slightly negative value shows "0".
    if (timeText) timeText->text = std::to_string(int(std::trunc(remaining_)));
    if (remaining_ < 0 && buttonRevive) buttonRevive->SetActive(false);
  });
}

void PopUpBossLose::Dispose() { showLose.Dispose(); }

// The tick lambda holds a bare `this`, so the countdown must not outlive the popup.
void PopUpBossLose::OnDestroy() { showLose.Dispose(); }
