#pragma once
// STAND-IN: the minimum this branch needs; the owner's version replaces it at merge.
// SpinRandomGold: the needle of the end-of-level reward screen; it sweeps over the
// multiplier zones and reports the multiplier under it on `spinAction`.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

class SpinRandomGold : public engine::Behaviour {
 public:
  float timeMove = 0;
  std::vector<engine::Ref<engine::Transform>> movePoints;
  engine::Ref<engine::Transform> arrow;
  // The multiplier under the needle, on every step of its sweep.
  engine::Event<int32_t> spinAction;

  void StopSpin();
  void ContinueSpin();
};
