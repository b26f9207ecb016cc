/*
 * Runs the level's HUD: it listens to game events on the Observer bus and turns them into
 * counters, buttons, popups and the change to the next level. The `win` and `lose` flags steer the
 * end of a level; because popups appear after delays, the delayed steps check the flags again
 * before they show anything. A win advances the stored level counters before the end screen
 * appears, so reloading the scene is enough to start the next level. Start subscribes and
 * OnDestroy unsubscribes, and callbacks handed to adverts or dialogs hold a Ref that they test
 * before use.
 */
#include "game/ui/ui_manager.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/content/type_registry.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/scene/scene_manager.h"
#include "engine/timing/timers.h"
#include "engine/tween/ease.h"
#include "engine/tween/tweens.h"
#include "engine/ui/sprite.h"
#include "engine/ui/ui_shortcuts.h"
#include "game/audio/music_manager.h"
#include "game/core/create_controller.h"
#include "game/core/data/data_manager.h"
#include "game/core/enemy_dead_data.h"
#include "game/core/game_controller.h"
#include "game/core/my_strings.h"
#include "game/core/observer.h"
#include "game/core/observer_name.h"
#include "game/core/spawn_level_manager.h"
#include "game/enemies/enemy_vision.h"
#include "game/player/joystick_manager.h"
#include "game/screens/dialog_manager.h"
#include "game/screens/settings_dialogs.h"
#include "game/services/advertisements.h"
#include "game/services/analytics_manager.h"
#include "game/services/remote_config_manager.h"
#include "game/ui/end_popups.h"
#include "game/ui/select_skill_box.h"
#include "game/ui/shop_box.h"

// Static, so it outlives the scene reload; it collects the rewards of killed enemies and goes back
// to zero when play starts.
int32_t UIManager::totalReward = 0;

ENGINE_REGISTER_COMPONENT(UIManager) {
  t.Field("mainCanvas", &UIManager::mainCanvas);
  t.Field("goldCanvas", &UIManager::goldCanvas);
  t.Field("mainUICanvasGroup", &UIManager::mainUICanvasGroup);
  t.Field("mainCanvasGroup", &UIManager::mainCanvasGroup);
  t.Field("canvasGroupTool", &UIManager::canvasGroupTool);
  t.Field("levelText", &UIManager::levelText);
  t.Field("goldText", &UIManager::goldText);
  t.Field("lvTextOnLose", &UIManager::lvTextOnLose);
  t.Field("enemyAmountText", &UIManager::enemyAmountText);
  t.Field("btnKillHost", &UIManager::btnKillHost);
  t.Field("btnShowShop", &UIManager::btnShowShop);
  t.Field("btnShowSetting", &UIManager::btnShowSetting);
  t.Field("buttonActiveUI", &UIManager::buttonActiveUI);
  t.Field("btnRevive", &UIManager::btnRevive);
  t.Field("btnNothank", &UIManager::btnNothank);
  t.Field("btnReviveBoss", &UIManager::btnReviveBoss);
  t.Field("btnNothankBoss", &UIManager::btnNothankBoss);
  t.Field("popUpWin", &UIManager::popUpWin);
  t.Field("popUpEndLevel", &UIManager::popUpEndLevel);
  t.Field("popUpLoses", &UIManager::popUpLoses);
  t.Field("popUpLosesBoss", &UIManager::popUpLosesBoss);
  t.Field("handKillHostTut", &UIManager::handKillHostTut);
  t.Field("enemyAmountGob", &UIManager::enemyAmountGob);
  t.Field("mapProgress", &UIManager::mapProgress);
  t.Field("keyUI", &UIManager::keyUI);
  t.Field("iconBoss", &UIManager::iconBoss);
  t.Field("damageOverlay", &UIManager::damageOverlay);
  t.Field("goldParticle", &UIManager::goldParticle);
  t.Field("hpBoss", &UIManager::hpBoss);
  t.Method("OnClickRevive", &UIManager::OnClickRevive);
  t.Method("OnClickRestart", &UIManager::OnClickRestart);
  t.Method("OnClickNext", &UIManager::OnClickNext);
  t.Method("ShowShop", &UIManager::ShowShop);
  t.Method("OnClickShowSetting", &UIManager::OnClickShowSetting);
  t.Method("DamageOverlay", &UIManager::DamageOverlay);
  t.Method("StopOverlay", &UIManager::StopOverlay);
  t.Method("UpdateCoin", &UIManager::UpdateCoin);
}

