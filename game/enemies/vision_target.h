#pragma once
// VisionTarget: marks something enemy vision may notice. `visible` false hides it from
// every enemy (the player before play starts).

#include "engine/core/component.h"

class VisionTarget : public engine::Behaviour {
 public:
  bool visible = true;
};
