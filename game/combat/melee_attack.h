#pragma once
// MeleeAttack: a blow. It lands `delayAttack` seconds after DoAttack (the wind-up) on the
// target it was given, wherever that target is by then (no range check at the blow), with
// the sound catalogue's "Knife" clip. A target that is gone, is no character or has died
// in the meantime takes nothing and hears nothing.
//
// `hitEffect` (optional) is copied where the blow lands: a blood burst tinted in the
// target's blood colour.

#include "engine/content/resources.h"  // content names templates by path
#include "engine/content/template.h"
#include "game/combat/base_attack.h"

class MeleeAttack : public BaseAttack {
 public:
  engine::TemplatePtr hitEffect;

  void DoAttack(engine::Transform* target, BulletOwner owner) override;

 private:
  void Land(const engine::Ref<engine::Transform>& target);
};
