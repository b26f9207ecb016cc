#pragma once
// RocketAttack: launches one homing rocket (Grenade) `delayAttack` seconds after DoAttack,
// made at the shoot point by the scene's CreateController. The rocket is made even when
// the target is gone by then; it is aimed (InitSpawn) only when the target is still there,
// heading out along the shoot point's forward so that the homing takes over.

#include "engine/content/resources.h"  // content names templates by path
#include "engine/content/template.h"
#include "game/combat/base_attack.h"

class Grenade;

class RocketAttack : public BaseAttack {
 public:
  engine::TemplatePtr grenade;  // as authored; rockets come from CreateController
  engine::Ref<engine::Transform> shootPoint;

  void DoAttack(engine::Transform* target, BulletOwner owner) override;
  void StopTargetAttack() override {}

 private:
  void Launch(BulletOwner owner);
};
