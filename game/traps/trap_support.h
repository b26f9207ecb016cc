#pragma once
// What the level pieces share: who counts as the player, and the catalogue sounds they
// play on the effect channel.

#include <string>

#include "game/core/data/sound_database.h"

namespace engine {
class Collider;
}

namespace traps {

// The tag on the player character's collider; the host inside has its collider off.
inline constexpr const char* kPlayerTag = "Player";

bool IsPlayer(const engine::Collider& other);
// Plays one clip of the sound catalogue (e.g. &SoundDatabase::pickKey) on the effect
// channel; nothing without a game controller, a catalogue or a music manager.
void PlayCatalogueSound(std::string SoundDatabase::*clip);

}  // namespace traps
