/*
 * Counts enemy deaths and won levels from the Observer bus and turns them into a timed offer of a
 * rewarded booster. A kill that passes the checks in OnEnemyDead shows the button, picks
 * boosterInfo from the player's health and starts an interval that drains timeLeft_. Either Tick
 * running out or the rewarded-video callback spends the offer; both set showed, which keeps later
 * kills from opening it again. Start must run first, since it subscribes the handlers and takes
 * the enemy count that kills are measured against.
 */
#include "game/ui/boost_manager.h"

#include <algorithm>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/timing/timers.h"
#include "game/core/data/data_manager.h"
#include "game/core/observer.h"
#include "game/core/observer_name.h"
#include "game/core/spawn_level_manager.h"
#include "game/enemies/enemy.h"
#include "game/items/item_factory.h"
#include "game/player/player_controller.h"
#include "game/services/advertisements.h"
#include "game/services/remote_config_manager.h"

ENGINE_REGISTER_RECORD(BoosterInfo) {
  t.Field("boostType", &BoosterInfo::boostType);
  t.Field("icon", &BoosterInfo::icon);
  t.Field("buffPercent", &BoosterInfo::buffPercent);
}

ENGINE_REGISTER_COMPONENT(BoostManager) {
  t.Field("boosterInfos", &BoostManager::boosterInfos);
  t.Field("fill", &BoostManager::fill);
  t.Field("icon", &BoostManager::icon);
  t.Field("buttonPickBooster", &BoostManager::buttonPickBooster);
  t.Field("showTime", &BoostManager::showTime);
  t.Field("lvAmountNeedShowBooster", &BoostManager::lvAmountNeedShowBooster);
  t.Method("OnClickBooster", &BoostManager::OnClickBooster);
  t.Method("ShowSelectBooster", &BoostManager::ShowSelectBooster);
}

void BoostManager::Start() {
  Subscribe(true);
  enemyAmount = int32_t(Enemy::GetAll().size());
  if (buttonPickBooster) buttonPickBooster->onClick.AddListener([this] { OnClickBooster(); });
}

void BoostManager::OnDestroy() {
  countdown_.Dispose();
  Subscribe(false);
}

// The subscribed_ flag makes a repeated call with the same value do nothing. Adding and removing
// walk one table, so a topic put in it is also taken off in OnDestroy.
void BoostManager::Subscribe(bool on) {
  if (on == subscribed_) return;
  subscribed_ = on;
  Observer& bus = Observer::Instance();
  const std::pair<const char*, void (BoostManager::*)(const std::any&)> topics[] = {
      {ObserverName::ENEMY_DIE, &BoostManager::OnEnemyDead},
      {ObserverName::WIN, &BoostManager::OnCompletePlay},
      {ObserverName::MOVE_TO_END_POINT, &BoostManager::EndGame}};
  for (const auto& [topic, handler] : topics) {
    if (on)
      bus.AddObserver(topic, CallBackObserver(this, handler));
    else
      bus.RemoveObserver(topic, CallBackObserver(this, handler));
  }
}

void BoostManager::OnEnemyDead(const std::any&) {
  if (DataManager::CurrentLevel() < RemoteConfigManager::StartShowSelectSkill()) return;
  if (!RemoteConfigManager::enableBooster()) return;
  // Only kills past both checks above count. With 5 enemies, 2 kills give 0.4 and stop at the
  // share check, 3 give 0.6 and go on.
  ++enemyKillAmount;
  // With no enemy listed at the first frame (bodies that stand still are not listed) the
  // share counts as reached: kills over zero is an unbounded share, not a fault.
  if (enemyAmount > 0 && double(enemyKillAmount) / double(enemyAmount) < kKillShare) return;
  if (levelPlayAmount < lvAmountNeedShowBooster) return;
  lvAmountNeedShowBooster = 0;
  if (!ButtonVisible() && !showed) ShowSelectBooster();
}

