/*
 * Turns contact with the beams into single hits spaced by a cooldown. Entry and stay both end in
 * Touch, which goes on only while `allowDoDamage` is set; a hit clears the flag and a timer sets
 * it again. Since staying counts too, a player still in the beams is hit again once the cooldown
 * is over.
 */
#include "game/traps/laser_door_object.h"

#include <cmath>
#include <limits>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/timing/timers.h"
#include "game/audio/vibration_manager.h"
#include "game/player/player_controller.h"
#include "game/traps/trap_support.h"

ENGINE_REGISTER_COMPONENT(LaserDoorObject) {
  t.Field("hitFx", &LaserDoorObject::hitFx);
  t.Field("doDmgCooldown", &LaserDoorObject::doDmgCooldown);
  t.Field("laserObject", &LaserDoorObject::laserObject);
  t.Field("allowDoDamage", &LaserDoorObject::allowDoDamage);
  t.Field("offset", &LaserDoorObject::offset);
}

namespace {
// Damage that takes every hit point (fractions round up), within the damage type.
int32_t AllOf(float hp) {
  // Tested before the cast, because converting a float beyond the int32_t range is undefined; 2.3
  // hit points give 3 damage.
  if (hp >= float(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return hp <= 0 ? 0 : int32_t(std::ceil(hp));
}
}  // namespace

void LaserDoorObject::OnTriggerEnter(engine::Collider& other) { Touch(other); }
void LaserDoorObject::OnTriggerStay(engine::Collider& other) { Touch(other); }

void LaserDoorObject::Touch(engine::Collider& other) {
  auto* player = other.gameObject().GetComponent<PlayerController>();
  // The flag is re-armed only by the timer below, so a door that starts with it false stays
  // harmless until something else sets it.
  if (!player || !allowDoDamage) return;
  if (player->currentHost)
    player->KillHost();
  else
    player->TakeDamage(AllOf(player->hp));
  const engine::Vector3 at = player->transform().position() + offset;
  if (hitFx) engine::Instantiate(*hitFx, at, hitFx->rootRotation());
  traps::PlayCatalogueSound(&SoundDatabase::lazerDoor);
  if (VibrationManager* haptics = VibrationManager::instance().get()) haptics->HapticSoft();
  // Reached whether or not the damage got through, so a shielded player sets off the cooldown as
  // well.
  allowDoDamage = false;
  cooldown_.Dispose();
  cooldown_ = engine::Runtime::Current().timers().After(this, doDmgCooldown,
                                                        [this] { allowDoDamage = true; });
}
