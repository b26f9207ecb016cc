#pragma once
// EnemyBody: the plainest enemy there is: it stands where it was put, can be bitten,
// taken, controlled, hurt and killed, and does nothing else: none of the guard's patrol,
// senses or registry runs. Tests of the player and possession use it as the body to bite.

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "game/enemies/enemy.h"

class EnemyBody : public Enemy {
 public:
  // Read back by tests and tools.
  bool parasitized = false;
  bool visionRemoved = false;
  engine::Ref<engine::GameObject> controlledBy;
  engine::Transform* parasite = nullptr;

  void Move(engine::Vector3 dir) override;
  void Attack() override;
  void OnChange(engine::Transform* parasitic) override;
  void OnControlled(engine::GameObject* owner) override;
  void TakeDamage(int32_t damage) override;
  void UnParasitic() override;
  void RemoveVision() override;
  engine::Animator* HostAnimator() override;

  void Awake() override {}
  void Start() override;
  void Update() override {}
  void OnDestroy() override {}

 private:
  void Die();
};
