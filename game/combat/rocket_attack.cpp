/*
 * Launches a rocket after a wind-up. DoAttack starts the cooldown and a timer, and Launch has the
 * scene's factory build the rocket, then aims it at whatever targetAttack refers to at that
 * moment.
 */
#include "game/combat/rocket_attack.h"

#include "engine/content/resources.h"
#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/timing/timers.h"
#include "game/combat/grenade.h"
#include "game/core/create_controller.h"

ENGINE_REGISTER_COMPONENT(RocketAttack) {
  t.Base<BaseAttack>();
  t.Field("grenade", &RocketAttack::grenade);
  t.Field("shootPoint", &RocketAttack::shootPoint);
}

void RocketAttack::DoAttack(engine::Transform* target, BulletOwner owner) {
  BaseAttack::DoAttack(target, owner);
  StartCooldown();
  // Just the owner is captured. The target is read from targetAttack at launch, so a change of
  // target during the wind-up redirects the rocket.
  engine::Runtime::Current().timers().After(this, delayAttack, [this, owner] { Launch(owner); });
}

void RocketAttack::Launch(BulletOwner owner) {
  engine::Transform& muzzle = shootPoint ? *shootPoint : transform();
  CreateController* factory = CreateController::Instance();
  engine::GameObject* made = factory ? factory->CreateLazerRocket(muzzle.position()) : nullptr;
  auto* rocket = made ? made->GetComponent<Grenade>() : nullptr;
  if (!rocket) {
    engine::Log::Error("RocketAttack on '" + gameObject().name() +
                       "': the scene's CreateController made no rocket with a Grenade");
    return;
  }
  engine::Transform* target = targetAttack.get();
  if (!target) return;
  // The target's position and dmg are both read here, so they are the values at launch and not
  // those at DoAttack.
  rocket->InitSpawn(muzzle.forward(), target->position(), target, &gameObject(), dmg, owner);
}
