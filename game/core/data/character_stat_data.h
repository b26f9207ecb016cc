#pragma once
// CharacterStatData: the balance numbers of one character kind (the parasite, an ordinary
// enemy or a boss), read by the character's LoadCharaterData at the start of a level.

#include <cstdint>

#include "game/core/data/character_type.h"

struct CharacterStatData {
  CharacterType characterType = CharacterType::A;  // key
  int32_t dmg = 0;         // damage of the character's own attack (enemies, bosses)
  float dps = 0;           // handed to the attack's set-up with dmg: seconds between attacks
  float range = 0;         // attack range in tenths of a world unit (range 0.8 reaches 8 units)
  float length = 0;        // vision reach: the cone is length x 5 units long
  float width = 0;         // vision width: the cone is width x 30 degrees wide
  int32_t damage = 0;      // the parasite's bite on boss levels; an enemy's once mind-controlled
  int32_t hp = 0;          // hit points at start
  int32_t goldReward = 0;  // coins paid for the kill
};
