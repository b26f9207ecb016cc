/*
 * Runs the player in two states: outside a host it looks for a body to bite, and inside one it
 * fights with the host's weapon. Each Update reads the stick, moves and turns, then goes to Hunt
 * or FightInHost. `target` serves both states, first as the body to bite and later as the enemy to
 * shoot. A bite is a grow tween followed by a shrink tween, and their callbacks complete the
 * takeover while flags hold off a second bite. Observer topics bring in skills, revival and the
 * end of the level.
 */
#include "game/player/player_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/anim/animation_clip.h"
#include "engine/content/template.h"
#include "engine/content/type_registry.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/physics.h"
#include "engine/render/render_components.h"
#include "engine/timing/timers.h"
#include "engine/tween/ease.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/tweens.h"
#include "game/audio/music_manager.h"
#include "game/core/create_controller.h"
#include "game/core/data/data_manager.h"
#include "game/core/game_controller.h"
#include "game/core/observer.h"
#include "game/core/observer_name.h"
#include "game/player/camera_movement.h"
#include "game/player/joystick_manager.h"
#include "game/ui/select_skill_box.h"

ENGINE_REGISTER_COMPONENT(PlayerController) {
  t.Base<BaseCharacter>();
  t.Field("rangeAtkparasitic", &PlayerController::rangeAtkparasitic);
  t.Field("obsTarget", &PlayerController::obsTarget);
  t.Field("targetLayer", &PlayerController::targetLayer);
  t.Field("KillHostEffect", &PlayerController::KillHostEffect);
  t.Field("changeWeaponEffect", &PlayerController::changeWeaponEffect);
  t.Field("speedEffect", &PlayerController::speedEffect);
  t.Field("shieldEffect", &PlayerController::shieldEffect);
  t.Field("healbarPos", &PlayerController::healbarPos);
  t.Field("rb", &PlayerController::rb);
  t.Field("collider", &PlayerController::collider);
  t.Field("speedTrailRenderer", &PlayerController::speedTrailRenderer);
  t.Field("playerSkins", &PlayerController::playerSkins);
  t.Field("moveToCamAngle", &PlayerController::moveToCamAngle);
  t.Field("armor", &PlayerController::armor);
  t.Method("KillHost", &PlayerController::KillHost);
  t.Method("ShowHealbarBuff", &PlayerController::ShowHealbarBuff);
  t.Method("SetBuffSpeed", &PlayerController::SetBuffSpeed);
  t.Method("ChangeHP", &PlayerController::ChangeHP);
  t.Method("ChangeArmor", &PlayerController::ChangeArmor);
}

namespace {
engine::Runtime& Rt() { return engine::Runtime::Current(); }

const CharacterDatabase* Characters() {
  GameController* c = GameController::Instance();
  return c && c->characterDatabase ? c->characterDatabase.get() : nullptr;
}

const SoundDatabase* Sounds() {
  GameController* c = GameController::Instance();
  return c && c->soundDatabase ? c->soundDatabase.get() : nullptr;
}

// Both hit points and armour go through this, so neither drops below 0 or passes kMaxPoints.
float ClampPoints(float v) { return std::clamp(v, 0.0f, PlayerController::kMaxPoints); }

void PlayEffect(const engine::Ref<engine::ParticleSystem>& fx, bool on) {
  if (!fx) return;
  if (on) {
    // Move calls this every frame, and the check keeps a running effect from being started over.
    if (!fx->isPlaying()) fx->Play();
  } else {
    fx->Stop();
  }
}

// Dropping the height keeps turns about the vertical axis, so the body does not tip toward a
// higher or lower point.
engine::Vector3 Flat(engine::Vector3 v) { return {v.x, 0, v.z}; }
}  // namespace

// ---- set-up and topics -------------------------------------------------------------

void PlayerController::Subscribe(bool on) {
  // Repeating the same value does nothing, so each topic is added once and removed once. Adding
  // and removing share the list below, which keeps the two in step when a topic is added.
  if (on == subscribed_) return;
  subscribed_ = on;
  Observer& bus = Observer::Instance();
  auto apply = [&](const char* topic, void (PlayerController::*fn)(const std::any&)) {
    if (on)
      bus.AddObserver(topic, CallBackObserver(this, fn));
    else
      bus.RemoveObserver(topic, CallBackObserver(this, fn));
  };
  apply(ObserverName::REVIVE, &PlayerController::OnRevive);
  apply(ObserverName::MOVE_TO_END_POINT, &PlayerController::MoveToEndPoint);
  apply(ObserverName::USE_SKIN, &PlayerController::LoadSkin);
  apply(ObserverName::WIN, &PlayerController::OnWin);
  apply(ObserverName::SELLECT_SKILL, &PlayerController::OnSellectSkill);
  apply(ObserverName::SELLECT_SKILL_COMPLETE, &PlayerController::OnClickPlay);
}

