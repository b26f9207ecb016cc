#pragma once
// NeverSleep: keeps the screen on. On its first frame it sets the runtime's screen sleep
// timeout to the never-sleep value.

#include "engine/core/component.h"

class NeverSleep : public engine::Behaviour {
 public:
  // The engine's never-sleep value of the sleep timeout.
  static constexpr int kNeverSleep = -1;

  void Start() override;
};
