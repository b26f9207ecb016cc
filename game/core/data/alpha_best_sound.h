#pragma once
// AlphaBestSound: the voice of one enemy kind (played when it is hurt, taken or turned).

#include <string>

#include "game/core/data/character_type.h"

struct AlphaBestSound {
  CharacterType characterType = CharacterType::A;
  std::string audioClip;  // audio clip resource path ("Sounds/Voices/Thug")
};
