#pragma once
// Enemy: the side of an ordinary enemy that the parasite deals with. The parasite bites a
// body that carries IHost, takes its weapon, range and damage, hands it its own transform
// (OnChange) and, when it leaves, tells it UnParasitic; on a boss level the bite turns the
// enemy into an ally instead (OnControlled). The victim stops attacking while the bite
// runs (allowAtk), and the bite splash takes its blood colour.
//
// Patrols, vision and the animation driver belong to the concrete enemy; the player only
// reaches them through the three hooks at the bottom.

#include "engine/anim/animator.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "game/combat/base_attack.h"
#include "game/player/base_character.h"
#include "game/player/character_interfaces.h"

class Enemy : public BaseCharacter, public IHost, public IControllable, public IDamageable {
 public:
  // False while a bite runs on this enemy: it must not hit back.
  bool allowAtk = true;
  engine::Color bloodColor = engine::Color::red();
  // The enemy's weapon; the parasite fights with it from inside.
  engine::Ref<BaseAttack> baseAttack;

  // The parasite leaves: unparent, turn to the dead look, die.
  virtual void UnParasitic() = 0;
  // Takes this enemy's vision out of the list of active enemy visions (the map counts the
  // enemies left in it).
  virtual void RemoveVision() = 0;
  // The animator the host walks and fights with (the enemy's animation driver's), or
  // nullptr.
  virtual engine::Animator* HostAnimator() = 0;
};