void PlayerController::Start() {
  skillType = MainSkill::Default;
  Subscribe(true);

  GameController* controller = GameController::Instance();
  // This has to be known before the character data loads, because LoadCharaterData picks the
  // damage by it. Only levels flagged `fightBoss` turn mind control on.
  if (controller && controller->levelDatabase)
    if (const LevelDataObject* level =
            controller->levelDatabase->GetLevelDataObject(DataManager::CurrentLevel()))
      allowMindControll = level->fightBoss;

  if (const CharacterDatabase* characters = Characters())
    LoadCharaterData(characters->GetCharacterObject(characterType));

  // The plain ranges are stored before LoadSkin runs, since ApplySkill inside it may enlarge them
  // and later falls back on these two values.
  firstRangeAtk = rangeAtk;
  firstAtkparasitic = rangeAtkparasitic;
  visionTarget = gameObject().GetComponentInChildren<VisionTarget>(true);
  noiseZone = gameObject().GetComponentInChildren<INoiseEmitter>(true);

  LoadSkin({});
  // LoadSkin sets both animators when it finds the worn skin; this covers the case where no skin
  // matches and the animator set beforehand stays in use.
  firstAnimator = animator;

  if (CreateController* create = CreateController::Instance()) {
    const engine::Vector3 at = healbarPos ? healbarPos->position() : transform().position();
    if (engine::GameObject* bar = create->CreateHealSytem(at)) {
      healthBar = bar;
      healthModel = bar->GetComponentInChildren<IPlayerHealth>(true);
      // The bar takes its starting value from `hp`, so it has to be created after the character
      // data has loaded.
      if (healthModel) healthModel->AssignStartedValue(hp);
      bar->SetActive(false);
    }
  }

  WrapAnimatorController();
  // The vision marker stays hidden until SELLECT_SKILL_COMPLETE arrives and OnClickPlay shows it.
  if (visionTarget) visionTarget->visible = false;
}

void PlayerController::OnDestroy() {
  // The observers registered in Start call into this object, so they are removed before it goes.
  Subscribe(false);
  tweenParasitic.Kill();
  tweenParasitic1.Kill();
}

void PlayerController::LoadCharaterData(const CharacterStatData* statData) {
  if (!statData) return;
  // The damage from the character record applies only with mind control on; other levels use the
  // fixed kOrdinaryLevelDmg. Without a record the fields keep their values.
  dmg = allowMindControll ? statData->damage : kOrdinaryLevelDmg;
  hp = totalHp = float(statData->hp);
}

// Bound to SELLECT_SKILL_COMPLETE, not to the first touch as the name might suggest.
void PlayerController::OnClickPlay(const std::any&) {
  if (visionTarget) visionTarget->visible = true;
}

// ---- every frame ---------------------------------------------------------------------

void PlayerController::Update() {
  // Death and the walk to the end point both shut out the stick. The body is stopped on each such
  // frame, so a push from physics does not make it slide.
  if (isDead || moveToEndPoint) {
    StopBody();
    if (baseAttack) baseAttack->StopTargetAttack();
    return;
  }

  engine::Vector2 axis;
  if (JoystickManager* joysticks = JoystickManager::Instance())
    axis = joysticks->axis();
  else
    axis = JoystickManager::KeyboardAxis();
  const engine::Vector3 direction{axis.x, 0, axis.y};

  if (moveToCamAngle) {
    MoveToCamAngle(direction);
  } else {
    Move(direction);
    Rotate(direction);
  }

  const float length = direction.magnitude();
  if (currentHost) {
    // A stick pushed fully to the right gives 2 inside a host and 1 outside, so the two animators
    // are fed different ranges. The host's second layer counts only while the stick is pushed.
    SetFloat("speedPercent", 2 * length);
    if (animator && animator->layerCount() > 1) animator->SetLayerWeight(1, length > 0 ? 1.0f : 0);
  } else {
    SetFloat("speedPercent", length);
  }

  // The weapon is a separate transform that has to be turned by itself: level with its parent at
  // rest, toward the target during an attack. It comes after the movement above, which may have
  // turned the body.
  if (baseAttack) {
    engine::Transform& weapon = baseAttack->transform();
    if (!baseAttack->doAtk)
      weapon.SetLocalRotation(engine::Quaternion::identity());
    else if (target)
      weapon.LookAt(target->position());
  }

  if (playerState == PlayerState::parasitic) {
    bool attacking = false;
    FightInHost(attacking);
  } else {
    Hunt();
  }
}

