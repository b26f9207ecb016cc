#pragma once
// Lazer: the beam of a LazerAttack, made fresh per beam by the scene's CreateController
// (CreateLazerBullet) and started with StartLazerBeam. It lasts until StopLazerBeam
// (which destroys it), its target is gone, or the level is won ("WIN").
//
// Every physics step the beam casts a ray of 100 units from the shoot point toward the
// target + `offset`, against `targetLayer`, and draws its two-point line:
//  - it reaches the target: the line ends there, sparks at both ends, and, while
//    `allowTakeDamage`, a living target takes `damage` (and is set off when explodable);
//    then the damage tick closes the tap for `delayDoDamage` seconds;
//  - a collider on the "Obstacle" layer: the wall stops the beam (line to the wall,
//    sparks on, no damage);
//  - anything else, or nothing: no line and no sparks until the way is clear.
// The owner kind is not consulted: a beam hurts whatever target it was started on.

#include <any>

#include "engine/core/transform.h"
#include "engine/particles/particle_system.h"
#include "engine/render/line_renderer.h"
#include "engine/timing/routine.h"
#include "game/combat/bullet.h"

class Lazer : public Bullet {
 public:
  static constexpr float kRange = 100;
  static constexpr const char* kObstacleLayer = "Obstacle";

  int32_t targetLayer = -1;  // layer mask of the beam ray
  int32_t targetLayerEnemy = 0;
  float delayDoDamage = 0;  // seconds between damage ticks
  engine::Ref<engine::ParticleSystem> particleStart;
  engine::Ref<engine::ParticleSystem> particleEnd;
  engine::Ref<engine::ParticleSystem> lazer;
  engine::Ref<engine::LineRenderer> lazerLine;
  engine::Ref<engine::Transform> targetShoot;
  engine::Ref<engine::Transform> shootPoint;
  bool isBeam = false;
  bool allowTakeDamage = true;
  bool allowShoot = true;
  engine::Vector3 offset{0, 0.5f, 0};

  void StartLazerBeam(engine::Transform* target, engine::Transform* _shootPoint,
                      BulletOwner ownerKind);
  void StopLazerBeam();
  void SetUp(int32_t dmg) { damage = dmg; }

  void Start() override;
  void OnDestroy() override;
  void FixedUpdate() override;
  // A beam has no lifetime limit and no trigger of its own.
  void LateUpdate() override {}
  void OnTriggerEnter(engine::Collider& /*other*/) override {}

 private:
  void OnWin(const std::any& data);
  void Line(engine::Vector3 from, engine::Vector3 to);
  void Sparks(bool on);
  engine::Routine DamageTick();
  bool subscribed_ = false;
};
