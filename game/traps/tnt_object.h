#pragma once
// TNTObject: a barrel that any projectile or beam sets off (Explode). The blast shows
// `explosion`, then every collider within `range` is told: a breakable mesh shatters
// (OnObjectDestroy) and anything damageable takes `dmg`. The player (anything under the
// PlayerController, its host included) takes no harm. The barrel is gone afterwards.

#include <cstdint>

#include "engine/content/template.h"
#include "engine/core/component.h"
#include "game/player/character_interfaces.h"

class TNTObject : public engine::Behaviour, public IExplodable {
 public:
  float range = 5;
  int32_t dmg = 10;
  engine::TemplatePtr explosion;

  void Explode() override;

 private:
  bool exploded_ = false;  // two shots in one step set it off once
};