namespace {

// Gives null when the controller or its database is absent, or when the database has no record;
// callers treat null as an ordinary level.
const LevelDataObject* LevelRecord(int level) {
  GameController* controller = GameController::Instance();
  if (!controller || !controller->levelDatabase) return nullptr;
  return controller->levelDatabase->GetLevelDataObject(level);
}

bool IsBossLevel(int level) {
  const LevelDataObject* record = LevelRecord(level);
  return record && record->fightBoss;
}

void SetActive(const engine::Ref<engine::GameObject>& go, bool active) {
  if (go) go->SetActive(active);
}

// For references to components, such as buttons or images: it switches the whole game object that
// carries the component. References to game objects take the plain overload above.
template <class C>
void SetActive(const engine::Ref<C>& component, bool active) {
  if (component) component->gameObject().SetActive(active);
}

void PlayFWin() {
  GameController* controller = GameController::Instance();
  MusicManager* music = MusicManager::Instance();
  if (controller && controller->soundDatabase && music)
    music->PlayOneShot(controller->soundDatabase->FWin, MusicManager::SourceAudio::Effect);
}

void Interstitial(std::function<void()> onClosed, const char* placement) {
  Advertisements::Instance()->ShowInterstitial(std::move(onClosed), placement, true);
}

// Fades a canvas group to `alpha` over `seconds`, exactly `alpha` at the end.
void FadeGroup(const engine::Ref<engine::CanvasGroup>& group, float alpha, float seconds) {
  if (!group) return;
  engine::CanvasGroup* g = group.get();
  // The callback holds the Ref and not the raw pointer, because the group may be destroyed while
  // the fade is still running.
  engine::DOFade(*g, alpha, seconds).OnComplete([group, alpha] {
    if (group) group->alpha = alpha;
  });
}

}  // namespace

// ---- set-up ---------------------------------------------------------------------------

void UIManager::Awake() {
  // Remembered at once, so that parts asking every frame (the guards' win check) never
  // search the scene for it.
  instance() = this;
}

void UIManager::Subscribe(bool on) {
  // Makes repeated calls harmless: a second subscription would otherwise deliver each event twice.
  if (on == subscribed_) return;
  subscribed_ = on;
  Observer& bus = Observer::Instance();
  // Adding and removing go through one list, so a topic added below is also released in OnDestroy.
  // The topic and method given for removal must match those given for adding.
  auto apply = [&](const char* topic, void (UIManager::*fn)(const std::any&)) {
    if (on)
      bus.AddObserver(topic, CallBackObserver(this, fn));
    else
      bus.RemoveObserver(topic, CallBackObserver(this, fn));
  };
  apply(ObserverName::KILL_HOST, &UIManager::OnKillHost);
  apply(ObserverName::NEW_HOST, &UIManager::OnPickNewHost);
  apply(ObserverName::WIN, &UIManager::OnWin);
  apply(ObserverName::LOSES, &UIManager::OnLoses);
  apply(ObserverName::ENEMY_DIE, &UIManager::OnEnemyDie);
  apply(ObserverName::UNLOCK_SKIN, &UIManager::OnBuySkin);
  apply(ObserverName::CLICK_TO_PLAY, &UIManager::OnClickPlay);
  apply(ObserverName::PICK_UP_KEY, &UIManager::OnPickUpKey);
  apply(ObserverName::USE_KEY, &UIManager::OnUseKey);
  apply(ObserverName::OPEN_SELLECT_SKILL, &UIManager::OnSelectSkill);
}

