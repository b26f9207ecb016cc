/*
 * Flies a pooled shot by repeated pushes and decides what each collider it enters does to it.
 * ResetBullet and then OnSpawn prepare a flight; FixedUpdate pushes, LateUpdate counts the life
 * down, and OnTriggerEnter filters contacts until one ends the flight. The owner kind and firing
 * object stored by OnSpawn drive those filters.
 */
#include "game/combat/bullet.h"

#include "engine/content/resources.h"
#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "game/combat/combat_fx.h"
#include "game/core/simple_pool.h"
#include "game/player/character_interfaces.h"

ENGINE_REGISTER_COMPONENT(Bullet) {
  t.Base<MoveController>();
  t.Field("soundAtk", &Bullet::soundAtk);
  t.Field("timeLife", &Bullet::timeLife);
  t.Field("damage", &Bullet::damage);
  t.Field("explosionEffect", &Bullet::explosionEffect);
  t.Field("hitEffect", &Bullet::hitEffect);
  t.Field("hitSound", &Bullet::hitSound);
  t.Field("endPoint", &Bullet::endPoint);
  t.Field("rb", &Bullet::rb);
  t.Field("bulletOwner", &Bullet::bulletOwner);
  t.Field("owner", &Bullet::owner);
  t.Method("ActiveBullet", &Bullet::ActiveBullet);
}

namespace combat {
Bullet* ProjectileOf(const engine::Collider& other) { return other.GetComponentInParent<Bullet>(); }
}  // namespace combat

void Bullet::ResetBullet() {
  if (rb) {
    // FixedUpdate only adds to the velocity, so speed left over from an earlier flight would carry
    // into the new one without this.
    rb->SetVelocity(engine::Vector3::zero());
    rb->SetAngularVelocity(engine::Vector3::zero());
  }
  timeLife = kTimeLife;
}

void Bullet::OnSpawn(engine::Vector3 dir, engine::Vector3 shootPoint, int32_t _damage,
                     BulletOwner ownerKind, engine::GameObject* shootOwner) {
  combat::PlayEffectSound(soundAtk);
  bulletOwner = ownerKind;
  owner = shootOwner;
  damage = _damage;
  Face(dir);
  transform().SetPosition(shootPoint);
}

void Bullet::Face(engine::Vector3 dir) {
  // LookRotation needs a direction with some length; below about 1e-6 the old rotation stays.
  if (dir.sqrMagnitude() > 1e-12f) transform().SetRotation(engine::Quaternion::LookRotation(dir));
}

void Bullet::FixedUpdate() {
  if (rb)
    rb->AddForce(transform().forward() * float(speed) * engine::Time::fixedDeltaTime(),
                 engine::ForceMode::Impulse);
}

void Bullet::LateUpdate() {
  timeLife -= engine::Time::deltaTime();
  if (timeLife <= 0) SimplePool::Despawn(&gameObject());
}

// Without a firing object the answer is false, and only the owner rules can then spare a collider.
bool Bullet::IsShooter(const engine::Collider& other) const {
  const engine::GameObject* shooter = owner.get();
  return shooter && other.transform().IsChildOf(shooter->transform());
}

void Bullet::OnTriggerEnter(engine::Collider& other) {
  if (combat::ProjectileOf(other)) return;
  if (IsShooter(other)) return;
  // Comes before the owner rules, so an explodable goes off even when the bullet then flies on
  // through it.
  if (auto* explodable = other.GetComponentInParent<IExplodable>()) explodable->Explode();
  if (combat::InvisibleZone(other)) return;
  // Must precede PassesThrough, which answers false for an unknown value and would let the shot go
  // on to deal damage.
  if (!combat::IsKnownOwner(bulletOwner)) {
    SimplePool::Despawn(&gameObject());
    return;
  }
  if (combat::PassesThrough(bulletOwner, other)) return;
  engine::GameObject& hit = combat::CharacterObjectOf(other);
  // The effect reads the blood colour before TakeDamage can act on the character.
  combat::SpawnHitEffect(hitEffect, transform().position(), &hit);
  combat::PlayEffectSound(hitSound);
  if (auto* damageable = other.GetComponentInParent<IDamageable>()) damageable->TakeDamage(damage);
  SimplePool::Despawn(&gameObject());
}

void Bullet::ActiveBullet(bool active) {
  SetEnabled(active);
  if (auto* collider = GetComponent<engine::Collider>()) collider->SetEnabled(active);
  if (rb) rb->isKinematic = !active;
}
