#pragma once
// StayfastObject: keeps its object (its root, for a child) across scene loads, from the
// moment it is created.

#include "engine/core/component.h"

class StayfastObject : public engine::Behaviour {
 public:
  void Awake() override;
};