void UIManager::Start() {
  AnalyticsManager::LogEventOpenApp();
  Subscribe(true);
  UpdateCoin(0);
  if (levelText) levelText->text = "Level " + std::to_string(DataManager::LevelAmount());

  player = engine::FindObjectOfType<PlayerController>();
  AddKillHostListener();
  if (btnShowShop) btnShowShop->onClick.AddListener([this] { ShowShop(); });
  if (btnShowSetting) btnShowSetting->onClick.AddListener([this] { OnClickShowSetting(); });
  if (buttonActiveUI) buttonActiveUI->onClick.AddListener([this] { ToggleHud(); });
  // The lose popups' buttons are the HUD's: bound here unless their content binds them.
  auto bind = [](const engine::Ref<engine::Button>& button, std::function<void()> fn) {
    // A button that already has a call from its content is left alone, since a second one would
    // run the action twice on one tap.
    if (button && button->onClick.calls.empty()) button->onClick.AddListener(std::move(fn));
  };
  bind(btnRevive, [this] { OnClickRevive(); });
  bind(btnReviveBoss, [this] { OnClickRevive(); });
  bind(btnNothank, [this] { OnClickRestart(); });
  bind(btnNothankBoss, [this] { OnClickRestart(); });

  const int level = DataManager::CurrentLevel();
  const LevelDataObject* current = LevelRecord(level);
  // The record of the level just passed decides whether the shop is announced. If level 5 is a
  // boss level, this finds it when the HUD starts on level 6.
  const LevelDataObject* previous = LevelRecord(level - 1);
  if (current && current->fightBoss) {
    SetActive(hpBoss, true);
    SetActive(mapProgress, false);
    if (iconBoss && !current->iconBoss.empty())
      iconBoss->sprite = engine::Sprites::Load(current->iconBoss);
    After(kBossFWinDelay, PlayFWin);
  } else {
    After(kFWinDelay, PlayFWin);
  }

  // The shop stays hidden until the first boss level is beaten; the level after it
  // announces the shop once.
  if (DataManager::unlockShop() || !(previous && previous->fightBoss)) {
    SetActive(btnShowShop, DataManager::unlockShop());
  } else {
    // Set before the box opens, so the announcement does not come again on the next scene load,
    // even if the box was never closed.
    DataManager::unlockShop(true);
    UnlockShopBox* box = UnlockShopBox::Setup();
    engine::Ref<UIManager> self(this);
    // The shop button appears only once the announcement has been closed, or at once when the box
    // could not be created. The Ref guards against the HUD being gone by then.
    auto showShopButton = [self] {
      if (self) SetActive(self->btnShowShop, DataManager::unlockShop());
    };
    if (box)
      box->actionClose = showShopButton;
    else
      showShopButton();
  }
}

void UIManager::OnDestroy() {
  // The bus would otherwise keep handlers that point at a destroyed HUD after the scene reloads.
  Subscribe(false);
  sequence.Kill();
  stopTween.Kill();
}

void UIManager::After(float seconds, std::function<void()> fn) {
  engine::Runtime::Current().timers().After(this, seconds, std::move(fn));
}

// ---- every frame -----------------------------------------------------------------------

void UIManager::Update() {
  if (enemyAmountText) enemyAmountText->text = std::to_string(EnemyVision::GetAll().size());
  // A win outranks a loss when both flags are set. BossWinTimeline needs `lose` to be false, so a
  // leftover loss would stop the victory screens.
  if (win && lose) lose = false;
  // Desktop play: the key presses the button the player would tap.
  if (btnKillHost && btnKillHost->gameObject().activeInHierarchy() &&
      (engine::Input::GetKeyDown(engine::KeyCode::K) ||
       engine::Input::GetKeyDown(engine::KeyCode::JoystickButtonB)))
    btnKillHost->Press();
}

// ---- coins -----------------------------------------------------------------------------

