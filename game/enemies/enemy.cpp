/*
 * Runs a guard through patrol, alert, chase and confusion, then as a bitten ally or a carried
 * host, and finally through its death. Each frame Update first moves the body toward move_target,
 * then lets the handler of the current state write the target, speed and facing, and turns the
 * body last, so a handler's movement orders take effect on the next frame. The handlers share
 * state_timer and wait_timer, which Alert, Follow and ChangeState zero on entry. Start has to run
 * first, since it fetches the body and agent and builds the patrol path. Dying, becoming a host
 * and becoming an ally all report through PublishDeath, and the state kept afterwards prevents a
 * second payout.
 */
#include "game/enemies/enemy.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "game/audio/vibration_manager.h"
#include "game/combat/combat_fx.h"
#include "game/core/enemy_dead_data.h"
#include "game/core/game_controller.h"
#include "game/core/observer.h"
#include "game/core/observer_name.h"
#include "game/enemies/enemy_demo.h"
#include "game/enemies/enemy_vision.h"
#include "game/enemies/ray_probe.h"
#include "game/enemies/vision_cone.h"
#include "game/enemies/vision_target.h"
#include "game/ui/ui_manager.h"

std::vector<std::pair<std::string, int32_t>> engine::EnumNames<EnemyState>::Get() {
  return {{"None", 0},  {"MindControl", 1}, {"Patrol", 2},    {"Parasitic", 3},
          {"Alert", 5}, {"Chase", 10},      {"Confused", 15}, {"Wait", 20}};
}

std::vector<std::pair<std::string, int32_t>> engine::EnumNames<EnemyPatrolType>::Get() {
  return {{"Rewind", 0}, {"Loop", 2}, {"FacingOnly", 5}};
}

const char* EnemyStateName(EnemyState state) {
  switch (state) {
    case EnemyState::None:
      return "None";
    case EnemyState::MindControl:
      return "MindControl";
    case EnemyState::Patrol:
      return "Patrol";
    case EnemyState::Parasitic:
      return "Parasitic";
    case EnemyState::Alert:
      return "Alert";
    case EnemyState::Chase:
      return "Chase";
    case EnemyState::Confused:
      return "Confused";
    case EnemyState::Wait:
      return "Wait";
  }
  // Reached only by a value outside the enum, such as a number cast to EnemyState.
  return "?";
}

ENGINE_REGISTER_COMPONENT(Enemy) {
  t.Base<BaseCharacter>();
  t.Field("enemyAnimControll", &Enemy::enemyAnimControll);
  t.Field("enemyVision", &Enemy::enemyVision);
  t.Field("move_speed", &Enemy::move_speed);
  t.Field("run_speed", &Enemy::run_speed);
  t.Field("rotate_speed", &Enemy::rotate_speed);
  t.Field("fall_speed", &Enemy::fall_speed);
  t.Field("goldReward", &Enemy::goldReward);
  t.Field("obstacle_mask", &Enemy::obstacle_mask);
  t.Field("use_pathfind", &Enemy::use_pathfind);
  t.Field("baseAttack", &Enemy::baseAttack);
  t.Field("state", &Enemy::state);
  // "type" names the component in content, so the patrol mode goes by another name.
  t.Field("patrolType", &Enemy::type);
  t.Field("wait_time", &Enemy::wait_time);
  t.Field("patrol_path", &Enemy::patrol_path);
  t.Field("alert_wait_time", &Enemy::alert_wait_time);
  t.Field("alert_walk_time", &Enemy::alert_walk_time);
  t.Field("follow_target", &Enemy::follow_target);
  t.Field("memory_duration", &Enemy::memory_duration);
  t.Field("render", &Enemy::render);
  t.Field("normal", &Enemy::normal);
  t.Field("parasitized", &Enemy::parasitized);
  t.Field("deadMat", &Enemy::deadMat);
  t.Field("bodyFilter", &Enemy::bodyFilter);
  t.Field("bloodColor", &Enemy::bloodColor);
  t.Field("gp", &Enemy::gp);
  t.Field("isAim", &Enemy::isAim);
  t.Field("allowAtk", &Enemy::allowAtk);
  t.Field("start_Angel", &Enemy::start_Angel);
  t.Field("handL", &Enemy::handL);
  t.Field("handR", &Enemy::handR);
  t.Field("graphicCollider", &Enemy::graphicCollider);
  t.Field("doMove", &Enemy::doMove);
  t.Method("Kill", &Enemy::KillForContent);
}