void PlayerController::FightInHost(bool& attacking) {
  // A search happens only when there is no target, so the current one is kept even if another
  // enemy comes closer.
  if (!target) target = FindTargetAttack();
  if (target) {
    // Out of range drops the target, and the next frame searches again.
    if (engine::Vector3::Distance(target->position(), transform().position()) > rangeAtkparasitic) {
      target = nullptr;
    } else {
      const BaseCharacter* character = target->gameObject().GetComponent<BaseCharacter>();
      // A target may die between frames. The attack stops and the reference is cleared, so the
      // checks below must test `target` again.
      if (character && character->isDead) {
        if (baseAttack) baseAttack->StopTargetAttack();
        target = nullptr;
        SetBool("isAttack", false);
      }
      // While the weapon is still in its attack, the player only keeps the animation on and turns
      // to the target. Returning here prevents a new attack from starting each frame and skips the
      // reset of "isAttack" at the end.
      if (baseAttack && baseAttack->doAtk) {
        SetBool("isAttack", true);
        if (target) Rotate(Flat(target->position() - transform().position()));
        return;
      }
      if (target) {
        Attack();
        attacking = true;
      }
    }
  } else if (baseAttack) {
    baseAttack->StopTargetAttack();
  }
  SetBool("isAttack", attacking);
}

// Runs after Update, so the bar is placed from where the player has moved to this frame. Copying
// the camera's rotation keeps it flat to the view however the body turns.
void PlayerController::LateUpdate() {
  if (!healthBar) return;
  engine::Transform& bar = healthBar->transform();
  if (engine::Camera* camera = engine::Camera::main())
    bar.SetRotation(camera->transform().rotation());
  if (healbarPos) bar.SetPosition(healbarPos->position());
}

// ---- movement ------------------------------------------------------------------------

void PlayerController::Move(engine::Vector3 dir) {
  if (!allowMove) return;
  // Only pushes longer than 1 are shortened: (1, 1) becomes about (0.71, 0.71), so a diagonal is
  // no faster, while half a push still gives half the speed.
  if (dir.sqrMagnitude() > 1) dir = dir.normalized();
  const engine::Vector3 velocity = dir * speed;
  if (rb)
    rb->SetVelocity({velocity.x, rb->velocity().y, velocity.z});
  else
    transform().SetPosition(transform().position() + velocity * engine::Time::deltaTime());
  PlayEffect(speedEffect, buffSpeed && velocity.sqrMagnitude() > 0);
}

void PlayerController::MoveToCamAngle(engine::Vector3 axis) {
  if (!allowMove) return;
  if (axis.sqrMagnitude() > 0) {
    const float cameraAngle = CameraMovement::Instance() ? CameraMovement::Instance()->Angle() : 0;
    // atan2 with x first measures from +z, and 57.29578 turns radians into degrees. A push to the
    // right is 90; with the camera at 30 the heading is 120 plus kHeadingOffset.
    const float heading = std::atan2(axis.x, axis.z) * 57.29578f + cameraAngle + kHeadingOffset;
    const engine::Quaternion facing = engine::Quaternion::Euler({0, heading, 0});
    transform().SetRotation(facing);
    // Turning the body would carry an attacking weapon along with it, so the weapon is aimed again
    // at once.
    if (baseAttack && baseAttack->doAtk) {
      if (target)
        baseAttack->transform().LookAt(target->position());
      else
        baseAttack->transform().SetRotation(facing);
    }
  }
  // The body has already been turned, so the push only sets the strength along its own forward.
  // With no push this passes zero, which stops the body instead of letting it coast.
  Move(transform().forward() * std::min(axis.magnitude(), 1.0f));
}

void PlayerController::StopBody() {
  if (rb) rb->SetVelocity({0, rb->velocity().y, 0});
}

// Sets the rotation directly in one step, so the bites have their direction before they clear
// `allowRotate`. A point straight above or below gives no direction and leaves the rotation alone.
void PlayerController::FaceAtOnce(engine::Vector3 point) {
  const engine::Vector3 dir = Flat(point - transform().position());
  if (dir.sqrMagnitude() < 1e-8f) return;
  transform().SetRotation(engine::Quaternion::LookRotation(dir));
}

// ---- fighting ------------------------------------------------------------------------

