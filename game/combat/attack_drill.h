#pragma once
// AttackDrill: makes the attack on its object strike `target` whenever the attack allows,
// as an owner would, for the weapon range scene and content checks. Game characters
// decide for themselves and never carry one.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "game/combat/bullet_owner.h"

class AttackDrill : public engine::Behaviour {
 public:
  engine::Ref<engine::Transform> target;
  BulletOwner owner = BulletOwner::Enemy;
  float startAfter = 0;  // seconds before the first attack
  int32_t damage = 1;
  float cooldown = 1;

  void Start() override;
  void Update() override;
};