namespace {

struct EnemyRegistry {
  std::vector<Enemy*> enemies;
};
// The list belongs to the current Runtime, not to a static variable, so guards of one runtime
// don't show up in another.
EnemyRegistry& Registry() { return engine::Runtime::Current().Global<EnemyRegistry>(); }

// Taken off rangeAtk for the agent's stopping distance: with a reach of 2 the guard halts at 1.9,
// which passes the reach test in Update.
constexpr float kReachMargin = 0.1f;

engine::RandomSource& Rng() { return engine::Runtime::Current().random(); }

engine::Vector3 Flat(engine::Vector3 v) { return {v.x, 0, v.z}; }

// The level compiler hangs a guard's patrol points under a child "Path <mode>".
engine::Transform* PathChild(engine::Transform& tr) {
  // Looks at direct children only, and the first name with the prefix wins.
  for (int i = 0; i < tr.childCount(); ++i)
    if (tr.GetChild(i)->gameObject().name().rfind("Path ", 0) == 0) return tr.GetChild(i);
  return nullptr;
}

// Null when there is no game controller or no catalogue. Start and OnControlled both test for it
// and keep the values they have.
const CharacterStatData* StatsFor(CharacterType type) {
  GameController* game = GameController::Instance();
  if (!game || !game->characterDatabase) return nullptr;
  return game->characterDatabase->GetCharacterObject(type);
}

}  // namespace

// ---- registry ----

const std::vector<Enemy*>& Enemy::GetAll() { return Registry().enemies; }

// The comparison is strict, so a guard exactly at range isn't found, and the result is null when
// nobody is nearer. Killed guards still count until their objects are destroyed, because Kill
// doesn't take them off the list; callers that want living ones must check isDead.
Enemy* Enemy::GetNearest(engine::Vector3 pos, float range) {
  Enemy* best = nullptr;
  float bestDist = range;
  for (Enemy* e : Registry().enemies) {
    const float d = engine::Vector3::Distance(pos, e->transform().position());
    if (d < bestDist) {
      bestDist = d;
      best = e;
    }
  }
  return best;
}

// Uses the same strict limit as GetNearest and likewise includes dead guards. The result is a
// copy, so guards may be destroyed while the caller walks it, as long as the caller doesn't touch
// their pointers afterwards.
std::vector<Enemy*> Enemy::GetAllInRange(engine::Vector3 pos, float range) {
  std::vector<Enemy*> found;
  for (Enemy* e : Registry().enemies)
    if (engine::Vector3::Distance(pos, e->transform().position()) < range) found.push_back(e);
  return found;
}

// Without a HUD the level counts as not won, so guards keep running in a scene that has none.
bool Enemy::LevelWon() {
  const UIManager* hud = UIManager::instance().get();
  return hud && hud->win;
}

void Enemy::Awake() { Registry().enemies.push_back(this); }

