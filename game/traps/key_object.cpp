/*
 * Passes keys through one shared count, the map's `keyAmount`: a pick-up raises it and an unlocked
 * door lowers it. Observers are notified only after the count has changed.
 */
#include "game/traps/key_object.h"

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "game/core/map_manager.h"
#include "game/core/observer.h"
#include "game/core/observer_name.h"
#include "game/traps/trap_support.h"

ENGINE_REGISTER_COMPONENT(KeyObject) {}

ENGINE_REGISTER_COMPONENT(LockDoorObject) {
  t.Field("animator", &LockDoorObject::animator);
  t.Field("collider", &LockDoorObject::collider);
  t.Field("islock", &LockDoorObject::islock);
  t.Method("Unlock", &LockDoorObject::Unlock);
}

void KeyObject::OnTriggerEnter(engine::Collider& other) {
  if (!traps::IsPlayer(other)) return;
  MapManager* map = MapManager::Instance();
  // Without a map there is nowhere to count the key, so it stays active and can still be picked up
  // later.
  if (!map) return;
  map->keyAmount += 1;
  Observer::Instance().Notify(ObserverName::PICK_UP_KEY);
  traps::PlayCatalogueSound(&SoundDatabase::pickKey);
  gameObject().SetActive(false);
}

void LockDoorObject::OnTriggerEnter(engine::Collider& other) {
  if (!traps::IsPlayer(other)) return;
  traps::PlayCatalogueSound(&SoundDatabase::UnlockDoor);
  Unlock();
}

void LockDoorObject::Unlock() {
  // The checks all come before the first change, so a refused door costs no key and keeps its
  // collider.
  if (islock || unlocked_) return;
  MapManager* map = MapManager::Instance();
  if (!map || map->keyAmount <= 0) return;
  map->keyAmount -= 1;
  unlocked_ = true;
  if (collider) collider->SetEnabled(false);
  if (animator) animator->SetTrigger("open");
  Observer::Instance().Notify(ObserverName::USE_KEY);
}