void BoostManager::OnCompletePlay(const std::any&) {
  ++levelPlayAmount;
  SetButtonVisible(false);
}

void BoostManager::EndGame(const std::any&) { SetButtonVisible(false); }

void BoostManager::ShowSelectBooster() {
  SetButtonVisible(true);
  SetInteractable(true);
  // Must come before the icon is set, because it is what fills boosterInfo.
  ChooseBooster(Player());
  if (icon) icon->sprite = boosterInfo.icon;

  float dt = engine::Time::deltaTime();
  // The tick length is both the interval's period and the amount Tick subtracts; at zero,
  // timeLeft_ would never fall and the offer would never end.
  if (dt <= 0) dt = kFallbackTick;
  timeLeft_ = showTime;
  if (fill) fill->fillAmount = 1;
  countdown_.Dispose();
  countdown_ = engine::Runtime::Current().timers().Interval(this, dt, [this, dt] { Tick(dt); });
}

void BoostManager::Tick(float dt) {
  if (timeLeft_ < 0) return;
  timeLeft_ -= dt;
  if (fill) fill->fillAmount = showTime > 0 ? std::max(0.0f, timeLeft_ / showTime) : 0.0f;
  if (timeLeft_ < 0) {
    SetButtonVisible(false);
    showed = true;
    countdown_.Dispose();
  }
}

void BoostManager::ChooseBooster(const PlayerController* player) {
  // Exactly half is not low: 50 of 100 hp leads to the random pick, 49 to HP. No player also
  // counts as not low.
  const bool low = player && player->hp < kLowHealthShare * player->totalHp;
  std::vector<const BoosterInfo*> pool;
  const BoosterInfo* heal = nullptr;
  for (const BoosterInfo& info : boosterInfos) {
    if (info.boostType == BoostType::HP)
      heal = &info;  // the last HP record
    else
      pool.push_back(&info);
  }
  // Each case needs its own kind of record. A low player with no HP record is not given speed or
  // armour instead; boosterInfo stays as it was.
  if (low && heal) {
    boosterInfo = *heal;
  } else if (!low && !pool.empty()) {
    boosterInfo = *pool[size_t(engine::Runtime::Current().random().Range(0, int(pool.size())))];
  } else {
    engine::Log::Warning(std::string("BoostManager: no ") + (low ? "HP" : "speed or armour") +
                         " record in boosterInfos; the offer keeps its last booster");
  }
}

void BoostManager::OnClickBooster() {
  // Locked before the video is asked for, so a second tap cannot request another; it is unlocked
  // again when the video is not shown or not rewarded.
  SetInteractable(false);
  const bool shown = Advertisements::Instance()->ShowRewardedVideo(
      [self = engine::Ref<BoostManager>(this)](bool rewarded) {
        // The manager may be destroyed while the video plays, so the callback holds a Ref and
        // tests it before touching anything.
        if (!self) return;
        if (!rewarded) {
          self->SetInteractable(true);
          return;
        }
        self->SetButtonVisible(false);
        self->countdown_.Dispose();
        PlayerController* player = Player();
        ItemFactory* factory = ItemFactory::Instance();
        if (player && factory)
          factory->Create(int(self->boosterInfo.boostType), &player->transform());
        self->showed = true;
      },
      "CLICK_BOOSTER");
  if (!shown) SetInteractable(true);
}

bool BoostManager::ButtonVisible() const {
  return buttonPickBooster && buttonPickBooster->gameObject().activeSelf();
}

void BoostManager::SetButtonVisible(bool visible) {
  if (buttonPickBooster) buttonPickBooster->gameObject().SetActive(visible);
}

void BoostManager::SetInteractable(bool on) {
  if (buttonPickBooster) buttonPickBooster->interactable = on;
}

PlayerController* BoostManager::Player() {
  SpawnLevelManager* level = SpawnLevelManager::Instance();
  return level ? level->player.get() : nullptr;
}
