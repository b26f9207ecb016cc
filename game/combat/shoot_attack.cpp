/*
 * Fires a pooled bullet after a wind-up. DoAttack starts the cooldown and a timer that carries the
 * target and owner, and Fire takes a bullet from the pool, resets it and sends it off.
 */
#include "game/combat/shoot_attack.h"

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/content/type_registry.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/timing/timers.h"
#include "game/combat/bullet.h"
#include "game/core/simple_pool.h"

ENGINE_REGISTER_COMPONENT(ShootAttack) {
  t.Base<BaseAttack>();
  t.Field("shootPoint", &ShootAttack::shootPoint);
  t.Field("bullet", &ShootAttack::bullet);
  t.Field("muzzleFlash", &ShootAttack::muzzleFlash);
}

void ShootAttack::DoAttack(engine::Transform* target, BulletOwner owner) {
  StartCooldown();
  // Captured for this shot alone, so a later DoAttack with another target does not change where
  // this one aims.
  engine::Ref<engine::Transform> aimed(target);
  pendingShot_ = engine::Runtime::Current().timers().After(
      this, delayAttack, [this, aimed, owner] { Fire(aimed, owner); });
}

void ShootAttack::Fire(const engine::Ref<engine::Transform>& target, BulletOwner owner) {
  engine::Transform* victim = target.get();
  if (!victim) return;
  engine::Transform& muzzle = shootPoint ? *shootPoint : transform();
  const engine::Vector3 from = muzzle.position();
  Bullet* shot = SimplePool::Spawn<Bullet>(bullet, from, muzzle.rotation());
  if (!shot) {
    engine::Log::Error("ShootAttack on '" + gameObject().name() +
                       "': its bullet template is missing or has no Bullet");
    return;
  }
  // A pooled bullet may carry state from an earlier flight, so it is reset before OnSpawn sets the
  // new one.
  shot->ResetBullet();
  // The direction is not normalised: from (0, 1.5, 0) to a target at (0, 0, 10) it is (0, -0.5,
  // 10).
  shot->OnSpawn(victim->position() + engine::Vector3(0, 1, 0) - from, from, dmg, owner,
                &gameObject());
  if (muzzleFlash) engine::Instantiate(*muzzleFlash, &muzzle);
}
