#pragma once
// EnemyAI: a simple roaming chaser. While its ray fan (FieldOfView) meets nothing of a
// target layer it wanders: every 2 to 5 s it heads for a random reachable point within
// lookRadius. As soon as the fan meets a target layer it runs at its one designer-given
// target and, within stoppingDistance, goes through an attack cycle that only logs "ATK"
// (once per atlkCooldown seconds); it never deals damage.
//
// Seeing a target cuts the pending wander step short without its completion, so the wander
// flag stays set: a chaser that has once seen its target no longer wanders, and stands
// wherever it was when the target left its fan.

#include <functional>

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/timing/routine.h"
#include "engine/tween/sequence_handle.h"
#include "game/player/base_character.h"

namespace engine {
class NavMeshAgent;
class Rigidbody;
}  // namespace engine

class FieldOfView;

class EnemyAI : public BaseCharacter {
 public:
  // A wander step waits a delay drawn from [kWanderDelayMin, kWanderDelayMax] seconds.
  static constexpr float kWanderDelayMin = 2;
  static constexpr float kWanderDelayMax = 5;
  // Candidate points tried for one wander step.
  static constexpr int kPointAttempts = 30;

  // ---- designer fields ----
  float smooothRotationTime = 3;  // turn rate factor
  engine::Ref<FieldOfView> fieldOfView;
  engine::Ref<engine::NavMeshAgent> agent;
  engine::Ref<engine::Transform> target;  // the one target it runs to
  float stoppingDistance = 1;             // attack distance; the agent's while chasing
  engine::Ref<engine::Rigidbody> rb;
  float atlkCooldown = 1;  // seconds between attack cycles

  // ---- run-time state ----
  engine::Vector3 startPos;  // recorded on the first frame
  engine::Quaternion startRotation = engine::Quaternion::identity();
  engine::Vector3 destination;
  bool doMove = false;    // a wander step is pending
  bool doAtk = false;     // the attack cooldown is running
  bool hasDelay = false;  // nothing sets it
  float randomMove = 0;   // last wander delay
  engine::Vector3 dir;    // last wander point; while chasing, target to enemy

  void Rotate(engine::Vector3 direction) override;
  void Move(engine::Vector3) override {}
  // Logs "ATK"; nothing else.
  void Attack() override;
  // Logs "AAAAAA" and gives the body up: agent off, rigid body removed, component off.
  void OnChange(engine::Transform* parasitic);

  // One wander step after a random delay: a new wander point, then moveComplete.
  void MoveToRandomPoint(std::function<void()> moveComplete);
  // The nearest reachable point to one of up to 30 random candidates on a line through
  // center along x (within range of it); the agent heads there, or to the world origin
  // when every candidate failed (result zero, false).
  bool RandomPoint(engine::Vector3 center, float range, engine::Vector3& result);
  // Wander or chase, by what the fan sees this frame.
  void Destination();

  void Start() override;
  void Update() override;

 private:
  engine::Routine AttackCooldown();
  engine::SequenceHandle wander_;
};