void UIManager::UpdateCoin(int coinValue) {
  // The value is a change and not a total: with 600 coins, -250 stores 350. Zero skips the write
  // and just refreshes the text.
  if (coinValue != 0) DataManager::Gold(DataManager::Gold() + coinValue);
  if (goldText) goldText->text = MyStrings::ScoreShow(DataManager::Gold());
}

void UIManager::OnEnemyDie(const std::any& data) {
  // The pointer form of any_cast gives null for a payload of another type instead of throwing, so
  // such an event is ignored.
  const auto* dead = std::any_cast<EnemyDeadData>(&data);
  if (!dead) return;
  // Only the level's total grows here; this handler does not write the player's coins itself.
  totalReward += dead->goldReward;
  CreateController* create = CreateController::Instance();
  SpawnLevelManager* spawn = SpawnLevelManager::Instance();
  // Without a spawn manager or a player the target stays null, and the coins are still requested.
  engine::Transform* target = spawn && spawn->player ? &spawn->player->transform() : nullptr;
  if (create) create->CreateCoin(dead->goldReward, dead->pos + engine::Vector3(0, 1, 0), target);
}

void UIManager::OnBuySkin(const std::any& data) {
  // The payload must be exactly a `ShopSlot*`. The cast yields a pointer to that pointer, so both
  // levels are checked before the price is read.
  const ShopSlot* const* slot = std::any_cast<ShopSlot*>(&data);
  if (slot && *slot) UpdateCoin(-(*slot)->dataObject.price);
}

// ---- play start, skills, keys ----------------------------------------------------------

void UIManager::OnClickPlay(const std::any&) {
  AnalyticsManager::LogEventPlayLevel(DataManager::LevelAmount(), 0);
  // Starts the count for this attempt, dropping what an earlier attempt in the same session left
  // in the static total.
  totalReward = 0;
  SetActive(btnShowShop, false);
  SetActive(btnShowSetting, false);
  SetActive(enemyAmountGob, true);
}

void UIManager::OnSelectSkill(const std::any&) {
  SelectSkillBox* box = SelectSkillBox::Setup();
  // Both conditions must hold: the feature is switched on remotely and the player has reached the
  // configured level. With a threshold of 3, level amounts 1 and 2 go without the offer.
  const bool offer = RemoteConfigManager::enableSelectSkill() &&
                     DataManager::LevelAmount() >= RemoteConfigManager::StartShowSelectSkill();
  if (!box) {
    // Without its template the box cannot start play: do what its closing would.
    engine::Log::Error("SelectSkillBox == null");
    if (GameController* controller = GameController::Instance())
      controller->gameState = GameState::PLAYING;
    if (JoystickManager* joysticks = JoystickManager::Instance())
      joysticks->SetActiveJoystick(true);
    // Sent after the state and the joystick are set, so listeners find the game already in play.
    Observer::Instance().Notify(ObserverName::SELLECT_SKILL_COMPLETE);
    return;
  }
  // Hide is called even when the box was never shown, because it is the closing of the box that
  // starts play.
  if (offer)
    box->Show();
  else
    box->Hide();
}

void UIManager::OnPickUpKey(const std::any&) { SetActive(keyUI, true); }

void UIManager::OnUseKey(const std::any&) {
  if (keyUI) keyUI->SetActive(false);
}

// ---- kill-host button ------------------------------------------------------------------

void UIManager::AddKillHostListener() {
  if (!btnKillHost) return;
  // The listener keeps its own Ref to the player found in Start, so a press after the player is
  // destroyed does nothing.
  engine::Ref<PlayerController> who = player;
  btnKillHost->onClick.AddListener([who] {
    if (who) who->KillHost();
  });
}

