#pragma once
// GameState: the coarse state of play. IDLE until the skill box closes at the start of
// play, PLAYING while the level is being played, IDLE again when the player dies or the
// HUD shows the end of the level. Scene loads do not reset it; each play start sets it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/type_registry.h"

enum class GameState : int32_t {
  IDLE = 0,
  PLAYING = 1,
};

template <>
struct engine::EnumNames<GameState> {
  static std::vector<std::pair<std::string, int32_t>> Get() {
    return {{"IDLE", 0}, {"PLAYING", 1}};
  }
};
