/*
 * Keeps a beam aimed, drawn and hurting on the physics step. StartLazerBeam must supply the target
 * before the first step, because a step without one destroys the object. Each step casts a ray and
 * lets what it strikes decide whether the line and sparks show and whether damage is dealt, while
 * a coroutine spaces the damage through allowTakeDamage. Winning the level just clears allowShoot,
 * and the next step does the tearing down.
 */
#include "game/combat/lazer.h"

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "game/combat/combat_fx.h"
#include "game/core/observer.h"
#include "game/core/observer_name.h"
#include "game/player/base_character.h"
#include "game/player/character_interfaces.h"

ENGINE_REGISTER_COMPONENT(Lazer) {
  t.Base<Bullet>();
  t.Field("targetLayer", &Lazer::targetLayer);
  t.Field("targetLayerEnemy", &Lazer::targetLayerEnemy);
  t.Field("delayDoDamage", &Lazer::delayDoDamage);
  t.Field("particleStart", &Lazer::particleStart);
  t.Field("particleEnd", &Lazer::particleEnd);
  t.Field("lazer", &Lazer::lazer);
  t.Field("lazerLine", &Lazer::lazerLine);
  t.Field("targetShoot", &Lazer::targetShoot);
  t.Field("shootPoint", &Lazer::shootPoint);
  t.Field("isBeam", &Lazer::isBeam);
  t.Field("allowTakeDamage", &Lazer::allowTakeDamage);
  t.Field("allowShoot", &Lazer::allowShoot);
  t.Field("offset", &Lazer::offset);
  t.Method("StopLazerBeam", &Lazer::StopLazerBeam);
}

void Lazer::StartLazerBeam(engine::Transform* target, engine::Transform* _shootPoint,
                           BulletOwner ownerKind) {
  targetShoot = target;
  shootPoint = _shootPoint;
  bulletOwner = ownerKind;
  isBeam = true;
}

// The line and sparks are cleared first, so the beam is not seen while the object waits to be
// removed.
void Lazer::StopLazerBeam() {
  isBeam = false;
  Line(engine::Vector3::zero(), engine::Vector3::zero());
  Sparks(false);
  engine::Destroy(&gameObject());
}

void Lazer::Start() {
  Observer::Instance().AddObserver(ObserverName::WIN, CallBackObserver(this, &Lazer::OnWin));
  subscribed_ = true;
}

void Lazer::OnDestroy() {
  // An object destroyed before Start ran has no observer to remove.
  if (subscribed_)
    Observer::Instance().RemoveObserver(ObserverName::WIN, CallBackObserver(this, &Lazer::OnWin));
}

void Lazer::OnWin(const std::any& /*data*/) { allowShoot = false; }

void Lazer::Line(engine::Vector3 from, engine::Vector3 to) {
  if (engine::LineRenderer* line = lazerLine.get()) line->SetPositions({from, to});
}

void Lazer::Sparks(bool on) {
  // This runs on every step, so it touches just the objects whose active state has to change.
  for (engine::ParticleSystem* spark : {particleStart.get(), particleEnd.get()})
    if (spark && spark->gameObject().activeSelf() != on) spark->gameObject().SetActive(on);
}

void Lazer::FixedUpdate() {
  if (!allowShoot || !targetShoot) {
    // A step can still arrive while destruction is pending, and the beam must not be stopped
    // twice.
    if (!gameObject().IsDestroyPending()) StopLazerBeam();
    return;
  }
  if (!isBeam) {
    if (engine::LineRenderer* line = lazerLine.get()) line->positions.clear();
    Sparks(false);
    return;
  }
  engine::Transform* target = targetShoot.get();
  const engine::Vector3 from = shootPoint ? shootPoint->position() : transform().position();
  const engine::Vector3 aim = target->position() + offset;
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(from, aim - from, hit, kRange, targetLayer)) {
    Line(engine::Vector3::zero(), engine::Vector3::zero());
    Sparks(false);
    return;
  }
  engine::Log::Debug(hit.collider->name());
  Sparks(true);
  const engine::Vector3 end = hit.point + offset;
  engine::Transform& struck = hit.collider->transform();
  // The collider may belong to a part of the target, so the components below are looked up through
  // its parents.
  if (struck.IsChildOf(*target)) {
    Line(from, end);
    if (allowTakeDamage) {
      auto* character = struck.GetComponentInParent<BaseCharacter>();
      // A target without a BaseCharacter can still be hurt. One marked dead is spared the damage,
      // but the Explode call and the damage pause still follow.
      if (!(character && character->isDead))
        if (auto* damageable = struck.GetComponentInParent<IDamageable>())
          damageable->TakeDamage(damage);
      if (auto* explodable = struck.GetComponentInParent<IExplodable>()) explodable->Explode();
      StartCoroutine(DamageTick());
    }
  } else if (hit.collider->gameObject().layer() == engine::LayerMask::NameToLayer(kObstacleLayer)) {
    Line(from, end);
  } else {
    // Something else is in the way, so the beam is hidden instead of drawn through it, and the
    // next step tries again.
    Line(engine::Vector3::zero(), engine::Vector3::zero());
    Sparks(false);
    return;
  }
  if (particleStart) particleStart->transform().SetPosition(from);
  if (particleEnd) particleEnd->transform().SetPosition(end);
}

// With delayDoDamage at 0.5 and physics steps of 0.02 s, damage lands about twice a second instead
// of fifty times, while the line keeps following the target.
engine::Routine Lazer::DamageTick() {
  allowTakeDamage = false;
  combat::PlayEffectSound(soundAtk);
  co_await engine::WaitForSeconds{delayDoDamage};
  allowTakeDamage = true;
}
