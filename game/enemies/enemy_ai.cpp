/*
 * Steers one chaser by a choice made anew each frame: Update points the fan along the body, then
 * Destination either keeps a wander step pending or goes after the target. The step is a delayed
 * sequence held in wander_, and doMove keeps a second one from starting beside it. doAtk does the
 * same for blows until AttackCooldown clears it. dir carries the last random point into
 * destination while wandering and is overwritten during a chase.
 */
#include "game/enemies/enemy_ai.h"

#include <algorithm>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/rigidbody.h"
#include "engine/tween/tweens.h"
#include "game/enemies/field_of_view.h"

ENGINE_REGISTER_COMPONENT(EnemyAI) {
  t.Base<BaseCharacter>();
  t.Field("smooothRotationTime", &EnemyAI::smooothRotationTime);
  t.Field("fieldOfView", &EnemyAI::fieldOfView);
  t.Field("agent", &EnemyAI::agent);
  t.Field("target", &EnemyAI::target);
  t.Field("stoppingDistance", &EnemyAI::stoppingDistance);
  t.Field("rb", &EnemyAI::rb);
  t.Field("atlkCooldown", &EnemyAI::atlkCooldown);
}

namespace {
engine::RandomSource& Rng() { return engine::Runtime::Current().random(); }

// Our agent brakes to stop exactly at its stopping distance, never inside it, so a chaser
// told to stop at its attack distance would wait a hair out of its own reach.
constexpr float kReachMargin = 0.1f;
}  // namespace

void EnemyAI::Start() {
  startPos = transform().position();
  startRotation = transform().rotation();
}

void EnemyAI::Update() {
  if (fieldOfView) {
    fieldOfView->SetOrigin(transform().position());
    fieldOfView->SetDirection(transform().forward());
  }
  Destination();
}

void EnemyAI::Destination() {
  const bool sees = fieldOfView && fieldOfView->IsTarget();
  if (!sees) {
    // A chase leaves its own stopping distance on the agent; zero lets a wander step end on its
    // point.
    if (agent) agent->stoppingDistance = 0;
    if (doMove) return;
    doMove = true;
    destination = dir;
    MoveToRandomPoint([this] { doMove = false; });
    return;
  }
  // Killed, not completed: the wander flag stays set (see the header).
  wander_.Kill();
  if (agent && agent->enabled()) agent->ResetPath();
  if (!target) return;
  const engine::Vector3 pos = transform().position();
  destination = target->position();
  dir = pos - destination;
  if (agent) {
    // With the default stoppingDistance of 1 the agent halts at 0.9, inside the reach tested
    // below; values under 0.1 give 0, not a negative.
    agent->stoppingDistance = std::max(stoppingDistance - kReachMargin, 0.0f);
    agent->SetDestination(destination);
  }
  if (engine::Vector3::Distance(pos, destination) <= stoppingDistance && !doAtk) {
    doAtk = true;
    StartCoroutine(AttackCooldown());
    Attack();
  }
}

engine::Routine EnemyAI::AttackCooldown() {
  co_await engine::WaitForSeconds{atlkCooldown};
  doAtk = false;
}

void EnemyAI::MoveToRandomPoint(std::function<void()> moveComplete) {
  randomMove = Rng().Range(kWanderDelayMin, kWanderDelayMax);
  wander_ = engine::Tweens::Sequence();
  wander_.SetLink(gameObject());
  wander_.AppendInterval(randomMove).AppendCallback([this, moveComplete] {
    RandomPoint(transform().position(), lookRadius, dir);
    randomMove = Rng().Range(kWanderDelayMin, kWanderDelayMax);
    // moveComplete must not begin the next step itself: wander_ would then hold the new sequence,
    // and the Kill below would end it.
    if (moveComplete) moveComplete();
    wander_.Kill();
  });
}

bool EnemyAI::RandomPoint(engine::Vector3 center, float range, engine::Vector3& result) {
  result = engine::Vector3::zero();
  const int32_t areas = agent ? agent->areaMask : engine::NavMesh::AllAreas;
  bool found = false;
  for (int i = 0; i < kPointAttempts && !found; ++i) {
    const float r = Rng().InsideUnitCircle().x;
    // Only x varies: center.x 10, range 5 and r -0.4 give x 8.
    const engine::Vector3 candidate(center.x + r * range, 0, center.z);
    engine::NavMeshHit hit;
    if (engine::NavMesh::SamplePosition(candidate, hit, range, areas)) {
      result = hit.position;
      found = true;
    }
  }
  if (agent) agent->SetDestination(result);
  return found;
}

// Turns by a share of the remaining angle: a frame of 0.02 s at the default rate of 3 covers 6
// percent. The cap at 1 keeps a long frame from overshooting, and a near-zero direction is ignored
// because it gives no heading.
void EnemyAI::Rotate(engine::Vector3 direction) {
  if (direction.sqrMagnitude() < 1e-8f) return;
  const engine::Quaternion to = engine::Quaternion::LookRotation(direction, engine::Vector3::up());
  transform().SetRotation(engine::Quaternion::Slerp(
      transform().rotation(), to, std::min(engine::Time::deltaTime() * smooothRotationTime, 1.0f)));
}

void EnemyAI::Attack() { engine::Log::Info("ATK"); }

void EnemyAI::OnChange(engine::Transform* /*parasitic*/) {
  engine::Log::Info("AAAAAA");
  if (agent) agent->SetEnabled(false);
  if (rb) {
    // Weightless and kinematic first, so the body neither falls nor gets pushed while its removal
    // is pending.
    rb->useGravity = false;
    rb->isKinematic = true;
    engine::Destroy(rb.get());
  }
  SetEnabled(false);
}
