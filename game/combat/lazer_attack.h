#pragma once
// LazerAttack: a continuous beam. DoAttack sets doAtk and, 0.2 s later, starts a beam
// (Lazer, made by the scene's CreateController at the shoot point) on the target; doAtk
// then stays set until StopTargetAttack, so the owner never starts a second beam while one
// runs. The beam's damage is the attack's `dmg` when it starts; SetDamage does nothing
// here, so a host's lethal damage never reaches a beam. The beam ends when the attack
// stops, when the target is gone or dead at the start, and within a frame of the owner's
// death.

#include "engine/timing/disposable.h"
#include "game/combat/base_attack.h"

class BaseCharacter;
class Lazer;

class LazerAttack : public BaseAttack {
 public:
  static constexpr float kStartDelay = 0.2f;

  engine::Ref<Lazer> lazer;  // the current beam
  engine::Ref<engine::Transform> shootPoint;
  engine::Ref<BaseCharacter> atkOwner;

  void SetDamage(int32_t /*newDmg*/) override {}
  void DoAttack(engine::Transform* target, BulletOwner owner) override;
  void StopTargetAttack() override;

  void Start() override;
  void Update() override;

  // The animation event that ends the beam.
  void StopLazerBeam();

 private:
  void Begin(const engine::Ref<engine::Transform>& target, BulletOwner owner);
  void EndBeam();
  engine::Disposable pendingStart_;
};
