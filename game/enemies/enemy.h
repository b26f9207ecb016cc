#pragma once
// Enemy: the ordinary guard of a level. It patrols a path (or stands and looks around),
// turns to look at a sight or a noise, chases and attacks what it has detected, wanders
// confused when it loses its quarry, and dies. Every guard is also a body the parasite
// can take: as a host (it becomes a puppet under the player, state Parasitic) or, bitten,
// as a mind-controlled ally that follows the player and attacks others (MindControl).
//
// What it sees and hears is decided by the EnemyVision on the same object, which calls
// Alert, Follow, ChangeState and the queries below; the animator parameters come from the
// EnemyDemo; the weapon is a BaseAttack component.
//
// "ENEMY_DIE" is published once in a guard's life: killed by damage, taken as a host, or
// mind-controlled, whichever comes first.
//
// Every live enemy is listed (one list per runtime): GetAll, GetNearest, GetAllInRange.

#include <any>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/layers.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/render/render_components.h"
#include "game/combat/base_attack.h"
#include "game/combat/bullet_owner.h"
#include "game/player/base_character.h"
#include "game/player/character_interfaces.h"

namespace engine {
class NavMeshAgent;
class Rigidbody;
class GameObject;
template <class T>
struct EnumNames;
}  // namespace engine

class EnemyDemo;
class EnemyVision;

// The numbers are fixed: saved levels and analytics name states by them.
enum class EnemyState : int32_t {
  None = 0,         // idle: no state logic, no steering
  MindControl = 1,  // bitten ally of the player
  Patrol = 2,       // walks or faces along its patrol path
  Parasitic = 3,    // taken as a host; its own logic stops
  Alert = 5,        // looks at, then walks to, a suspicious point
  Chase = 10,       // runs after a detected target and attacks it
  Confused = 15,    // lost the target; turns and steps in random directions
  Wait = 20,        // stands still for a while, then resumes its default
};

enum class EnemyPatrolType : int32_t {
  Rewind = 0,      // walk the path forward, then back
  Loop = 2,        // walk the path in a circle
  FacingOnly = 5,  // stay at the start point and only turn toward the path points
};

template <>
struct engine::EnumNames<EnemyState> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};
template <>
struct engine::EnumNames<EnemyPatrolType> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};

const char* EnemyStateName(EnemyState state);

