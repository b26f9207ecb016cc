#pragma once
// ShootAttack: fires one pooled Bullet `delayAttack` seconds after DoAttack, from the shoot
// point toward the target's chest (target + (0, 1, 0)). A target gone by then cancels the
// shot. DoAttack leaves `targetAttack` alone, and StopTargetAttack does nothing: a shot
// winding up still goes.
//
// `muzzleFlash` (optional) is a short effect copied onto the shoot point at every shot.

#include "engine/content/resources.h"  // content names templates by path
#include "engine/content/template.h"
#include "engine/timing/disposable.h"
#include "game/combat/base_attack.h"

class ShootAttack : public BaseAttack {
 public:
  engine::Ref<engine::Transform> shootPoint;
  engine::TemplatePtr bullet;  // the bullet template, pooled
  engine::TemplatePtr muzzleFlash;

  void DoAttack(engine::Transform* target, BulletOwner owner) override;
  void StopTargetAttack() override {}

 private:
  void Fire(const engine::Ref<engine::Transform>& target, BulletOwner owner);
  engine::Disposable pendingShot_;
};