// The registry holds raw pointers, so an entry left behind here would dangle in every later
// search.
void Enemy::OnDestroy() {
  auto& list = Registry().enemies;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// ---- set-up ----

void Enemy::Start() {
  // Drawn once per guard, so allies trailing the same owner can halt at different distances.
  // UpdateMindControl uses it as the agent's stopping distance.
  followStopDistance = float(Rng().Range(5, 10));
  rb = GetComponent<engine::Rigidbody>();
  agent = GetComponent<engine::NavMeshAgent>();

  engine::Transform& tr = transform();
  move_vect = engine::Vector3::zero();
  start_pos = move_target = tr.position();
  current_rot_target = tr.position() + tr.forward();
  alert_target = follow_target ? follow_target->position() : start_Angel;
  last_seen_pos = tr.position();
  current_speed = move_speed;
  targetSpeed = move_speed * 5;
  rotate_val = 0;

  path_list.clear();
  // For walking patrols the starting position is point 0 of the route. A guard that only turns
  // leaves it out, because its path points are directions to face, not places to go.
  if (type != EnemyPatrolType::FacingOnly) path_list.push_back(start_pos);
  for (const auto& point : patrol_path)
    if (point) path_list.push_back(point->position());
  // The route child is a fallback for an empty patrol_path. A list that holds only unset entries
  // isn't empty and doesn't bring it in.
  if (patrol_path.empty())
    if (engine::Transform* route = PathChild(tr))
      for (int i = 0; i < route->childCount(); ++i)
        path_list.push_back(route->GetChild(i)->position());
  // The guard already stands on point 0, so the first leg heads for point 1. With one point or
  // none the index stays 0.
  current_path = path_list.size() > 1 ? 1 : 0;

  const CharacterStatData* stats = StatsFor(characterType);
  if (!stats) {
    engine::Log::Error("Enemy '" + gameObject().name() +
                       "': the character catalogue has no record for type " +
                       std::to_string(int(characterType)));
    // Movement and path are already set up at this point; only the catalogue's stats and the
    // weapon's set-up are skipped.
    return;
  }
  LoadCharaterData(stats);
  if (baseAttack) baseAttack->SetUp(stats->dmg, stats->dps);
}

void Enemy::LoadCharaterData(const CharacterStatData* statData) {
  BaseCharacter::LoadCharaterData(statData);
  if (!statData) return;
  goldReward = statData->goldReward;
  if (enemyVision) {
    // Catalogue units become world units and degrees: a length of 2 gives a range of 10, and a
    // width of 3 gives an angle of 90.
    enemyVision->vision_range = statData->length * 5;
    enemyVision->vision_angle = statData->width * 30;
  }
}

// ---- the frame ----

bool Enemy::Halted() const { return (owner && owner->isDead) || isDead || LevelWon(); }

void Enemy::Update() {
  if (Halted()) {
    if (rb) rb->SetVelocity(engine::Vector3::zero());
    StopAttack();
    return;
  }
  // The timers stand still as well, so a paused guard resumes its wait where it left off.
  if (paused || state == EnemyState::Parasitic) return;

  engine::Transform& tr = transform();
  const float dt = engine::Time::deltaTime();
  const bool blocked = CheckFronted(tr.forward());
  const bool grounded = CheckGrounded(engine::Vector3::down());

  const engine::Vector3 d = move_target - tr.position();
  const float dist = d.magnitude();
  // Full speed until the last unit, then proportional to the distance: half a unit away the guard
  // moves at half current_speed. This vector is used only when the rigidbody does the moving,
  // below.
  move_vect = d.normalized() * current_speed * std::min(dist, 1.0f);

  // The agent carries the guard over longer ways, and inside one unit the rigidbody branch takes
  // over. Only one of them may move the body at a time, so this branch zeroes the rigidbody's
  // velocity and the other one disables the agent.
  if (use_pathfind && agent && using_navmesh && dist > 1) {
    agent->SetEnabled(true);
    agent->speed = current_speed;
    agent->SetDestination(move_target);
    if (rb) rb->SetVelocity(engine::Vector3::zero());
    if (!follow_target) {
      StopAttack();
      SetAnimBool("isAttack", false);
    } else {
      const engine::Vector3 quarry = follow_target->position();
      const float quarryDist = engine::Vector3::Distance(quarry, tr.position());
      const bool inSight = enemyVision && quarryDist < enemyVision->vision_range;
      // Our agent brakes to stop exactly at its stopping distance, never inside it, so a
      // guard told to stop at rangeAtk would wait a hair out of its own reach.
      agent->stoppingDistance =
          inSight ? std::max(rangeAtk - kReachMargin, 0.0f) : Rng().Range(2.25f, 3.0f);
      Rotate(Flat(quarry - tr.position()));
      if (auto* character = follow_target->GetComponent<BaseCharacter>()) {
        if (character->isDead) {
          StopAttack();
          SetAnimBool("isAttack", false);
          return;
        }
        if (quarryDist <= rangeAtk) {
          SetAnimBool("isAttack", true);
          // The doAtk test keeps a new swing from starting while the weapon cools down; Attack
          // repeats it because the animation clip calls in there too.
          if (!baseAttack || !baseAttack->doAtk) Attack();
        } else {
          StopAttack();
          SetAnimBool("isAttack", false);
        }
      }
    }
  } else {
    // Blocking is applied before falling, so a guard pressed against a wall still drops when there
    // is no ground under it.
    if (blocked) move_vect = engine::Vector3::zero();
    if (!grounded) move_vect += engine::Vector3::down() * fall_speed;
    if (agent && agent->enabled()) {
      agent->SetEnabled(false);
      agent->stoppingDistance = Rng().Range(2.25f, 3.0f);
    }
    // Ramps the velocity instead of setting it at once. With move_speed 2 and a fixed step of
    // 0.02, each call changes it by at most 0.4. current_move carries over between frames, which
    // is why StopMove has to clear it.
    current_move = engine::Vector3::MoveTowards(current_move, move_vect,
                                                move_speed * 10 * engine::Time::fixedDeltaTime());
    if (rb) rb->SetVelocity(current_move);
  }

  state_timer += dt;
  wait_timer += dt;

  // Each test sees a change made by the one before it in the same frame.
  if (state == EnemyState::Alert) UpdateAlert();
  if (state == EnemyState::Patrol) UpdatePatrol();
  if (state == EnemyState::Chase) UpdateFollow();
  if (state == EnemyState::Confused) UpdateConfused();
  if (state == EnemyState::MindControl) UpdateMindControl();

  rotate_val = 0;
  // While the agent follows a path, the turn below is skipped so that the two don't pull the body
  // in different directions.
  const bool agentSteers =
      use_pathfind && agent && agent->enabled() && using_navmesh && agent->hasPath();
  if (agentSteers || isAim || state == EnemyState::None || state == EnemyState::Wait) return;
  const engine::Vector3 look = Flat(current_rot_target - tr.position());
  // A target this close gives no usable direction. A guard holding its post aims at its own
  // position and so keeps its facing through this return.
  if (look.magnitude() <= 0.1f) return;
  const engine::Quaternion from = tr.rotation();
  const engine::Quaternion to = engine::Quaternion::LookRotation(look, engine::Vector3::up());
  rotate_val = engine::Quaternion::Angle(from, to);
  face_vect = look.normalized();
  // Covers a share of the remaining angle each frame: rotate_speed 5, multiplier 2 and a frame of
  // 0.02 s give a fifth of it. The cap at 1 stops a long frame from overshooting.
  tr.SetRotation(
      engine::Quaternion::Slerp(from, to, std::min(rotate_speed * current_rot_mult * dt, 1.0f)));
}

// The length of dir is the reach of the ray, which starts one unit above the feet. A hit on the
// quarry or one of its children doesn't count as blocked, or a chasing guard would stop short of
// its own target.
bool Enemy::CheckFronted(engine::Vector3 dir) const {
  engine::RaycastHit hit;
  if (!enemy_rays::Raycast(transform().position() + engine::Vector3(0, 1, 0), dir.normalized(), hit,
                           dir.magnitude(), obstacle_mask))
    return false;
  if (!follow_target) return true;
  const engine::Transform& hitTr = hit.collider->transform();
  return !(&hitTr == follow_target.get() || hitTr.IsChildOf(*follow_target));
}

// Starts slightly above the feet so that the ray doesn't begin inside the floor. With the unit
// vector Update passes, it reaches 0.9 below the guard's position.
bool Enemy::CheckGrounded(engine::Vector3 dir) const {
  return enemy_rays::Raycast(transform().position() + engine::Vector3(0, 0.1f, 0), dir.normalized(),
                             dir.magnitude(), obstacle_mask);
}

// ---- states ----

void Enemy::UpdatePatrol() {
  if (agent) agent->stoppingDistance = Rng().Range(1.0f, 1.25f);
  const engine::Vector3 pos = transform().position();
  if (type == EnemyPatrolType::FacingOnly) {
    if (!waiting) {
      if (engine::Vector3::Distance(pos, start_pos) < 0.2f || path_list.empty()) {
        // Holding the post keeps the facing it has.
        move_target = current_rot_target = start_pos;
        current_speed = move_speed;
        using_navmesh = true;
        current_rot_mult = 1;
      } else {
        // Away from the post (after a chase): turn in place toward the path point.
        FaceToward(path_list[size_t(current_path)], 1);
        const engine::Vector3 to = Flat(current_rot_target - pos);
        // A dot product above 0.99 means the guard faces within about 8 degrees of the point. The
        // length test keeps a zero vector out of the comparison.
        if (to.magnitude() > 0.001f &&
            engine::Vector3::Dot(Flat(transform().forward()).normalized(), to.normalized()) >
                0.99f) {
          waiting = true;
          wait_timer = 0;
        }
      }
    }
  } else if (!waiting && !path_list.empty()) {
    const engine::Vector3 point = path_list[size_t(current_path)];
    MoveTo(point, move_speed);
    FaceToward(GetNextTarget(), 1);
    const engine::Vector3 to = Flat(point - pos);
    if (to.magnitude() < 1) {
      waiting = true;
      wait_timer = 0;
    }
    // wait_timer was zeroed when this leg began, so an obstacle turns the guard back only after
    // two seconds of walking. Arrival zeroes it just above, so reaching a point beside a wall
    // doesn't count as being stuck.
    if (to.magnitude() > 0.001f && CheckFronted(to.normalized()) && wait_timer > 2) {
      RewindPath();
      wait_timer = 0;
    }
  }
  if (waiting && wait_timer > wait_time) {
    GoToNextPath();
    waiting = false;
    wait_timer = 0;
  }
}

// Loop wraps around: three points starting at 1 give 2, 0, 1. The other modes bounce between the
// ends.
void Enemy::GoToNextPath() {
  const int count = int(path_list.size());
  if (count == 0) return;
  if (type == EnemyPatrolType::Loop) {
    current_path = (current_path + 1) % count;
  } else {
    // The direction flips at an end before the step is taken. With three points, starting at 1 and
    // going forward, the order is 2, 1, 0, 1. With a single point the step leaves the range, and
    // the clamp brings it back to 0.
    if (current_path <= 0 || current_path >= count - 1) path_rewind = !path_rewind;
    current_path += path_rewind ? -1 : 1;
  }
  current_path = std::clamp(current_path, 0, count - 1);
}

// Turns the guard back toward the point it came from: walking forward from 1 to 2, it flips and
// heads for 1 again.
void Enemy::RewindPath() {
  if (type == EnemyPatrolType::FacingOnly || path_list.empty()) return;
  path_rewind = !path_rewind;
  current_path += path_rewind ? -1 : 1;
  current_path = std::clamp(current_path, 0, int(path_list.size()) - 1);
}

// With a wait of 3 and a walk of 10, the guard looks at the spot for three seconds, then walks to
// it until second 13. After that the last orders stand, and the handler doesn't leave the state by
// itself.
void Enemy::UpdateAlert() {
  if (state_timer < alert_wait_time) {
    FaceToward(alert_target, 1);
  } else if (state_timer < alert_wait_time + alert_walk_time) {
    MoveTo(alert_target, move_speed);
  }
}

// For memory_duration seconds after losing the quarry the guard still knows its real position;
// after that it heads for the last one stored. A duration of 0.1 or less turns the memory off.
// Each call without a quarry advances memory_timer, so call it at most once a frame.
engine::Vector3 Enemy::RememberedAim() {
  engine::Vector3 aim = follow_target ? follow_target->position() : last_seen_pos;
  if (!follow_target && last_target && memory_duration > 0.1f) {
    memory_timer += engine::Time::deltaTime();
    if (memory_timer < memory_duration) aim = last_seen_pos = last_target->position();
  }
  return aim;
}

void Enemy::UpdateFollow() {
  MoveTo(RememberedAim(), run_speed);
  FaceToward(GetNextTarget(), 2);
  // Refreshed while the quarry is known, so that RememberedAim starts with a full memory when
  // follow_target is cleared.
  if (follow_target) {
    last_target = follow_target;
    last_seen_pos = follow_target->position();
    memory_timer = 0;
  }
}

// Each time alert_wait_time runs out, picks a new point one unit away in a random direction and
// creeps toward it at speed 1.
void Enemy::UpdateConfused() {
  if (wait_timer <= alert_wait_time) return;
  wait_timer = 0;
  waiting = false;
  const engine::Vector3 look = GetRandomLookTarget();
  alert_target = move_target = look;
  current_speed = 1;
  using_navmesh = true;
}

void Enemy::UpdateMindControl() {
  engine::Transform* ownerTr = owner ? &owner->transform() : nullptr;
  if (ownerTr) {
    const engine::Vector3 ownerPos = ownerTr->position();
    // The leash: ten or more units from its owner an ally drops its quarry, and the code below
    // walks it back.
    if (engine::Vector3::Distance(ownerPos, transform().position()) >= 10) {
      follow_target = last_target = engine::Ref<engine::Transform>();
    } else {
      // Every candidate overwrites the one before: the last registered one decides.
      for (VisionTarget* t : VisionTarget::GetAll()) {
        if (&t->gameObject() == &owner->gameObject()) continue;
        const engine::Vector3 p = t->transform().position();
        if (engine::Vector3::Distance(p, ownerPos) < 20 &&
            engine::Vector3::Distance(p, transform().position()) < lookRadius) {
          follow_target = &t->transform();
          move_target = p;
          current_speed = run_speed;
          using_navmesh = true;
          FaceToward(GetNextTarget(), 2);
        } else {
          follow_target = last_target = engine::Ref<engine::Transform>();
        }
      }
    }
  }
  // What follows is only for an ally without a quarry. It trails its owner or, when the owner is
  // gone, heads for the remembered position.
  if (follow_target) return;
  const engine::Vector3 aim = ownerTr ? ownerTr->position() : RememberedAim();
  MoveTo(aim, run_speed);
  FaceToward(GetNextTarget(), 2);
  if (ownerTr) {
    // This makes the owner the last target, which Attack must therefore exclude when it falls back
    // to last_target.
    last_target = ownerTr;
    last_seen_pos = ownerTr->position();
    memory_timer = 0;
  }
  if (agent) agent->stoppingDistance = followStopDistance;
}

// ---- operations ----

void Enemy::Alert(engine::Vector3 pos) {
  // A chase outranks a noise, so the call has no effect during one.
  if (state == EnemyState::Chase) return;
  state_timer = wait_timer = 0;
  waiting = false;
  alert_target = pos;
  state = EnemyState::Alert;
  // Clears the old destination, so the guard stands and looks until UpdateAlert gives the order to
  // walk.
  StopMove();
}

// A null target is allowed: the guard still enters the chase, and UpdateFollow sends it to the
// remembered or last seen position.
void Enemy::Follow(engine::Transform* target) {
  state_timer = wait_timer = 0;
  waiting = false;
  state = EnemyState::Chase;
  SetFollowTarget(target);
  using_navmesh = true;
}

void Enemy::SetFollowTarget(engine::Transform* target) {
  follow_target = target;
  // Clearing the quarry leaves last_seen_pos and memory_timer alone, because RememberedAim goes on
  // from them.
  if (!target) return;
  last_seen_pos = target->position();
  memory_timer = 0;
}

// Resets the timers along with the state, since the handlers measure their waits from zero.
// Targets and speed stay as they were until the new handler writes its own.
void Enemy::ChangeState(EnemyState s) {
  state = s;
  state_timer = wait_timer = 0;
  waiting = false;
}

void Enemy::MoveTo(engine::Vector3 pos, float moveSpeed) {
  move_target = pos;
  current_speed = moveSpeed;
  using_navmesh = true;
}

void Enemy::FaceToward(engine::Vector3 pos, float mult) {
  current_rot_target = pos;
  current_rot_mult = mult;
}

// Every source of motion has to be cleared: the target becomes the guard's own position, the
// ramped velocity goes to zero and the agent loses its path. If current_move were left, the next
// frame would start from the old velocity.
void Enemy::StopMove() {
  using_navmesh = false;
  if (rb) {
    move_target = rb->position();
    rb->SetVelocity(engine::Vector3::zero());
  }
  current_move = engine::Vector3::zero();
  if (agent && agent->enabled()) agent->ResetPath();
}

void Enemy::StopAgent() {
  if (agent && agent->enabled()) agent->isStopped = true;
}

void Enemy::StopAttack() {
  if (baseAttack) baseAttack->StopTargetAttack();
}

void Enemy::SetAnimBool(const char* name, bool value) {
  if (enemyAnimControll && enemyAnimControll->animator)
    enemyAnimControll->animator->SetBool(name, value);
}

void Enemy::PlayCharacterSound() {
  GameController* game = GameController::Instance();
  if (game && game->soundDatabase)
    combat::PlayEffectSound(game->soundDatabase->GetCharacterSound(characterType));
}

// Called when a guard dies, becomes a host or becomes an ally. Listeners get the reward and the
// place by value, so they don't need the guard itself.
void Enemy::PublishDeath() {
  Observer::Instance().Notify(ObserverName::ENEMY_DIE,
                              EnemyDeadData{goldReward, transform().position()});
  if (VibrationManager* vibration = VibrationManager::Instance()) vibration->HapticSoft();
}

void Enemy::DeactivateCone() {
  if (enemyVision && enemyVision->vision) enemyVision->vision->gameObject().SetActive(false);
}

// A null mesh changes only the colour, which is how Kill keeps the shape the guard has.
void Enemy::SetLook(engine::Color color, const engine::MeshPtr& mesh) {
  if (render) render->material().color = color;
  if (mesh && bodyFilter) bodyFilter->mesh = mesh;
}

void Enemy::Attack() {
  if (!allowAtk) return;
  // A host's weapon is the player's to fire (the player aims it, with its own damage). The
  // host's attack clip still sends its event here, and the quarry the guard had when it was
  // taken is most often the parasite that took it.
  if (state == EnemyState::Parasitic) return;
  // The attack clip's event calls this too, at the moment of the blow it shows. The swing
  // it animates was started by the frame's own check, and the weapon is still cooling down:
  // a second start would land a second blow and restart the cooldown on top of the first.
  if (baseAttack && baseAttack->doAtk) return;
  // The clip also goes on looping after the guard has stopped (its owner died, the level was
  // won, it died), and a stopped guard strikes no more.
  if (Halted()) return;
  engine::Log::Info("ATK");
  engine::Transform* target = follow_target.get();
  // A guard that has lost its quarry may still strike the last one, provided that character is
  // alive.
  if (!target && last_target) {
    auto* character = last_target->GetComponent<BaseCharacter>();
    if (character && !character->isDead) target = last_target.get();
  }
  // An ally without a quarry walks after its owner, who is then its last target: it
  // fights for the owner and never strikes it (a beam hurts whatever it is aimed at).
  if (target && state == EnemyState::MindControl && owner && target == &owner->transform())
    target = nullptr;
  // The shot is marked with the side the guard fights for now, so an ally's hits count as the
  // player's.
  if (target && baseAttack)
    baseAttack->DoAttack(
        target, state == EnemyState::MindControl ? BulletOwner::Player : BulletOwner::Enemy);
  if (enemyVision) enemyVision->onAttack.Invoke();
}

void Enemy::TakeDamage(int32_t damage) {
  // The result never drops below zero: 50 damage on 30 hp leaves 0, and the test below sees a
  // kill.
  hp = std::clamp(hp - float(damage), 0.0f, 2147483648.0f);
  if (hp <= 0) {
    StopAttack();
    Kill(true);
    PlayCharacterSound();
    return;
  }
  // A guard that survives a hit turns to the nearest candidate in range, and keeps its present
  // quarry when the search finds none.
  if (engine::Transform* quarry = FindTargetAttack()) follow_target = quarry;
}

// The sphere picks colliders by overlap, but distance is measured to each object's position, so a
// large object can win from slightly outside lookRadius. The guard skips its own object and gets
// null when nothing damageable is near.
engine::Transform* Enemy::FindTargetAttack() {
  engine::Transform* best = nullptr;
  float bestDist = 1000;
  const engine::Vector3 pos = transform().position();
  for (engine::Collider* c : engine::Physics::OverlapSphere(pos, lookRadius)) {
    engine::GameObject& go = c->gameObject();
    if (&go == &gameObject() || !go.GetComponent<IDamageable>()) continue;
    const float d = engine::Vector3::Distance(pos, go.transform().position());
    if (d < bestDist) {
      bestDist = d;
      best = &go.transform();
    }
  }
  return best;
}

// The isDead test makes repeated calls harmless, so a reward is paid at most once per death.
// allowClaimGold is false for a released host, whose reward went out when it was taken.
void Enemy::Kill(bool allowClaimGold) {
  if (isDead) return;
  if (enemyAnimControll && enemyAnimControll->animator)
    enemyAnimControll->animator->SetLayerWeight(1, 0);
  StopAttack();
  // Set before onDeath is raised, so listeners already see the guard as dead.
  isDead = true;
  if (enemyVision) enemyVision->onDeath.Invoke();

  use_pathfind = using_navmesh = false;
  if (agent) agent->SetEnabled(false);
  SetLook(deadMat, nullptr);

  DeactivateCone();
  if (enemyVision) enemyVision->SetEnabled(false);
  if (enemyAnimControll) enemyAnimControll->SetEnabled(false);
  if (auto* collider = GetComponent<engine::Collider>()) collider->SetEnabled(false);
  if (rb) {
    // Only the rotation locks are removed, so that the body can topple; other constraints stay.
    // Gravity and non-kinematic motion are needed too, or physics wouldn't move it.
    rb->constraints = rb->constraints & ~engine::RigidbodyConstraints::FreezeRotation;
    rb->useGravity = true;
    rb->isKinematic = false;
  }
  if (enemyVision) EnemyVision::RemoveEnemy(enemyVision.get());
  SetEnabled(false);

  // A guard that fights for the player already paid out when it was bitten.
  if (allowClaimGold && state != EnemyState::MindControl) PublishDeath();
}

void Enemy::OnChange(engine::Transform* /*parasitic*/) {
  // Out of the vision list before "ENEMY_DIE", so that the map counts this guard gone.
  if (enemyVision) EnemyVision::RemoveEnemy(enemyVision.get());
  PlayCharacterSound();
  // Set before the report goes out, so listeners see a host. isDead stays untouched here, which
  // lets UnParasitic run Kill on the body later.
  state = EnemyState::Parasitic;
  PublishDeath();
  StopAttack();
  SetAnimBool("isAttack", false);
  use_pathfind = false;
  if (agent) agent->SetEnabled(false);
  SetLook(parasitized, meshParasitized);
  transform().SetLocalRotation(engine::Quaternion::identity());
  DeactivateCone();
  if (enemyVision) enemyVision->SetEnabled(false);
  if (enemyAnimControll) enemyAnimControll->SetEnabled(false);
  if (rb) {
    rb->useGravity = false;
    rb->isKinematic = true;
    engine::Destroy(rb.get());
  }
  SetEnabled(false);
}

void Enemy::UnParasitic() {
  if (enemyAnimControll && enemyAnimControll->animator)
    enemyAnimControll->animator->SetFloat("speedPercent", 0);
  // The normal mesh has to be restored here, because Kill changes only the colour.
  SetLook(deadMat, meshNormal);
  if (gp) {
    gp->SetParent(nullptr);
    gp->SetLocalScale(engine::Vector3::one());
  }
  Kill(false);
}

// Turns a bitten guard into an ally and pays its reward at once; Kill checks for the MindControl
// state and won't pay again. Call it once per guard, since the look radius grows with each call.
void Enemy::OnControlled(engine::GameObject* newOwner) {
  if (enemyVision) {
    enemyVision->onMindControll.Invoke();
    // Noise and group detection must no longer turn an ally against its owner, and the map
    // counts it gone when "ENEMY_DIE" arrives.
    EnemyVision::RemoveEnemy(enemyVision.get());
  }
  PlayCharacterSound();
  if (const CharacterStatData* stats = StatsFor(characterType)) dmg = stats->damage;
  PublishDeath();
  StopAttack();
  state = EnemyState::MindControl;
  // An owner object without a BaseCharacter leaves owner null, and the ally then neither looks for
  // quarries nor follows anyone.
  owner = newOwner ? newOwner->GetComponent<BaseCharacter>() : nullptr;
  SetLook(parasitized, meshParasitized);
  // Drops the old quarry, which may be the very character the guard now serves.
  follow_target = last_target = engine::Ref<engine::Transform>();
  lookRadius *= 1.5f;
  // targetSpeed is five times the move_speed found in Start, so a guard that walked at 2 now moves
  // at 10, and walking and running no longer differ.
  current_speed = move_speed = run_speed = targetSpeed;
  if (agent) agent->speed = targetSpeed;
  DeactivateCone();
}

// ---- queries ----

float Enemy::GetMove() const {
  // Measures the agent only: a guard moved by its rigidbody reports 0.
  return agent && agent->enabled() ? agent->velocity().magnitude() : 0;
}

// True within half a unit, height included. An alerted guard is measured against the alert spot,
// others against the quarry or, without one, the last seen position.
bool Enemy::HasReachedTarget() const {
  engine::Vector3 ref;
  if (state == EnemyState::Alert)
    ref = alert_target;
  else
    ref = follow_target ? follow_target->position() : last_seen_pos;
  return engine::Vector3::Distance(transform().position(), ref) < 0.5f;
}

// On a path this is the next corner, so the guard faces where it will walk and not straight
// through a wall.
engine::Vector3 Enemy::GetNextTarget() const {
  if (use_pathfind && agent && agent->enabled() && using_navmesh && agent->hasPath())
    return agent->steeringTarget();
  return move_target;
}

// A point on a circle of radius 1 at the guard's own height: an angle of 90 degrees gives one unit
// along +z.
engine::Vector3 Enemy::GetRandomLookTarget() const {
  const float angle = Rng().Range(0.0f, 360.0f) * engine::Mathf::Deg2Rad;
  return transform().position() + engine::Vector3(std::cos(angle), 0, std::sin(angle));
}

void Enemy::RemoveVision() {
  if (enemyVision) EnemyVision::RemoveEnemy(enemyVision.get());
}

// Null when the guard has no animation controller, so callers must check.
engine::Animator* Enemy::HostAnimator() {
  return enemyAnimControll ? enemyAnimControll->enemyAnimator() : nullptr;
}