void UIManager::OnPickNewHost(const std::any&) {
  // Drops a reveal still waiting from the previous host, so only the latest host's delay counts.
  activeButtonKill.Dispose();
  activeButtonKill = engine::Runtime::Current().timers().After(this, kShowKillHostDelay, [this] {
    SetActive(btnKillHost, true);
    AddKillHostListener();
    if (DataManager::CurrentLevel() == kKillHostTutorialLevel && !clickKillHost) {
      // Set on first showing, so further hosts picked up under this HUD do not bring the tutorial
      // hand back.
      clickKillHost = true;
      SetActive(handKillHostTut, true);
    }
  });
}

void UIManager::OnKillHost(const std::any&) {
  // Without this, a reveal still waiting would bring the button up after the host is already dead.
  activeButtonKill.Dispose();
  if (btnKillHost) {
    btnKillHost->gameObject().SetActive(false);
    // The next OnPickNewHost adds the listener again; without this clearing, listeners would pile
    // up from host to host.
    btnKillHost->onClick.RemoveAllListeners();
  }
  SetActive(handKillHostTut, false);
}

// ---- HUD buttons -----------------------------------------------------------------------

void UIManager::ShowShop() {
  if (ShopBox* box = ShopBox::Setup()) box->Show();
}

void UIManager::OnClickShowSetting() {
  if (SettingBox* box = SettingBox::Setup()) box->Show();
}

void UIManager::ToggleHud() {
  if (!goldCanvas) return;
  // The gold canvas holds the on or off state, and the two groups follow it through their alpha.
  // Their objects stay active, so their scripts are not switched off.
  goldCanvas->SetEnabled(!goldCanvas->enabled());
  const float alpha = goldCanvas->enabled() ? 1.0f : 0.0f;
  if (mainCanvasGroup) mainCanvasGroup->alpha = alpha;
  if (canvasGroupTool) canvasGroupTool->alpha = alpha;
}

// ---- damage overlay --------------------------------------------------------------------

void UIManager::DamageOverlay(float) {
  // Cancels a stop that is still waiting, which would otherwise end the new warning early.
  stopTween.Kill();
  if (!damageOverlay) return;
  engine::Image& overlay = *damageOverlay;
  engine::DOFade(overlay, 0, 0.1f).SetEase(engine::Ease::Linear);
  sequence.Kill();
  sequence = engine::Tweens::Sequence()
                 .Append(engine::DOFade(overlay, kOverlayAlpha, 1).SetEase(engine::Ease::Linear))
                 .Append(engine::DOFade(overlay, 0, 1).SetEase(engine::Ease::Linear))
                 .SetLoops(-1, engine::LoopType::Yoyo)
                 .SetLink(gameObject());
}

void UIManager::StopOverlay(float stopDelay) {
  // A repeated call starts the delay over, so the overlay ends `stopDelay` after the last call.
  stopTween.Kill();
  stopTween = engine::Tweens::DelayedCall(
                  stopDelay,
                  [this] {
                    // The endless pulse has to go before the fade-out starts, or both would drive
                    // the overlay's alpha.
                    sequence.Kill();
                    if (damageOverlay)
                      engine::DOFade(*damageOverlay, 0, 1).SetEase(engine::Ease::Linear);
                  },
                  true)
                  .SetLink(gameObject());
}

// ---- the win ---------------------------------------------------------------------------

void UIManager::OnWin(const std::any& data) {
  if (win) return;  // the first report of a win is the one that counts
  win = true;
  // A missing payload or one that is not a bool counts as a win on an ordinary level.
  const bool* boss = std::any_cast<bool>(&data);
  isLevelBoss = boss && *boss;
  const std::vector<int>& rateLevels = RemoteConfigManager::levelRateGamePopUp();
  const bool rate = std::find(rateLevels.begin(), rateLevels.end(), DataManager::LevelAmount()) !=
                    rateLevels.end();
  engine::Log::Debug(std::string("Rate game popup on this level: ") + (rate ? "yes" : "no"));
  // The delays add up: on a rating level the dialog comes after `kWinDelay` plus
  // `kRateDialogDelay`, and ShowWin waits until it is closed. If there is no dialog, ShowWin runs
  // directly so that the level can still end.
  After(kWinDelay, [this, rate] {
    if (!rate) {
      ShowWin();
      return;
    }
    After(kRateDialogDelay, [this] {
      RateGameDialog* dialog = DialogManager::Instance().Get<RateGameDialog>();
      if (!dialog) {
        ShowWin();
        return;
      }
      dialog->onHideBox = [self = engine::Ref<UIManager>(this)] {
        if (self) self->ShowWin();
      };
      dialog->Show();
    });
  });
  // Takes effect at once, while the screens above are still waiting for their timers.
  if (GameController* controller = GameController::Instance())
    controller->gameState = GameState::IDLE;
}

