/*
 * Keeps an attack's damage, cooldown, target and busy flag. StartCooldown raises the flag and a
 * coroutine clears it after the wait.
 */
#include "game/combat/base_attack.h"

#include "engine/content/type_registry.h"
#include "engine/core/log.h"

ENGINE_REGISTER_COMPONENT(BaseAttack) {
  t.Field("delayAttack", &BaseAttack::delayAttack);
  t.Field("dmg", &BaseAttack::dmg);
  t.Field("atkCooldown", &BaseAttack::atkCooldown);
  t.Field("doAtk", &BaseAttack::doAtk);
  t.Field("targetAttack", &BaseAttack::targetAttack);
  t.Method("StopTargetAttack", &BaseAttack::StopTargetAttack);
}

void BaseAttack::SetUp(int32_t damage, float cooldown) {
  engine::Log::Info("Set up");
  dmg = damage;
  atkCooldown = cooldown;
}

void BaseAttack::SetDamage(int32_t newDmg) { dmg = newDmg; }

// The base only stores the target; it neither deals damage nor raises doAtk.
void BaseAttack::DoAttack(engine::Transform* target, BulletOwner /*owner*/) {
  engine::Log::Info("Do Attack");
  targetAttack = target;
}

void BaseAttack::StopTargetAttack() { targetAttack = nullptr; }

void BaseAttack::StartCooldown() {
  // Raised before the coroutine starts, so an owner testing doAtk later in the same frame already
  // finds the attack busy.
  doAtk = true;
  StartCoroutine(Cooldown());
}

engine::Routine BaseAttack::Cooldown() {
  co_await engine::WaitForSeconds{atkCooldown};
  doAtk = false;
}