engine::Transform* PlayerController::FindTargetAttack() {
  const engine::Vector3 me = transform().position();
  engine::Collider* best = nullptr;
  float bestDistance = kFindStart;
  for (engine::Collider* c : engine::Physics::OverlapSphere(me, rangeAtkparasitic, targetLayer)) {
    engine::GameObject& go = c->gameObject();
    // Anything that can take damage qualifies, characters or not; the death check below concerns
    // only those that are characters.
    if (!go.GetComponent<IDamageable>()) continue;
    // Not the player, nor the host it wears.
    if (&go == &gameObject() || go.transform().IsChildOf(transform())) continue;
    if (const BaseCharacter* character = go.GetComponent<BaseCharacter>())
      if (character->isDead) continue;
    const float d = engine::Vector3::Distance(me, go.transform().position());
    if (d < bestDistance) {
      bestDistance = d;
      best = c;
    }
  }
  if (!best) return nullptr;
  // Both ends are raised to eye height so that the ray does not run along the floor. Only the
  // nearest candidate is tested: if it is hidden, the result is null and no other one is tried.
  const engine::Vector3 from = me + engine::Vector3{0, kEyeHeight, 0};
  const engine::Vector3 to = best->transform().position() + engine::Vector3{0, kEyeHeight, 0};
  engine::RaycastHit hit;
  // Something damageable in the way does not block the shot; only an obstacle without IDamageable
  // does.
  if (engine::Physics::Raycast(from, to - from, hit, kShotMaxDistance, obsTarget) &&
      !hit.collider->gameObject().GetComponent<IDamageable>()) {
    engine::Log::Info(hit.collider->gameObject().name());
    return nullptr;
  }
  return &best->transform();
}

void PlayerController::Attack() {
  Rt().timers().After(this, kAttackNoiseDelay, [this] { MakeNoise(); });
  if (!target || !baseAttack) return;
  // Shots from inside a host carry kLethalDamage, not `dmg`. The damage is set before DoAttack,
  // which starts the attack.
  baseAttack->SetDamage(kLethalDamage);
  baseAttack->DoAttack(target.get(), BulletOwner::Player);
  SetTrigger("attack");
}

// ---- damage, health bar, revive ------------------------------------------------------

void PlayerController::ShowHealbarBuff() {
  // Dropping the earlier timer makes the time count from the latest call; otherwise an old timer
  // would hide the bar too soon.
  healthBarTimer_.Dispose();
  if (!healthBar) return;
  healthBar->SetActive(true);
  // The callback holds its own reference and tests it, since the bar may be gone by the time it
  // runs.
  engine::Ref<engine::GameObject> bar = healthBar;
  healthBarTimer_ = Rt().timers().After(this, kHealthBarSeconds, [bar] {
    if (bar) bar->SetActive(false);
  });
}

bool PlayerController::healthBarShown() const { return healthBar && healthBar->activeSelf(); }

void PlayerController::TakeDamage(int32_t damage) {
  if (moveToEndPoint || !allowTakeDamage) return;
  ShowHealbarBuff();
  // The bar's model gets the full damage, before armour is taken off below.
  if (healthModel) healthModel->TakeDamage(float(damage));
  float loss = 0;
  // Armour absorbs first. With armour 30, a hit of 50 leaves armour 0 and costs 20 hit points; a
  // hit of 20 leaves armour 10 and costs none.
  if (float(damage) > armor) {
    loss = float(damage - int32_t(armor));
    armor = 0;
  } else {
    armor -= float(damage);
  }
  hp = ClampPoints(hp - loss);
  // Hits that arrive after death do not run Die a second time.
  if (hp <= 0 && !isDead) Die();
}

void PlayerController::Die() {
  // A bite may be under way, and its callbacks would go on to take over a body for a dead player.
  // As they no longer run, the two bite flags are cleared here.
  tweenParasitic.Kill();
  tweenParasitic1.Kill();
  isParasitic = false;
  hasTargetHost = false;
  StopBody();
  // A bite stopped midway can leave the body enlarged, so the scale is put back to 1.
  transform().SetLocalScale(engine::Vector3::one());
  if (GameController* controller = GameController::Instance())
    controller->gameState = GameState::IDLE;
  if (const SoundDatabase* sounds = Sounds()) PlaySound(sounds->FWin);
  if (collider) collider->SetEnabled(false);
  isDead = true;
  engine::Log::Info("Die");
  SetTrigger("Death");
  // Lets the death animation move the object itself; OnRevive switches this off again.
  if (animator) animator->applyRootMotion = true;
  Observer::Instance().Notify(ObserverName::LOSES);
}

void PlayerController::ChangeHP(int32_t changeValue) {
  if (healthModel) healthModel->GainHealth(float(changeValue));
  // The upper limit is kMaxPoints, not `totalHp`, so a gain can lift hit points above the starting
  // value.
  hp = ClampPoints(hp + float(changeValue));
}

void PlayerController::ChangeArmor(int32_t changeValue) {
  if (healthModel) healthModel->AddPermanentShield(float(changeValue));
  armor = ClampPoints(armor + float(changeValue));
}

void PlayerController::SetBuffSpeed(bool on) {
  buffSpeed = on;
  if (speedTrailRenderer) speedTrailRenderer->SetActive(on);
}

