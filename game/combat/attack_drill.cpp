/*
 * Hands its damage and cooldown to the attack on the same object at start, then each frame asks
 * that attack to strike the target once the start time has passed.
 */
#include "game/combat/attack_drill.h"

#include "engine/content/type_registry.h"
#include "engine/core/time.h"
#include "game/combat/base_attack.h"

ENGINE_REGISTER_COMPONENT(AttackDrill) {
  t.Field("target", &AttackDrill::target);
  t.Field("owner", &AttackDrill::owner);
  t.Field("startAfter", &AttackDrill::startAfter);
  t.Field("damage", &AttackDrill::damage);
  t.Field("cooldown", &AttackDrill::cooldown);
}

void AttackDrill::Start() {
  if (auto* attack = GetComponent<BaseAttack>()) attack->SetUp(damage, cooldown);
}

void AttackDrill::Update() {
  if (engine::Time::time() < startAfter || !target) return;
  auto* attack = GetComponent<BaseAttack>();
  // doAtk stays set while an attack cools down, so the next strike waits for it.
  if (attack && !attack->doAtk) attack->DoAttack(target.get(), owner);
}
