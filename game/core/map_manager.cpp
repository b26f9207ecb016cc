/*
 * Opens the level's exit when the player comes near and sets the level up for play. Start
 * subscribes to enemy deaths and uses the current level's record to choose music and to switch on
 * an extra object for boss fights. Update measures the distance to the win point until win is set,
 * and OnEnemyDie decides when the arrow appears. Exit sounds come from the GameController's
 * catalogue and are skipped without it.
 */
#include "game/core/map_manager.h"

#include <string>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/timing/timers.h"
#include "game/audio/music_manager.h"
#include "game/combat/combat_fx.h"
#include "game/core/data/data_manager.h"
#include "game/core/game_controller.h"
#include "game/core/observer.h"
#include "game/core/observer_name.h"
#include "game/enemies/enemy_vision.h"

ENGINE_REGISTER_COMPONENT(MapManager) {
  t.Field("keyAmount", &MapManager::keyAmount);
  t.Field("rangeCheck", &MapManager::rangeCheck);
  t.Field("winPoint", &MapManager::winPoint);
  t.Field("endPoint", &MapManager::endPoint);
  t.Field("player", &MapManager::player);
  t.Field("animator", &MapManager::animator);
  t.Field("camObject", &MapManager::camObject);
  t.Field("arrow", &MapManager::arrow);
  t.Field("win", &MapManager::win);
}

void MapManager::Start() {
  Observer::Instance().AddObserver(ObserverName::ENEMY_DIE,
                                   CallBackObserver(this, &MapManager::OnEnemyDie));
  subscribed_ = true;
  if (arrow) arrow->SetActive(false);

  GameController* game = GameController::Instance();
  const LevelDataObject* level =
      game && game->levelDatabase
          ? game->levelDatabase->GetLevelDataObject(DataManager::CurrentLevel())
          : nullptr;
  // With no controller, catalogue or record, the level is treated as an ordinary one.
  const bool fightBoss = level && level->fightBoss;
  if (fightBoss && camObject) camObject->SetActive(true);
  // An ordinary level leaves music that is already playing alone, so the track is not restarted; a
  // boss level asks for its own music regardless.
  if (MusicManager* music = MusicManager::instance().get()) {
    if (fightBoss)
      music->PlayFightBossMusic();
    else if (!music->bgMusicIsPlay())
      music->PlayBGMusic();
  }
}

void MapManager::OnDestroy() {
  if (subscribed_)
    Observer::Instance().RemoveObserver(ObserverName::ENEMY_DIE,
                                        CallBackObserver(this, &MapManager::OnEnemyDie));
}

engine::Transform* MapManager::Player() {
  // Searches by tag only while the handle is empty and keeps what it finds. Update copes with a
  // null result by trying again next frame.
  if (!player)
    if (engine::GameObject* found = engine::GameObject::FindWithTag("Player"))
      player = &found->transform();
  return player.get();
}

void MapManager::PlaySound(bool open) {
  GameController* game = GameController::Instance();
  if (!game || !game->soundDatabase) return;
  combat::PlayEffectSound(open ? game->soundDatabase->Tieng_thang_may_openlv
                               : game->soundDatabase->Tieng_thang_may_closelv);
}

void MapManager::Update() {
  if (win || !winPoint) return;
  engine::Transform* p = Player();
  // The limit itself is outside: with rangeCheck at 5, a distance of 5 keeps the exit shut and 4.9
  // opens it.
  if (!p || engine::Vector3::Distance(p->position(), winPoint->position()) >= rangeCheck) return;
  // Set before Notify, whose subscribers run inside this call: even if one throws, later frames
  // return early and the exit does not open twice.
  win = true;
  if (animator) animator->SetTrigger("open");
  PlaySound(true);
  // The payload is a raw engine::Transform pointer, null when endPoint is unset, so a subscriber
  // must cast to exactly that type and check it.
  Observer::Instance().Notify(ObserverName::MOVE_TO_END_POINT, endPoint.get());
  engine::Runtime::Current().timers().After(this, 1.5f, [this] {
    if (animator) animator->SetTrigger("close");
    PlaySound(false);
  });
}

void MapManager::OnEnemyDie(const std::any&) {
  // The count is taken during the notification, so the last enemy must have left this list before
  // ENEMY_DIE is published for the arrow to appear.
  const size_t left = EnemyVision::GetAll().size();
  engine::Log::Info("Enemies left: " + std::to_string(left));
  if (left == 0 && arrow) arrow->SetActive(true);
}