void PlayerController::OnRevive(const std::any&) {
  // Without this, a timer from an earlier revival could end the new immunity early.
  immunityTimer_.Dispose();
  PlayEffect(shieldEffect, true);
  allowTakeDamage = false;
  immunityTimer_ = Rt().timers().After(this, kReviveImmunitySeconds, [this] {
    allowTakeDamage = true;
    PlayEffect(shieldEffect, false);
  });
  engine::Log::Info("revive");
  SetTrigger("revive");
  if (animator) animator->applyRootMotion = false;
  // Clearing the flag lets Update read the stick again and lets a later fatal hit run Die once
  // more.
  isDead = false;
  hp = totalHp;
  if (healthModel) healthModel->AssignNewValue(totalHp, totalHp);
  if (collider) collider->SetEnabled(true);
}

// ---- the end of the level ------------------------------------------------------------

void PlayerController::MoveToEndPoint(const std::any& data) {
  // The sender may pass a plain pointer or a Ref. With other data the end point stays empty, and
  // the delayed part below returns without walking or sending WIN.
  engine::Ref<engine::Transform> endPoint;
  if (const auto* p = std::any_cast<engine::Transform*>(&data)) endPoint = *p;
  if (const auto* r = std::any_cast<engine::Ref<engine::Transform>>(&data)) endPoint = *r;
  // From here Update ignores the stick and TakeDamage returns at once, so the rest of the ending
  // cannot be interrupted by a hit.
  moveToEndPoint = true;
  // The player has to leave its host before the walk, as the final steps animate and hide its own
  // skin.
  if (currentHost) KillHost();
  SetFloat("speedPercent", 0);
  Rt().timers().After(
      this, 1,
      [this, endPoint] {
        // Tested after the wait, because the end point may have been destroyed in the meantime.
        if (isDead || !endPoint) return;
        SetFloat("speedPercent", 1);
        Rotate(Flat(endPoint->position() - transform().position()));
        // Takes x and z from the end point but keeps the player's own height, so the walk stays
        // level.
        const engine::Vector3 goal{endPoint->position().x, transform().position().y,
                                   endPoint->position().z};
        engine::DOMove(transform(), goal, 0.5f).OnComplete([this] {
          SetFloat("speedPercent", 0);
          if (currentSkin) currentSkin->SetWeaponType(MainSkill::Default);
          SetRendererVisible(false);
          // The steps add up to about 2.5 seconds: 1 of waiting, 0.5 of walking and 1 more before
          // WIN. This object listens to WIN as well, so OnWin follows from here.
          Rt().timers().After(
              this, 1, [] { Observer::Instance().Notify(ObserverName::WIN, false); },
              engine::Clock::Real);
        });
      },
      engine::Clock::Real);
}

void PlayerController::OnWin(const std::any&) {
  allowMove = false;
  StopBody();
  // Bodies taken during the level are frozen too: their logic, their path following and their
  // animators. Entries whose object is gone are skipped.
  for (const engine::Ref<engine::GameObject>& go : mindControll) {
    if (!go) continue;
    if (Enemy* enemy = go->GetComponent<Enemy>()) enemy->SetEnabled(false);
    if (auto* agent = go->GetComponent<engine::NavMeshAgent>()) agent->isStopped = true;
    for (engine::Animator* a : go->GetComponentsInChildren<engine::Animator>(true))
      a->SetEnabled(false);
  }
}

void PlayerController::OnTriggerEnter(engine::Collider& other) {
  if (other.CompareTag("LimitX"))
    if (CameraMovement* camera = CameraMovement::Instance()) camera->UnFollow();
}

void PlayerController::OnTriggerExit(engine::Collider& other) {
  if (other.CompareTag("LimitX"))
    if (CameraMovement* camera = CameraMovement::Instance()) camera->FollowPLayer();
}

// ---- skins and skills ----------------------------------------------------------------

const SkillDataObject* PlayerController::SkillRecord() const {
  const CharacterDatabase* characters = Characters();
  return characters ? characters->GetSkillDataObject(skillType) : nullptr;
}

void PlayerController::WrapAnimatorController() {
  if (!animator || !animator->runtimeAnimatorController) return;
  engine::RuntimeAnimatorControllerPtr base = animator->runtimeAnimatorController;
  // An override controller is unwrapped first, so repeated calls do not stack one on another.
  if (auto* over = dynamic_cast<const engine::AnimatorOverrideController*>(base.get()))
    base = over->runtimeAnimatorController();
  // The new wrapper belongs to this player alone and starts without replaced clips, so a skill's
  // clips have to be set after it; LoadSkin therefore calls ApplySkill next.
  animatorOverrideController = std::make_shared<engine::AnimatorOverrideController>(base);
  animator->runtimeAnimatorController = animatorOverrideController;
}

