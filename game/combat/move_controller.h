#pragma once
// MoveController: the base of the projectiles, with the speed their templates set. Move
// steps the object a tenth of the way toward position + direction x speed x frame time.
// The projectiles fly by physics instead and never call it.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/math.h"

class MoveController : public engine::Behaviour {
 public:
  int32_t speed = 0;

  virtual void Move(engine::Vector3 direction);
};
