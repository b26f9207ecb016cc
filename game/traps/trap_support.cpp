/*
 * Helpers shared by the level pieces: a tag test for the player and a null-tolerant way to play a
 * catalogue sound.
 */
#include "game/traps/trap_support.h"

#include "engine/physics/collider.h"
#include "game/combat/combat_fx.h"
#include "game/core/game_controller.h"

namespace traps {

bool IsPlayer(const engine::Collider& other) { return other.CompareTag(kPlayerTag); }

void PlayCatalogueSound(std::string SoundDatabase::*clip) {
  GameController* game = GameController::Instance();
  if (!game || !game->soundDatabase) return;
  // The member pointer selects the clip name from the live catalogue.
  combat::PlayEffectSound((*game->soundDatabase).*clip);
}

}  // namespace traps
