#pragma once
// Weapon: the visible weapon piece of a player skin. A skin shows only the pieces whose
// weaponType is the chosen skill; the bare look is the piece of type Default.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/particles/particle_system.h"
#include "game/core/data/main_skill.h"

class Weapon : public engine::Behaviour {
 public:
  MainSkill weaponType = MainSkill::Default;
  engine::Ref<engine::ParticleSystem> effect;

  // The swing's flash; nothing without an effect.
  void AttackEffect();
};
