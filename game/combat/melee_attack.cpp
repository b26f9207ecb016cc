/*
 * Delivers a delayed blow: DoAttack starts the cooldown and a timer, and Land checks the target
 * again before it plays the sound, spawns the effect and deals the damage.
 */
#include "game/combat/melee_attack.h"

#include "engine/content/resources.h"
#include "engine/content/type_registry.h"
#include "engine/core/runtime.h"
#include "engine/timing/timers.h"
#include "game/combat/combat_fx.h"
#include "game/player/base_character.h"
#include "game/player/character_interfaces.h"

ENGINE_REGISTER_COMPONENT(MeleeAttack) {
  t.Base<BaseAttack>();
  t.Field("hitEffect", &MeleeAttack::hitEffect);
}

void MeleeAttack::DoAttack(engine::Transform* target, BulletOwner owner) {
  BaseAttack::DoAttack(target, owner);
  StartCooldown();
  // A Ref, since the target may be destroyed before the blow lands.
  engine::Ref<engine::Transform> aimed(target);
  engine::Runtime::Current().timers().After(this, delayAttack, [this, aimed] { Land(aimed); });
}

void MeleeAttack::Land(const engine::Ref<engine::Transform>& target) {
  engine::Transform* victim = target.get();
  if (!victim) return;
  auto* character = victim->GetComponent<BaseCharacter>();
  if (!character || character->isDead) return;
  combat::PlayEffectSound(combat::KnifeSoundPath());
  // The effect sits one unit above the target's position: a target at height 0 gets it at height
  // 1.
  combat::SpawnHitEffect(hitEffect, victim->position() + engine::Vector3(0, 1, 0),
                         &victim->gameObject());
  if (auto* damageable = victim->GetComponent<IDamageable>()) damageable->TakeDamage(dmg);
}