void PlayerController::LoadSkin(const std::any&) {
  const SkinType worn = DataManager::currentSkin();
  for (const engine::Ref<PlayerSkin>& skin : playerSkins) {
    if (!skin) continue;
    // Every other skin is switched off, so only the worn one stays active. If none matches, the
    // current skin and animator references stay as they were.
    if (skin->skinType != worn) {
      skin->gameObject().SetActive(false);
      continue;
    }
    currentSkin = skin;
    skin->gameObject().SetActive(true);
    animator = firstAnimator = skin->animator;
    renderer = skin->renderer;
    WrapAnimatorController();
    ApplySkill(SkillRecord());
  }
}

void PlayerController::OnSellectSkill(const std::any& data) {
  if (changeWeaponEffect) changeWeaponEffect->Play();
  // `any_cast` matches the exact type, so the sender must pass a `SelectSkillSlot*`; a pointer to
  // another type leaves the skill unchanged.
  const auto* card = std::any_cast<SelectSkillSlot*>(&data);
  if (!card || !*card) return;
  skillType = (*card)->SkillType();
  const SkillDataObject* record = SkillRecord();
  engine::Log::Info(record ? record->skillName : "Default");
  ApplySkill(record);
}

void PlayerController::LoadNewAnim(const SkillDataObject* record) {
  if (!record || !animatorOverrideController) return;
  auto replace = [&](const char* original, const std::string& path) {
    // An empty path means the skill has no clip of its own for this slot. A failed load is logged
    // and likewise leaves the present clip in place.
    if (path.empty()) return;
    engine::AnimationClipPtr clip;
    std::string error;
    if (engine::AssetTraits<engine::AnimationClipPtr>::Load(path, clip, error))
      animatorOverrideController->Set(original, clip);
    else
      engine::Log::Warning("skill '" + record->skillName + "': " + error);
  };
  // These strings are the names of the clips in the base controller and must match them exactly
  // for the replacement to show.
  replace("Armature_idle2", record->idle);
  replace("Armature_danhgan", record->atk);
}

void PlayerController::ApplySkill(const SkillDataObject* record) {
  LoadNewAnim(record);
  if (record) {
    if (currentSkin) currentSkin->SetWeaponType(record->skillType);
    dmg = record->damage;
    rangeAtkparasitic *= 1.5f;
    rangeAtk *= 1.5f;
  } else {
    // Without a record, the default weapon and the ranges stored in Start come back.
    if (currentSkin) currentSkin->SetWeaponType(MainSkill::Default);
    rangeAtkparasitic = firstAtkparasitic;
    rangeAtk = firstRangeAtk;
  }
}

// ---- possession ----------------------------------------------------------------------

bool PlayerController::InMindControll(const engine::GameObject* go) const {
  // Compares object identity, so two enemies of the same kind are still told apart.
  return std::any_of(mindControll.begin(), mindControll.end(),
                     [go](const engine::Ref<engine::GameObject>& m) { return m.get() == go; });
}

engine::Transform* PlayerController::FindHost() {
  const engine::Vector3 me = transform().position();
  engine::Transform* best = nullptr;
  float bestDistance = kFindStart;
  // Unlike FindTargetAttack, this uses `rangeAtk`, takes in all layers and makes no sight test, so
  // a body behind a wall can be chosen.
  for (engine::Collider* c : engine::Physics::OverlapSphere(me, rangeAtk)) {
    engine::GameObject& go = c->gameObject();
    // Bodies already listed in `mindControll` are passed over, which keeps an ally from being
    // bitten again.
    if (!go.GetComponent<IHost>() || InMindControll(&go)) continue;
    if (const BaseCharacter* character = go.GetComponent<BaseCharacter>())
      if (character->isDead) continue;
    const float d = engine::Vector3::Distance(me, go.transform().position());
    if (d < bestDistance) {
      bestDistance = d;
      best = &go.transform();
    }
  }
  return best;
}

void PlayerController::Hunt() {
  // The target stays set for the whole bite, so no new search runs meanwhile. The bite methods are
  // still called every frame and return early on their own flags.
  if (!target) {
    if (engine::Transform* body = FindHost()) {
      if (!InMindControll(&body->gameObject())) {
        target = body;
        // A boss carries IHost without Enemy; it may be bitten again and again.
        if (body->gameObject().GetComponent<Enemy>()) mindControll.emplace_back(body->gameObject());
      }
    }
  }
  if (!target) return;
  // Mind control turns the victim into an ally and leaves the player in its own body; the other
  // bite makes the player enter the victim.
  if (allowMindControll)
    MindControlBite();
  else
    HostBite();
}

