#pragma once
// Weapon: the visual weapon piece of a player skin. A skin shows only the weapon whose
// `weaponType` matches the chosen skill, and plays its `effect` (a swing trail or a
// flash) with each attack.

#include "engine/core/component.h"
#include "engine/particles/particle_system.h"
#include "game/core/data/main_skill.h"

class Weapon : public engine::Behaviour {
 public:
  MainSkill weaponType = MainSkill::Default;
  engine::Ref<engine::ParticleSystem> effect;

  void AttackEffect();
};
