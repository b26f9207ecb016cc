#pragma once
// BaseAttack: the attack component every fighting character carries, of one of four kinds
// (MeleeAttack, ShootAttack, RocketAttack, LazerAttack). The owner decides when and at
// whom; the attack keeps the cooldown, the wind-up delay, the damage and the projectile.
// The same component serves its enemy and, once the parasite takes that enemy as host,
// the player, which is why every attack is told who fired it (BulletOwner).
//
//   attack->SetUp(stat.dmg, stat.dps);                 // once, on the owner's first frame
//   if (!attack->doAtk) attack->DoAttack(target, BulletOwner::Enemy);
//
// `doAtk` is the one attack state: set when an attack starts, cleared by the cooldown
// (melee, shoot, rocket: `atkCooldown` seconds later) or by StopTargetAttack (laser).
// Owners start no new attack while it is set. A blow, shot or rocket already winding up
// is not cancelled by stopping; only destroying the component's object cancels it.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/timing/routine.h"
#include "game/combat/bullet_owner.h"

class BaseAttack : public engine::Behaviour {
 public:
  float delayAttack = 0.3f;  // seconds between the start of an attack and its effect
  int32_t dmg = 0;           // damage per hit
  float atkCooldown = 0;     // seconds during which doAtk stays set after an attack starts
  bool doAtk = false;        // an attack is in progress or cooling down
  engine::Ref<engine::Transform> targetAttack;  // last target given to DoAttack

  // Logs "Set up"; stores the damage and the cooldown (the catalogue's dmg and dps).
  virtual void SetUp(int32_t damage, float atkCooldown);
  virtual void SetDamage(int32_t newDmg);
  // Logs "Do Attack" and remembers the target; each kind adds its own effect.
  virtual void DoAttack(engine::Transform* target, BulletOwner owner);
  // Forgets the target.
  virtual void StopTargetAttack();

 protected:
  // Sets doAtk, and clears it atkCooldown seconds later (a timed routine of this
  // component).
  void StartCooldown();

 private:
  engine::Routine Cooldown();
};