void PlayerController::StartBiteStages(bool withSkill, std::function<void()> afterGrow,
                                       std::function<void()> afterShrink, bool keep) {
  engine::Transform& me = transform();
  const engine::Vector3 scale = me.localScale();
  // With a skill the scale tweens to its present value, so the tween serves purely as a delay.
  // Without one, a body at scale 1 grows to 2 here and is halved back to 1 in the second stage.
  engine::TweenHandle grow = engine::DOScale(me, withSkill ? scale : scale * 2, kBiteGrowSeconds)
                                 .SetEase(engine::Ease::InOutBack);
  grow.OnComplete([this, withSkill, afterGrow, afterShrink, keep] {
    afterGrow();
    engine::Transform& t = transform();
    // Read when the growth ends, so the halving starts from the scale actually reached.
    const engine::Vector3 now = t.localScale();
    engine::TweenHandle shrink =
        engine::DOScale(t, withSkill ? now : now * 0.5f, kBiteShrinkSeconds)
            .OnComplete(afterShrink);
    if (keep) tweenParasitic1 = shrink;
  });
  // Only kept tweens can be killed by Die and OnDestroy; with `keep` false the stages run on
  // without being stored.
  if (keep) tweenParasitic = grow;
}

void PlayerController::HostBite() {
  // Stays set from the first frame of the bite until KillHost or Die, so one host is taken at a
  // time.
  if (hasTargetHost) return;
  const bool withSkill = skillType != MainSkill::Default;
  SetTrigger(withSkill ? "attack" : "can");
  allowMove = false;
  hasTargetHost = true;
  FaceAtOnce(target->position());
  allowRotate = false;
  StopBody();
  // Null when the victim has no Enemy component, which is why later uses test it first.
  currentHost = target->gameObject().GetComponent<Enemy>();
  // Holds the victim's attacks back during the bite; they are allowed again once it has become the
  // host.
  if (currentHost) currentHost->allowAtk = false;

  // The callbacks run later, when `target` may have changed, so they hold the victim separately.
  engine::Ref<engine::Transform> victim = target;
  StartBiteStages(
      withSkill,
      [this, victim, withSkill] {
        PlaySound(BiteSound());
        if (!victim) return;
        const engine::Vector3 at = victim->position() + engine::Vector3{0, kBiteEffectHeight, 0};
        if (CreateController* create = CreateController::Instance()) {
          create->CreateBiteEffect(at,
                                   currentHost ? currentHost->bloodColor : engine::Color::red());
          if (!withSkill) create->CreateCanEffect(at);
        }
      },
      [this, victim] {
        if (!victim) return;
        if (currentSkin) currentSkin->SetWeaponType(MainSkill::Default);
        if (currentHost) {
          // The player now fights with the host's weapon, range and damage, and FightInHost works
          // with these values.
          baseAttack = currentHost->baseAttack;
          currentHost->allowAtk = true;
          rangeAtkparasitic = currentHost->rangeAtk;
          dmg = currentHost->dmg;
          currentHost->RemoveVision();
        }
        if (IHost* host = victim->gameObject().GetComponent<IHost>()) host->OnChange(&transform());
        // This must come before the animator changes hands: it brings the player's own animator to
        // rest, while later calls reach the host's.
        SetFloat("speedPercent", 0);
        if (currentHost) animator = currentHost->HostAnimator();
        MakeNoise();
        // The host is about to sit exactly where the player is, so its collider is switched off to
        // keep the two from pushing each other apart.
        if (auto* c = victim->gameObject().GetComponent<engine::Collider>()) c->SetEnabled(false);
        // Parented without keeping its world placement, then reset, so the host lies on the
        // player's origin and moves and turns with it.
        victim->SetParent(&transform(), false);
        victim->SetLocalPosition(engine::Vector3::zero());
        victim->SetLocalRotation(engine::Quaternion::identity());
        victim->SetLocalScale(engine::Vector3::one());
        allowMove = true;
        SetRendererVisible(false);
        // Still points at the body just entered; left set, FightInHost would treat the player's
        // own host as the enemy.
        target = nullptr;
        allowRotate = true;
        playerState = PlayerState::parasitic;
        if (DataManager::CurrentLevel() > 1) Observer::Instance().Notify(ObserverName::NEW_HOST);
      },
      true);
}

