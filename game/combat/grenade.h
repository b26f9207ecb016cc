#pragma once
// Grenade: the homing rocket of a RocketAttack, made fresh per shot by the scene's
// CreateController (CreateLazerRocket) and aimed with InitSpawn.
//
// Every physics step its velocity is set to forward x speed x step, and with a target it
// turns toward the target's chest (target + (0, 1, 1)) by a slerp of speedRotate x step.
// Touching something, in this order: anything explodable is set off (even before the
// projectile test); another projectile is ignored; the owner rules let it pass the
// shooter and its own side (an unknown owner value passes everything); otherwise it
// damages the collider it touched, bursts into `explosionEffect` and is destroyed. It
// explodes in place on "WIN", and after 10 s it is removed (destroyed: no pool made it).

#include <any>

#include "engine/core/transform.h"
#include "game/combat/bullet.h"

class Grenade : public Bullet {
 public:
  engine::Ref<engine::Transform> target;
  float speedRotate = 8;
  float rangExplosion = 3;  // blast radius as authored; the rocket hurts only what it hits

  void InitSpawn(engine::Vector3 dir, engine::Vector3 shotPoint, engine::Transform* _traget,
                 engine::GameObject* _owner, int32_t _damage, BulletOwner b_Owner);

  void Start() override;
  void OnDestroy() override;
  void FixedUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  void OnWin(const std::any& data);
  void Burst();
  bool Ignores(const engine::Collider& other) const;
  bool subscribed_ = false;
};
