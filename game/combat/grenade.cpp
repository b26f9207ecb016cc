/*
 * Steers a rocket toward its target and ends it in a burst. InitSpawn gives it heading, target,
 * owner and damage, and FixedUpdate then sets its speed and turns it. Between Start and OnDestroy
 * it also listens for the WIN event, which leads to the same Burst as a hit.
 */
#include "game/combat/grenade.h"

#include <string>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "game/combat/combat_fx.h"
#include "game/core/observer.h"
#include "game/core/observer_name.h"
#include "game/player/character_interfaces.h"

ENGINE_REGISTER_COMPONENT(Grenade) {
  t.Base<Bullet>();
  t.Field("target", &Grenade::target);
  t.Field("speedRotate", &Grenade::speedRotate);
  t.Field("rangExplosion", &Grenade::rangExplosion);
}

namespace {
const char* OwnerName(BulletOwner owner) {
  switch (owner) {
    case BulletOwner::Player:
      return "Player";
    case BulletOwner::Enemy:
      return "Enemy";
    case BulletOwner::Boss:
      return "Boss";
  }
  return "unknown";
}
}  // namespace

void Grenade::InitSpawn(engine::Vector3 dir, engine::Vector3 /*shotPoint*/,
                        engine::Transform* _traget, engine::GameObject* _owner, int32_t _damage,
                        BulletOwner b_Owner) {
  combat::PlayEffectSound(soundAtk);
  damage = _damage;
  // A rocket aimed a second time turns round first.
  Face(target ? -dir : dir);
  // Assigned after Face, which needs the old target to tell a first aiming from a later one.
  target = _traget;
  owner = _owner;
  bulletOwner = b_Owner;
  engine::Log::Info(std::string("Rocket owner: ") + OwnerName(b_Owner));
}

void Grenade::Start() {
  Observer::Instance().AddObserver(ObserverName::WIN, CallBackObserver(this, &Grenade::OnWin));
  // If the object is destroyed before Start has run, the flag keeps OnDestroy from removing an
  // observer that was never added.
  subscribed_ = true;
}

void Grenade::OnDestroy() {
  if (subscribed_)
    Observer::Instance().RemoveObserver(ObserverName::WIN, CallBackObserver(this, &Grenade::OnWin));
}

void Grenade::FixedUpdate() {
  const float step = engine::Time::fixedDeltaTime();
  engine::Transform& tr = transform();
  // Set rather than added as in Bullet, so the speed stays constant: a speed of 500 with a step of
  // 0.02 s gives a velocity of 10.
  if (rb) rb->SetVelocity(tr.forward() * float(speed) * step);
  if (engine::Transform* aim = target.get()) {
    const engine::Vector3 to = aim->position() + engine::Vector3(0, 1, 1) - tr.position();
    // The slerp covers a share of the remaining turn, 8 x 0.02 = 0.16 for such a step, so turning
    // slows as the rocket lines up.
    if (to.sqrMagnitude() > 1e-12f)
      tr.SetRotation(engine::Quaternion::Slerp(tr.rotation(), engine::Quaternion::LookRotation(to),
                                               speedRotate * step));
  }
}

bool Grenade::Ignores(const engine::Collider& other) const {
  switch (bulletOwner) {
    case BulletOwner::Player:
    case BulletOwner::Boss:
    case BulletOwner::Enemy:
      return IsShooter(other) || combat::PassesThrough(bulletOwner, other);
  }
  return true;
}

void Grenade::OnTriggerEnter(engine::Collider& other) {
  // Does not end the contact: an explodable that passes the tests below also takes the damage and
  // bursts the rocket.
  if (auto* explodable = other.GetComponentInParent<IExplodable>()) explodable->Explode();
  if (combat::ProjectileOf(other)) return;
  if (combat::InvisibleZone(other)) return;
  if (Ignores(other)) return;
  engine::Log::Info(other.name());
  if (auto* damageable = other.GetComponentInParent<IDamageable>()) damageable->TakeDamage(damage);
  Burst();
}

void Grenade::Burst() {
  // A second contact, or WIN after a contact, can arrive while destruction is pending; the test
  // keeps it to one explosion.
  if (gameObject().IsDestroyPending()) return;
  combat::SpawnHitEffect(explosionEffect, transform().position());
  combat::PlayEffectSound(hitSound);
  engine::Destroy(&gameObject());
}

void Grenade::OnWin(const std::any& /*data*/) { Burst(); }