void PlayerController::MindControlBite() {
  // Hunt calls this every frame while the target is set, and the flag lets only the first call
  // start a bite.
  if (isParasitic) return;
  const bool withSkill = skillType != MainSkill::Default;
  engine::Ref<engine::Transform> victim = target;
  Enemy* enemy = victim->gameObject().GetComponent<Enemy>();
  SetTrigger(withSkill ? "attack" : "can");
  // Movement stays free while biting a boss; only an ordinary enemy holds the player in place.
  if (enemy) allowMove = false;
  isParasitic = true;
  FaceAtOnce(victim->position());
  allowRotate = false;
  StopBody();
  // Fixed when the bite begins, so the effect appears at this spot even if the victim moves during
  // the growth.
  const engine::Vector3 at = victim->position() + engine::Vector3{0, kBiteEffectHeight, 0};

  if (!enemy) {  // the boss: wounded, never taken
    StartBiteStages(
        withSkill,
        [this, victim, at] {
          MakeNoise();
          PlaySound(BiteSound());
          if (CreateController* create = CreateController::Instance())
            create->CreateBiteEffect(at, engine::Color::black());
          if (victim)
            if (IDamageable* d = victim->gameObject().GetComponent<IDamageable>())
              d->TakeDamage(dmg);
        },
        [this] {
          allowRotate = true;
          // The target and the flag stay set through the rest period, so Hunt cannot bite the boss
          // again until kBossBiteRest has passed in real time.
          Rt().timers().After(
              this, kBossBiteRest,
              [this] {
                target = nullptr;
                isParasitic = false;
              },
              engine::Clock::Real);
        },
        false);
    return;
  }

  engine::Ref<Enemy> ally = enemy;
  StartBiteStages(
      withSkill,
      [this, ally, at] {
        PlaySound(BiteSound());
        if (CreateController* create = CreateController::Instance())
          create->CreateBiteEffect(at, ally ? ally->bloodColor : engine::Color::red());
      },
      [this, ally] {
        // The enemy may be gone by now. The player is released below in either case, so it can
        // move and hunt again.
        if (ally) {
          ally->RemoveVision();
          MakeNoise();
          // Hands the enemy over to the player's side. `playerState` does not change here, so
          // Update goes on hunting for further bodies.
          ally->OnControlled(&gameObject());
        }
        target = nullptr;
        isParasitic = false;
        allowMove = true;
        allowRotate = true;
      },
      true);
}

void PlayerController::KillHost() {
  if (const SoundDatabase* sounds = Sounds()) PlaySound(sounds->FWin);
  // Inside a host `baseAttack` is the host's weapon, so its attack is stopped before the host is
  // let go.
  if (baseAttack) baseAttack->StopTargetAttack();
  if (currentHost) {
    if (KillHostEffect) {
      const engine::GameObject& fx = KillHostEffect->gameObject();
      // A copy is played, so the original effect remains available for the next host.
      if (engine::GameObject* copy =
              engine::Instantiate(fx, transform().position(), fx.transform().rotation()))
        if (auto* ps = copy->GetComponent<engine::ParticleSystem>()) ps->Play();
    }
    // The host has to be released through the reference before the reference is cleared.
    currentHost->UnParasitic();
    currentHost = nullptr;
  }
  SetRendererVisible(true);
  // The enemy being shot at is dropped, because in the normal state `target` means a body to bite.
  target = nullptr;
  playerState = PlayerState::normal;
  // Opens HostBite again, which otherwise returns at once.
  hasTargetHost = false;
  Observer::Instance().Notify(ObserverName::KILL_HOST);
  // Animation calls go back to the player's own skin; until now they went to the host's animator.
  animator = firstAnimator;
  if (currentSkin) currentSkin->SetWeaponType(skillType);
  // Starting from zero makes the player spring out of the body, growing to full size over one
  // second with a slight overshoot.
  transform().SetLocalScale(engine::Vector3::zero());
  if (const SoundDatabase* sounds = Sounds()) PlaySound(sounds->KillHost);
  engine::DOScale(transform(), 1.0f, 1).SetEase(engine::Ease::OutBack);
}

// ---- small helpers -------------------------------------------------------------------

void PlayerController::MakeNoise() {
  if (noiseZone) noiseZone->MakeNoise(transform().position());
}

void PlayerController::PlaySound(const std::string& clipPath) {
  if (MusicManager* music = MusicManager::Instance())
    music->PlayOneShot(clipPath, MusicManager::SourceAudio::Effect);
}

std::string PlayerController::BiteSound() const {
  // The default bite has one shared sound, while each other skill brings its own from its record.
  if (skillType == MainSkill::Default) {
    const SoundDatabase* sounds = Sounds();
    return sounds ? sounds->Bite : std::string();
  }
  const SkillDataObject* record = SkillRecord();
  return record ? record->atkSound : std::string();
}

void PlayerController::SetRendererVisible(bool visible) {
  if (renderer) PlayerSkin::SetRenderersVisible(*renderer, visible);
}

void PlayerController::SetTrigger(const char* name) {
  // All three animator helpers do nothing without an animator, so callers need no check. They act
  // on whichever animator is current, the skin's or the host's.
  if (animator) animator->SetTrigger(name);
}

void PlayerController::SetFloat(const char* name, float value) {
  if (animator) animator->SetFloat(name, value);
}

void PlayerController::SetBool(const char* name, bool value) {
  if (animator) animator->SetBool(name, value);
}