void UIManager::ShowWin() {
  if (winShown_) return;  // the counters advance once per win
  winShown_ = true;
  // Stored before any popup or advert, so closing the game on the end screen does not lose the
  // progress.
  DataManager::CurrentLevel(DataManager::CurrentLevel() + 1);
  DataManager::LevelAmount(DataManager::LevelAmount() + 1);
  AnalyticsManager::LogEventWinLevel(DataManager::LevelAmount(), 0);

  if (!isLevelBoss) {
    // The advert may report back after the scene has changed, so the callback carries a Ref and
    // not `this`.
    engine::Ref<UIManager> self(this);
    ShowEndLevelAfterInterstitial([self] {
      if (self) SetActive(self->popUpEndLevel, true);
    });
    return;
  }
  if (win && !lose) BossWinTimeline();
}

// Either way `show` is handed over once: position 1 puts it behind the interstitial, any other
// value runs it immediately.
void UIManager::ShowEndLevelAfterInterstitial(std::function<void()> show) {
  if (RemoteConfigManager::IntersConfigPosition() == 1)
    Interstitial(std::move(show), kWinPlacement);
  else
    show();
}

// Both timers count from this moment and not from each other, so their constants set the order.
// From the cross onwards the steps are chained: cross animation, pause, victory popup hidden and
// HUD faded out, pause, optional advert, end screen with the HUD faded back in.
void UIManager::BossWinTimeline() {
  // Checked when each timer fires, not when it is set, because the flags can change in between.
  auto stillWon = [this] { return win && !lose; };
  After(kBossPopupAt, [this, stillWon] {
    if (stillWon()) SetActive(popUpWin, true);
  });
  After(kBossCrossAt, [this, stillWon] {
    if (!stillWon()) return;
    PopUpWinBoss* victory =
        popUpWin ? popUpWin->GetComponentInChildren<PopUpWinBoss>(true) : nullptr;
    auto afterCross = [self = engine::Ref<UIManager>(this)] {
      if (!self) return;
      self->After(kAfterCross, [self] {
        if (!self) return;
        PopUpWinBoss* shown =
            self->popUpWin ? self->popUpWin->GetComponentInChildren<PopUpWinBoss>(true) : nullptr;
        if (shown) shown->Hide();
        // Forces full opacity first, so the fade-out starts from the same place whatever the
        // group's alpha was.
        if (self->mainUICanvasGroup) self->mainUICanvasGroup->alpha = 1;
        FadeGroup(self->mainUICanvasGroup, 0, kFadeSeconds);
        self->After(kBeforeEndScreen, [self] {
          if (!self) return;
          self->ShowEndLevelAfterInterstitial([self] {
            if (!self) return;
            SetActive(self->popUpEndLevel, true);
            FadeGroup(self->mainUICanvasGroup, 1, kFadeSeconds);
          });
        });
      });
    };
    // Without the victory popup there is no animation to wait for, so the chain continues directly
    // and the end screen still comes.
    if (victory)
      victory->ShowXAnim(afterCross);
    else
      afterCross();
  });
}

// ---- the loss --------------------------------------------------------------------------

