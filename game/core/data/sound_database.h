#pragma once
// SoundDatabase: the game's sound catalogue (content/Data/SoundDatabase.json): one voice
// per enemy kind and one clip per fixed game sound. Clips are audio resource paths
// ("Sounds/Bite"); the audio work resolves them.

#include <string>
#include <vector>

#include "game/core/data/alpha_best_sound.h"

struct SoundDatabase {
  static constexpr const char* kResourcePath = "Data/SoundDatabase";

  std::vector<AlphaBestSound> alphaBestSounds;

  std::string Bite;                     // the bare parasite bites
  std::string Knife;                    // a melee blow lands
  std::string FWin;                     // the host is killed, the player dies, two HUD buttons
  std::string KillHost;                 // the parasite pops out of a killed host
  std::string foot;                     // footstep animation event
  std::string Tieng_thang_may_openlv;   // the win point (lift) opens
  std::string Tieng_thang_may_closelv;  // the win point closes behind the player
  std::string pickKey;
  std::string UnlockDoor;
  std::string lazerDoor;    // a laser door hurts the player
  std::string pickCoin;     // a coin reaches the counter
  std::string CollectCoin;  // a coin reward is collected
  std::string axit;
  std::string ball;
  std::string fireball;
  std::string laser_gun;
  std::string rocket;
  std::string alert;
  std::string destrucion_glass_window;
  std::string destrucion_wall;
  std::string electro;
  std::string enemy_death;
  std::string open_door;
  std::string player_death;

  // The clip of the first voice entry for that kind, or "" when it has none.
  std::string GetCharacterSound(CharacterType type) const;
};
