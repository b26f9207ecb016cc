/*
 * Starts a beam after a short delay and ends it again. DoAttack sets a timer, and Begin checks the
 * target once more, has the scene's factory build the beam and hands it the target, muzzle and
 * damage. From then on the beam runs itself and the reference to it serves to stop it, which the
 * animation event and the owner's death both do through StopTargetAttack.
 */
#include "game/combat/lazer_attack.h"

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/timing/timers.h"
#include "game/combat/lazer.h"
#include "game/core/create_controller.h"
#include "game/player/base_character.h"

ENGINE_REGISTER_COMPONENT(LazerAttack) {
  t.Base<BaseAttack>();
  t.Field("lazer", &LazerAttack::lazer);
  t.Field("shootPoint", &LazerAttack::shootPoint);
  t.Field("atkOwner", &LazerAttack::atkOwner);
  t.Method("StopLazerBeam", &LazerAttack::StopLazerBeam);
}

void LazerAttack::Start() { atkOwner = GetComponent<BaseCharacter>(); }

void LazerAttack::DoAttack(engine::Transform* target, BulletOwner owner) {
  doAtk = true;
  // Held as a Ref, so a target destroyed during the delay reads as null in Begin.
  engine::Ref<engine::Transform> aimed(target);
  pendingStart_ = engine::Runtime::Current().timers().After(
      this, kStartDelay, [this, aimed, owner] { Begin(aimed, owner); });
}

void LazerAttack::Begin(const engine::Ref<engine::Transform>& target, BulletOwner owner) {
  engine::Transform* victim = target.get();
  if (!victim) {
    StopAllCoroutines();
    EndBeam();
    doAtk = false;
    return;
  }
  // A target with no BaseCharacter passes this check and is still attacked.
  if (auto* character = victim->GetComponent<BaseCharacter>(); character && character->isDead) {
    StopTargetAttack();
    return;
  }
  engine::Transform& muzzle = shootPoint ? *shootPoint : transform();
  CreateController* factory = CreateController::Instance();
  engine::GameObject* made = factory ? factory->CreateLazerBullet(muzzle.position()) : nullptr;
  lazer = made ? made->GetComponent<Lazer>() : nullptr;
  BaseAttack::DoAttack(victim, owner);
  if (!lazer) {
    engine::Log::Error("LazerAttack on '" + gameObject().name() +
                       "': the scene's CreateController made no beam with a Lazer");
    return;
  }
  // Copied once, so a later change of dmg does not alter a running beam.
  lazer->damage = dmg;
  lazer->StartLazerBeam(victim, &muzzle, owner);
}

void LazerAttack::EndBeam() {
  // The beam may already have ended itself, for example after a win.
  if (Lazer* beam = lazer.get(); beam && !beam->gameObject().IsDestroyPending())
    beam->StopLazerBeam();
  lazer = nullptr;
}

void LazerAttack::StopTargetAttack() {
  doAtk = false;
  BaseAttack::StopTargetAttack();
  EndBeam();
}

void LazerAttack::StopLazerBeam() { StopTargetAttack(); }

void LazerAttack::Update() {
  // Stopping empties lazer, so this acts once per beam and not on every frame after the death.
  if (atkOwner && atkOwner->isDead && lazer) StopTargetAttack();
}