void UIManager::OnLoses(const std::any&) {
  // A loss reported after a win does not set the flag, so the popup timer below shows nothing.
  if (!win) lose = true;
  // Must be read before the button is hidden two lines down; RestoreKillHostButton uses it to
  // bring back the state from before the loss.
  btnKillHostIsActice = btnKillHost && btnKillHost->gameObject().activeSelf();
  activeButtonKill.Dispose();
  SetActive(btnKillHost, false);
  AnalyticsManager::LogEventLoseLevel(DataManager::LevelAmount(), 0);
  if (GameController* controller = GameController::Instance())
    controller->gameState = GameState::IDLE;
  if (lvTextOnLose) lvTextOnLose->text = "LEVEL " + std::to_string(DataManager::LevelAmount());
  After(kLosePopupDelay, [this] {
    // A win during the delay, or anything that cleared `lose`, cancels the popup.
    if (win || !lose) return;
    if (IsBossLevel(DataManager::CurrentLevel())) {
      SetActive(popUpLosesBoss, true);
      if (PopUpBossLose* popup = popUpLosesBoss
                                     ? popUpLosesBoss->GetComponentInChildren<PopUpBossLose>(true)
                                     : nullptr)
        popup->Show();
    } else {
      SetActive(popUpLoses, true);
    }
  });
}

void UIManager::SetLoseButtonsInteractable(bool on) {
  for (const engine::Ref<engine::Button>* b :
       {&btnRevive, &btnNothank, &btnNothankBoss, &btnReviveBoss})
    if (*b) (*b)->interactable = on;
}

void UIManager::RestoreKillHostButton() { SetActive(btnKillHost, btnKillHostIsActice); }

void UIManager::OnClickRevive() {
  win = false;
  lose = false;
  // Locked while the video is asked for and shown, so a second tap cannot request another one.
  SetLoseButtonsInteractable(false);
  engine::Ref<UIManager> self(this);
  const bool started = Advertisements::Instance()->ShowRewardedVideo(
      [self](bool watched) {
        if (self) self->OnReviveVideo(watched);
      },
      kRevivePlacement);
  // When no video starts, the lock is undone here, since the cleanup in OnReviveVideo belongs to a
  // video that ran.
  if (!started) {
    SetLoseButtonsInteractable(true);
    RestoreKillHostButton();
  }
}

void UIManager::OnReviveVideo(bool watched) {
  if (watched) {
    engine::Log::Debug("Show Video Reward");
    // The state goes back to playing before REVIVE is sent, so its listeners act in a running
    // game.
    if (GameController* controller = GameController::Instance())
      controller->gameState = GameState::PLAYING;
    Observer::Instance().Notify(ObserverName::REVIVE);
    SetActive(popUpLosesBoss, false);
    SetActive(popUpLoses, false);
    if (PopUpBossLose* popup =
            popUpLosesBoss ? popUpLosesBoss->GetComponentInChildren<PopUpBossLose>(true) : nullptr)
      popup->Dispose();
  }
  // Runs for a skipped video too: the lose popup then stays open and its buttons work again.
  RestoreKillHostButton();
  SetLoseButtonsInteractable(true);
}

void UIManager::OnClickRestart() {
  // Locked until the scene goes: a second tap would ask for a second advert.
  SetLoseButtonsInteractable(false);
  engine::Ref<UIManager> self(this);
  Interstitial(
      [self] {
        if (self) self->ReloadScene();
      },
      kNoThanksPlacement);
}

// ShowWin has already moved the stored level on, so the same reload that repeats a lost level
// leads to the next one here.
void UIManager::OnClickNext() { ReloadScene(); }

void UIManager::ReloadScene() {
  // On the next frame: a load asked for outside a frame (a scripted tap) would take effect
  // at once and destroy the button still delivering its click.
  engine::Runtime::Current().timers().NextFrame(this, [] {
    engine::SceneManager& scenes = engine::Runtime::Current().scenes();
    // Loads the active scene again by its build index; the level to play comes from the progress
    // store, which the new HUD reads in Start.
    if (engine::Scene* active = scenes.GetActiveScene()) scenes.LoadScene(active->buildIndex());
  });
}
