#pragma once
// INoiseEmitter: the player's noise zone. Enemies within earshot of a noise turn to look;
// the player makes one with every attack and bite.

#include "engine/core/math.h"

class INoiseEmitter {
 public:
  virtual ~INoiseEmitter() = default;
  virtual void MakeNoise(engine::Vector3 at) = 0;
};
