#pragma once
// Which clock a timer or a wait runs on.

#include <cstdint>

namespace engine {

enum class Clock : uint8_t {
  Game,  // scaled by Time::timeScale; stands still at timeScale 0
  Real,  // the unscaled clock; runs on while the game is paused
};

}  // namespace engine
