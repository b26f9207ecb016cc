#pragma once
// Boss: the heavy enemy that ends a boss level. It stands in its arena, walks at and
// attacks the nearest of the player and the player's mind-controlled allies (ordinary
// guards are its own side and are left alone), and twice in the fight, once its health
// falls below two thirds and again below one third, it breaks off and retreats to the next
// of its waypoints. Its health shows on the HUD's boss bar. It cannot be taken as a host:
// the parasite wounds it by biting, and its allies by hitting it. Its death wins the level
// ("ENEMY_DIE", then "WIN" with true, then "BOSS_DIE"); the player's death makes it play a
// victory dance two seconds later, unless the level was won in the meantime.
//
// A retreat is "pending" from the hit that crosses a threshold until the boss comes within
// 3 units of the waypoint; no second retreat starts while one is pending. So a hit that
// crosses both thresholds at once starts only the first retreat, and the second waits for
// the next hit after the boss has arrived. A retreat that runs out of time (`waitMove`)
// before the boss arrives stays pending.

#include <any>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_override_controller.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/timing/routine.h"
#include "game/combat/base_attack.h"
#include "game/player/base_character.h"
#include "game/player/character_interfaces.h"

namespace engine {
class GameObject;
class NavMeshAgent;
}  // namespace engine

class HealthBar;

// The boss's skill slot. The boss templates carry one; it does nothing yet.
class SkillController : public engine::Behaviour {};

class Boss : public BaseCharacter, public IDamageable, public IHost {
 public:
  // The victory clip is swapped in for this one in the animator's override set.
  static constexpr const char* kVictoryClip = "Armature_victory1";
  // Seconds of real time between the player's death and the victory dance.
  static constexpr float kVictoryDelay = 2;
  // Seconds between the hit that crosses a threshold and the start of the retreat.
  static constexpr float kRetreatDelay = 1;
  // How near (horizontally) to its waypoint a retreating boss counts as arrived.
  static constexpr float kArrivalDistance = 3;
  // Where the search for a target starts: anything nearer wins.
  static constexpr float kFindStart = 1000;

  // ---- designer fields ----
  engine::Ref<SkillController> skillController;
  std::vector<engine::AnimationClipPtr> victoryAnims;
  engine::Ref<BaseAttack> baseAttack;
  engine::Ref<engine::NavMeshAgent> agent;
  engine::Ref<engine::Animator> animator;
  std::vector<engine::Ref<engine::Transform>> movePath;  // retreat waypoints, in order
  engine::Ref<engine::Transform> shootPoint;             // carried; the attack has its own
  float waitMove = 0;                                    // longest retreat, seconds
  float timeNextMove = 0;                                // carried; nothing reads it
  float skillCooldown = 0;
  engine::Ref<engine::GameObject> handObject;  // hidden once the boss first has a target

  // ---- run-time state ----
  float timeMove = 0;  // remaining retreat time
  int32_t currentIndexMove = -1;
  int32_t goldReward = 0;
  float timeStateMove = 0;  // countdown before a retreat starts
  float skillTimeCooldown = 0;
  bool doAtk = false;          // the boss's own attack cooldown is running
  bool allowMovePath = false;  // a retreat is pending or running
  bool move1 = false;          // the first retreat has been triggered
  bool move2 = false;          // the second one
  engine::Ref<engine::Transform> target;
  engine::Ref<HealthBar> healthBar;
  std::shared_ptr<engine::AnimatorOverrideController> overrideController;

  // BaseCharacter
  void LoadCharaterData(const CharacterStatData* statData) override;
  void Attack() override;
  void Move(engine::Vector3 point) override;
  // IDamageable, IHost
  void TakeDamage(int32_t damage) override;
  void OnChange(engine::Transform*) override {}

  // The nearest living damageable character within lookRadius that is not an ordinary
  // enemy: the player, or an ally it has bitten. Nothing when none is there.
  engine::Transform* FindTargetAttack();

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void StartRetreat(bool& which);
  void StopAgent(bool clearPath);
  bool Idle() const;
  void SetTrigger(const char* name);
  void OnPlayerDie(const std::any&);
  void OnPlayerRevive(const std::any&);
  void PlayVictory();
  engine::Routine AttackCooldown();
  bool subscribed_ = false;
};
