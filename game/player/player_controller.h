#pragma once
// PlayerController: the parasite the player steers, one per load of the Main scene. On its
// own (normal) it hunts for a body: it walks with the joystick and bites the nearest
// enemy in reach. Inside a host (parasitic) it walks the host around and fights with the
// host's weapon; the HUD's kill-host button (K on a keyboard presses it) leaves the host, which
// dies, and the parasite pops out. On a boss level the bite takes no body: it turns
// enemies into allies and wounds the boss.
//
// The player keeps one pool of hit points across all hosts. Armor absorbs hits first; a
// hit from the player always kills (its weapon carries the largest int). After a revive
// the player cannot be hurt for 3 seconds; once the level is won it walks to the end point
// and cannot be hurt at all.
//
// Topics: listens to "REVIVE", "MOVE_TO_END_POINT" (the end point's transform), "USE_SKIN",
// "WIN", "SELLECT_SKILL" (the chosen SelectSkillSlot) and "SELLECT_SKILL_COMPLETE"; publishes
// "LOSES" on death, "WIN" with false at the end of the end-point walk, "NEW_HOST" (above
// level 1) and "KILL_HOST".

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/animator_override_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/timing/disposable.h"
#include "engine/tween/tween_handle.h"
#include "game/combat/base_attack.h"
#include "game/combat/player_health.h"
#include "game/core/data/main_skill.h"
#include "game/core/data/skill_data_object.h"
#include "game/enemies/enemy.h"
#include "game/enemies/vision_target.h"
#include "game/player/base_character.h"
#include "game/player/character_interfaces.h"
#include "game/player/noise_emitter.h"
#include "game/player/player_skin.h"

enum class PlayerState : int32_t { normal = 0, parasitic = 1 };

class PlayerController : public BaseCharacter, public IDamageable {
 public:
  // Damage of the player's own bite on an ordinary level (the bite takes the body anyway).
  static constexpr int32_t kOrdinaryLevelDmg = 10000;
  // Every weapon fired by the player carries this: a hit from the player kills.
  static constexpr int32_t kLethalDamage = 2147483647;
  // Hit points and armor never go past this.
  static constexpr float kMaxPoints = 2147483648.0f;
  static constexpr float kHealthBarSeconds = 2;
  static constexpr float kReviveImmunitySeconds = 3;
  static constexpr float kAttackNoiseDelay = 0.3f;
  static constexpr float kBiteGrowSeconds = 0.5f;
  static constexpr float kBiteShrinkSeconds = 0.25f;
  static constexpr float kBiteEffectHeight = 2;
  static constexpr float kBossBiteRest = 1;
  static constexpr float kHeadingOffset = 15;  // degrees added to the camera-relative heading
  static constexpr float kFindStart = 1000;    // nearest-search starting distance
  static constexpr float kShotMaxDistance = 100;
  static constexpr float kEyeHeight = 0.5f;

  // Editor values.
  float rangeAtkparasitic = 2;  // radius in which a host looks for something to attack
  int32_t obsTarget = 0;        // layers whose colliders can block a shot
  int32_t targetLayer = 0;      // layers of attackable bodies
  engine::Ref<engine::ParticleSystem> KillHostEffect;
  engine::Ref<engine::ParticleSystem> changeWeaponEffect;
  engine::Ref<engine::ParticleSystem> speedEffect;
  engine::Ref<engine::ParticleSystem> shieldEffect;
  engine::Ref<engine::Transform> healbarPos;
  engine::Ref<engine::Rigidbody> rb;
  engine::Ref<engine::Collider> collider;
  engine::Ref<engine::GameObject> speedTrailRenderer;
  std::vector<engine::Ref<PlayerSkin>> playerSkins;
  // Walk where the camera-relative stick points, always facing it (else: plain world
  // velocity, turning smoothly toward it).
  bool moveToCamAngle = false;

  // Run-time state.
  PlayerState playerState = PlayerState::normal;
  engine::Ref<engine::Transform> target;
  bool hasTargetHost = false;
  bool isParasitic = false;
  bool allowMindControll = false;
  engine::Ref<Enemy> currentHost;
  std::vector<engine::Ref<engine::GameObject>> mindControll;
  engine::Ref<BaseAttack> baseAttack;
  bool moveToEndPoint = false;
  bool allowTakeDamage = true;
  bool buffSpeed = false;
  float armor = 0;
  float firstRangeAtk = 0;
  float firstAtkparasitic = 0;
  engine::Ref<engine::GameObject> healthBar;
  engine::Ref<IPlayerHealth> healthModel;
  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::Animator> firstAnimator;
  engine::Ref<engine::GameObject> renderer;
  engine::Ref<VisionTarget> visionTarget;
  engine::Ref<INoiseEmitter> noiseZone;
  engine::TweenHandle tweenParasitic;
  engine::TweenHandle tweenParasitic1;
  engine::Ref<PlayerSkin> currentSkin;
  MainSkill skillType = MainSkill::Default;
  std::shared_ptr<engine::AnimatorOverrideController> animatorOverrideController;

  // Sets the body's velocity to speed x dir, dir clamped to length 1.
  void Move(engine::Vector3 dir) override;
  // Faces the camera-relative heading of `axis` at once and walks forward.
  void MoveToCamAngle(engine::Vector3 axis);
  void Attack() override;
  // The player's own numbers: dmg is the record's bite damage on a boss level, else
  // kOrdinaryLevelDmg; hp and totalHp the record's hp. rangeAtk stays.
  void LoadCharaterData(const CharacterStatData* statData) override;

  void TakeDamage(int32_t damage) override;
  void ChangeHP(int32_t changeValue);
  void ChangeArmor(int32_t changeValue);
  void ShowHealbarBuff();
  void SetBuffSpeed(bool on);
  bool healthBarShown() const;

  // The nearest live attackable body within rangeAtkparasitic, or nullptr when there is
  // none or a wall stands between (the wall's name is logged).
  engine::Transform* FindTargetAttack();
  // The nearest live body with IHost within rangeAtk not taken before, or nullptr.
  engine::Transform* FindHost();
  // Leaves the host (it dies) and pops the parasite out; without a host, only the reset.
  void KillHost();
  // What the bite sounds like: the catalogue's Bite, or the weapon skill's attack sound.
  std::string BiteSound() const;

  // Topic handlers.
  void OnRevive(const std::any& data);
  void MoveToEndPoint(const std::any& data);
  void OnWin(const std::any& data);
  void OnClickPlay(const std::any& data);
  void LoadSkin(const std::any& data);
  void OnSellectSkill(const std::any& data);
  void LoadNewAnim(const SkillDataObject* record);

  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

 private:
  void Subscribe(bool on);
  void ApplySkill(const SkillDataObject* record);
  void FightInHost(bool& attacking);
  void Hunt();
  void HostBite();
  void MindControlBite();
  void Die();
  void StartBiteStages(bool withSkill, std::function<void()> afterGrow,
                       std::function<void()> afterShrink, bool keep);
  void FaceAtOnce(engine::Vector3 point);
  void StopBody();
  void MakeNoise();
  void PlaySound(const std::string& clipPath);
  void SetRendererVisible(bool visible);
  void WrapAnimatorController();
  void SetTrigger(const char* name);
  void SetFloat(const char* name, float value);
  void SetBool(const char* name, bool value);
  const SkillDataObject* SkillRecord() const;
  bool InMindControll(const engine::GameObject* go) const;

  engine::Disposable healthBarTimer_;
  engine::Disposable immunityTimer_;
  bool subscribed_ = false;
};