class Enemy : public BaseCharacter,
              public IDamageable,
              public IHost,
              public IControllable,
              public IMindControlled {
 public:
  // ---- designer fields ----
  engine::Ref<EnemyDemo> enemyAnimControll;
  engine::Ref<EnemyVision> enemyVision;
  float move_speed = 2;
  float run_speed = 4;
  float rotate_speed = 120;
  float fall_speed = 5;
  int32_t goldReward = 0;  // overwritten from the catalogue at start
  int32_t obstacle_mask = engine::LayerMask::Everything;
  bool use_pathfind = false;
  engine::Ref<BaseAttack> baseAttack;
  EnemyState state = EnemyState::Patrol;
  EnemyPatrolType type = EnemyPatrolType::Rewind;
  float wait_time = 1;
  std::vector<engine::Ref<engine::Transform>> patrol_path;
  float alert_wait_time = 3;
  float alert_walk_time = 10;
  engine::Ref<engine::Transform> follow_target;
  float memory_duration = 4;
  engine::Ref<engine::MeshRenderer> render;
  // The three looks of the body: the colour its renderer's material takes.
  engine::Color normal = engine::Color::white();
  engine::Color parasitized{0.55f, 0.2f, 0.75f, 1};
  engine::Color deadMat{0.3f, 0.3f, 0.3f, 1};
  engine::Ref<engine::MeshFilter> bodyFilter;  // holds the body mesh that the two below swap
  engine::MeshPtr meshNormal;
  engine::MeshPtr meshParasitized;
  engine::Color bloodColor{0.69f, 0.06f, 0.1f, 1};
  engine::Ref<engine::Transform> gp;
  bool isAim = false;
  bool allowAtk = true;
  engine::Vector3 start_Angel;
  // Carried by the templates; nothing reads them.
  engine::Ref<engine::Transform> handL;
  engine::Ref<engine::Transform> handR;
  engine::Ref<engine::Transform> graphicCollider;
  bool doMove = false;

  // ---- run-time state ----
  engine::Ref<engine::Rigidbody> rb;
  engine::Ref<engine::NavMeshAgent> agent;
  engine::Vector3 start_pos;
  engine::Vector3 move_target;
  float current_speed = 1;
  float targetSpeed = 0;
  engine::Vector3 move_vect;
  engine::Vector3 current_move;
  engine::Vector3 current_rot_target;
  float current_rot_mult = 1;
  engine::Vector3 face_vect;
  float rotate_val = 0;
  float state_timer = 0;
  float wait_timer = 0;
  bool waiting = false;
  bool paused = false;
  engine::Vector3 alert_target;
  std::vector<engine::Vector3> path_list;
  int current_path = 0;
  bool path_rewind = false;
  bool using_navmesh = false;
  engine::Vector3 last_seen_pos;
  engine::Ref<engine::Transform> last_target;
  float memory_timer = 0;
  engine::Ref<BaseCharacter> owner;
  float followStopDistance = 1;

  // ---- operations ----
  void Alert(engine::Vector3 pos);
  void Follow(engine::Transform* target);
  void SetFollowTarget(engine::Transform* target);
  void SetAlertTarget(engine::Vector3 pos) { alert_target = pos; }
  void ChangeState(EnemyState s);
  void MoveTo(engine::Vector3 pos, float moveSpeed);
  void FaceToward(engine::Vector3 pos, float mult);
  void StopMove();
  void StopAgent();
  void Kill(bool allowClaimGold);
  virtual void UnParasitic();
  // Takes this enemy's vision out of the list of active visions (the map counts the
  // enemies left in it). Possession calls it; taking a host or a mind does it too.
  virtual void RemoveVision();
  // The animator the host walks and fights with (the animation driver's), or nullptr.
  virtual engine::Animator* HostAnimator();
  engine::Transform* FindTargetAttack();
  void Pause() { paused = true; }
  void UnPause() { paused = false; }
  bool IsPaused() const { return paused; }

  // BaseCharacter
  void Move(engine::Vector3) override {}
  // Strikes the quarry (or a living last target). Called by the frame and by the attack
  // clip's event; does nothing while the weapon's `doAtk` is set, so the weapon's cooldown
  // bounds the blows whoever asks, nor once the guard has halted.
  void Attack() override;
  void LoadCharaterData(const CharacterStatData* statData) override;
  // IDamageable, IHost, IControllable, IMindControlled
  void TakeDamage(int32_t damage) override;
  void OnChange(engine::Transform* parasitic) override;
  void OnControlled(engine::GameObject* newOwner) override;
  bool IsMindControlled() const override { return state == EnemyState::MindControl; }

  // ---- queries ----
  EnemyState GetState() const { return state; }
  float GetStateTimer() const { return state_timer; }
  float GetMove() const;  // speed of the navigation agent
  engine::Vector3 GetFacing() const { return face_vect; }
  float GetRotationVelocity() const { return rotate_val; }
  bool IsRunning() const { return state == EnemyState::Chase; }
  bool HasReachedTarget() const;
  engine::Vector3 GetNextTarget() const;
  engine::Vector3 GetRandomLookTarget() const;

  static const std::vector<Enemy*>& GetAll();
  static Enemy* GetNearest(engine::Vector3 pos, float range);
  static std::vector<Enemy*> GetAllInRange(engine::Vector3 pos, float range);

  // True once the HUD has recorded the level's win: every enemy stands still from then on.
  static bool LevelWon();

  // Content binds a death effect to this.
  void KillForContent() { Kill(true); }

  // ---- lifecycle ----
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Probes (public for the vision and the tests).
  bool CheckFronted(engine::Vector3 dir) const;
  bool CheckGrounded(engine::Vector3 dir) const;
  void GoToNextPath();
  void RewindPath();

 private:
  void UpdatePatrol();
  void UpdateAlert();
  void UpdateFollow();
  void UpdateConfused();
  void UpdateMindControl();
  // Its owner is dead, it is dead or the level is won: it neither moves nor attacks.
  bool Halted() const;
  // Aim point with the memory rule shared by the chase and by following the owner.
  engine::Vector3 RememberedAim();
  void StopAttack();
  void SetAnimBool(const char* name, bool value);
  void PlayCharacterSound();
  void PublishDeath();
  void DeactivateCone();
  void SetLook(engine::Color color, const engine::MeshPtr& mesh);
};
