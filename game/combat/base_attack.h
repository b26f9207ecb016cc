#pragma once
// BaseAttack: the one attack component every fighting character carries. Its owner says
// when to attack and at whom; the attack keeps the cooldown (`doAtk`), the damage of a
// hit and the target it was last given. The same component serves the enemy that carries
// it and, once the parasite has taken that enemy as host, the player, so every attack is
// told who fired it.
//
// Only what owners call is here; the kinds of attack (blow, bullet, beam, rocket) derive
// from it and add their effect.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

// Who fired a projectile: it never hurts its own side.
enum class BulletOwner : int32_t { Player = 0, Enemy = 1, Boss = 2 };

class BaseAttack : public engine::Behaviour {
 public:
  float delayAttack = 0.3f;  // seconds from the start of an attack to its effect
  int32_t dmg = 0;           // damage per hit
  float atkCooldown = 0;     // seconds doAtk stays set after an attack starts
  bool doAtk = false;        // attacking or cooling down: owners start no new attack
  engine::Ref<engine::Transform> targetAttack;

  virtual void SetUp(int32_t damage, float cooldown) {
    engine::Log::Info("Set up");
    dmg = damage;
    atkCooldown = cooldown;
  }
  virtual void SetDamage(int32_t newDmg) { dmg = newDmg; }
  virtual void DoAttack(engine::Transform* target, BulletOwner /*owner*/) {
    engine::Log::Info("Do Attack");
    targetAttack = target;
  }
  virtual void StopTargetAttack() { targetAttack = nullptr; }
};
