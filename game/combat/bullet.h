#pragma once
// Bullet: the pooled shot of a ShootAttack (and the base of the rocket and the beam).
// The attack takes one from the pool, calls ResetBullet, then OnSpawn with the direction,
// the muzzle, the damage, who fired it and the attack's object. From then on, every
// physics step pushes it forward by an impulse of speed x step (so it keeps speeding up),
// and after `timeLife` seconds (10) it goes back to the pool.
//
// A collider entering its trigger, in this order:
//  1. another projectile (anything with a Bullet: bullets, rockets, beams): ignored;
//  2. the shooter's own object (or a part of it): ignored;
//  3. something explodable (IExplodable): set off;
//  4. the owner rules (bullet_owner.h): Player bullets pass the player and its
//     mind-controlled allies, Enemy bullets every enemy, Boss bullets the boss; an unknown
//     owner value consumes the bullet without damage;
//  5. TakeDamage(damage) when it is damageable; the bullet goes back to the pool.
// What passes (1, 2, 4) keeps flying. A hit shows `hitEffect` (a spark, or a blood burst
// in the hit character's colour) where the bullet was, with `hitSound`.
//
// The template needs a non-kinematic Rigidbody without gravity (`rb`) and a trigger
// collider on the root.

#include <cstdint>

#include "engine/audio/audio_clip.h"
#include "engine/content/resources.h"  // content names templates by path
#include "engine/content/template.h"
#include "engine/core/object.h"
#include "engine/physics/rigidbody.h"
#include "game/combat/bullet_owner.h"
#include "game/combat/move_controller.h"

class Bullet : public MoveController {
 public:
  static constexpr float kTimeLife = 10;

  engine::AudioClipPtr soundAtk;  // played when fired
  float timeLife = kTimeLife;     // seconds left before the bullet is removed
  int32_t damage = 0;
  engine::TemplatePtr explosionEffect;  // the rocket's
  engine::TemplatePtr hitEffect;
  engine::AudioClipPtr hitSound;  // played with hitEffect (and the rocket's explosion)
  engine::Vector3 endPoint;       // stored by SetEndPoint; nothing reads it
  engine::Ref<engine::Rigidbody> rb;
  BulletOwner bulletOwner = BulletOwner::Player;
  engine::Ref<engine::GameObject> owner;  // the firing attack's object

  // Body at rest, a full life again.
  virtual void ResetBullet();
  virtual void OnSpawn(engine::Vector3 dir, engine::Vector3 shootPoint, int32_t _damage,
                       BulletOwner ownerKind, engine::GameObject* shootOwner);
  void FixedUpdate() override;
  void LateUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;

  // Switches the bullet and its collider on or off; off makes the body kinematic.
  void ActiveBullet(bool active);
  void SetEndPoint(engine::Vector3 point) { endPoint = point; }

 protected:
  // Is `other` a part of the object that fired this projectile?
  bool IsShooter(const engine::Collider& other) const;
  // Face along `dir` (a zero direction keeps the heading).
  void Face(engine::Vector3 dir);
};

namespace combat {
// The projectile `other` belongs to, if any.
Bullet* ProjectileOf(const engine::Collider& other);
}  // namespace combat
