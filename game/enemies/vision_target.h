#pragma once
// VisionTarget: marks what enemies can see and chase. The player carries one; it stays
// invisible until the level starts so that guards ignore the parasite on the title screen.
// Every live target is listed in creation order (one list per runtime).

#include <vector>

#include "engine/core/component.h"

class VisionTarget : public engine::Behaviour {
 public:
  bool visible = true;

  bool CanBeSeen() const { return visible; }
  // Every live target, oldest first.
  static const std::vector<VisionTarget*>& GetAll();

  void Awake() override;
  void OnDestroy() override;
};
