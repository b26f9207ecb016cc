#pragma once
// BoostManager: the booster offer of the level HUD. Once the player has killed at least
// half of the level's enemies, a button pops up for `showTime` seconds with a draining ring;
// one tap and a rewarded video ("CLICK_BOOSTER") give the host a booster through the item
// factory: HP when the player is below half health, otherwise speed or armour at random.
// An attempt offers at most one booster: the offer ends when it is used or runs out, and the
// exit walk ("MOVE_TO_END_POINT") or the win hides it. With the remote switch
// `enableBooster` off, or below the level `StartShowSelectSkill`, kills are not counted.
//
// The level counter: the offer also waits until this manager has counted
// `lvAmountNeedShowBooster` won levels. Each attempt is a new load of the Main scene and a
// new manager, so the counter of wins starts at 0 every time; the game's HUD therefore sets
// `lvAmountNeedShowBooster` to 0 (content/UI/Booster.json), which makes the offer come in
// every attempt once half the enemies are down, also for a player who keeps dying and
// retrying. A value of 1 or more only makes sense for a manager kept across loads.

#include <any>
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/timing/disposable.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"
#include "game/items/boost_type.h"

class PlayerController;

struct BoosterInfo {
  BoostType boostType = BoostType::HP;
  engine::SpritePtr icon;
  float buffPercent = 0;  // carried with the record; no booster reads it
};

class BoostManager : public engine::Behaviour {
 public:
  // Share of the level's enemies that must be dead before the offer.
  static constexpr double kKillShare = 0.5;
  // Below this share of totalHp the offer is always HP.
  static constexpr float kLowHealthShare = 0.5f;
  // Tick of the countdown when the offer appears in a frame of no game time.
  static constexpr float kFallbackTick = 1.0f / 60;

  // Editor values.
  std::vector<BoosterInfo> boosterInfos;
  engine::Ref<engine::Image> fill;  // fill amount = time left / showTime
  engine::Ref<engine::Image> icon;  // the offered booster's icon
  engine::Ref<engine::Button> buttonPickBooster;
  float showTime = 5;
  int32_t lvAmountNeedShowBooster = 1;

  // Run-time state.
  BoosterInfo boosterInfo;
  int32_t enemyAmount = 0;
  int32_t enemyKillAmount = 0;
  int32_t levelPlayAmount = 0;
  bool showed = false;

  // Topic handlers: "ENEMY_DIE", "WIN", "MOVE_TO_END_POINT".
  void OnEnemyDead(const std::any& data);
  void OnCompletePlay(const std::any& data);
  void EndGame(const std::any& data);
  // The button's tap: a rewarded video, and the booster when it was watched to the end.
  void OnClickBooster();
  // Shows the button with the booster for the player's state and starts the countdown.
  void ShowSelectBooster();

  // Seconds the offer has left (negative once it ran out).
  float TimeLeft() const { return timeLeft_; }
  bool ButtonVisible() const;

  void Start() override;
  void OnDestroy() override;

 private:
  void Subscribe(bool on);
  void SetButtonVisible(bool visible);
  void SetInteractable(bool on);
  void ChooseBooster(const PlayerController* player);
  void Tick(float dt);
  static PlayerController* Player();

  engine::Disposable countdown_;
  float timeLeft_ = 0;
  bool subscribed_ = false;
};
