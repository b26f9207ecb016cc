#pragma once
// LaserDoorObject: a row of beams across a corridor. The player walking in (or standing
// in it, checked every physics step) loses its host at once (KillHost: the host dies, the
// parasite pops out); a bare parasite takes damage equal to its hit points (armour and the
// short shield after a revive can still save it). Each hit shows `hitFx` at the player
// plus `offset`, plays "lazerDoor" with a soft haptic, and disarms the door for
// `doDmgCooldown` seconds, so one pass costs the host and not also the parasite.

#include "engine/content/template.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/timing/disposable.h"

class LaserDoorObject : public engine::Behaviour {
 public:
  engine::TemplatePtr hitFx;
  float doDmgCooldown = 1;
  engine::Ref<engine::GameObject> laserObject;  // the beams
  bool allowDoDamage = true;
  engine::Vector3 offset{0, 1, 0};

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerStay(engine::Collider& other) override;

 private:
  void Touch(engine::Collider& other);
  engine::Disposable cooldown_;
};
