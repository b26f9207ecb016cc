#pragma once
// EnemyVision: the senses of a guard. Every frame it decides whether the guard sees,
// half-sees or touches a VisionTarget and moves the Enemy on the same object between its
// states: a sight alerts it, a sight held for detect_time (or a near sight) makes it
// chase, a quarry out of sight for follow_time is given up. Its callbacks tell the
// animation driver what happened; the distance code is 0 (touching), 1 (seen near),
// 2 (seen far) or 3 (detected through a chasing neighbour).
//
// Noise reaches only the visions in the list (GetAll): a guard leaves it when it dies,
// and the player takes it out when it takes the guard over or bites it.
//
// Without an Enemy on its object a vision is a stand-alone detector that only reports.

#include <cstdint>
#include <vector>

#include "engine/content/resources.h"
#include "engine/core/event.h"
#include "engine/core/layers.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

class Enemy;
class VisionCone;
class VisionTarget;

class EnemyVision : public engine::Behaviour {
 public:
  float vision_angle = 30;  // full cone angle, degrees
  float vision_range = 10;
  float vision_near_range = 5;
  float vision_height_above = 1;
  float vision_height_below = 10;
  float touch_range = 1;
  int32_t vision_mask = engine::LayerMask::Everything;
  bool group_detect = false;
  float detect_time = 1;
  float alerted_time = 10;
  float follow_time = 10;
  bool dont_return = false;
  engine::Ref<engine::Transform> eye;
  engine::TemplatePtr vision_template;
  engine::TemplatePtr
      death_fx_template;  // carried by templates; the animation driver spawns its own

  engine::Event<VisionTarget*, int> onSeeTarget;
  engine::Event<VisionTarget*, int> onDetectTarget;
  engine::Event<VisionTarget*> onTouchTarget;
  engine::Event<engine::Vector3> onAlert;
  engine::Event<> onDeath;
  engine::Event<> onAttack;
  engine::Event<> onMindControll;

  // run-time
  engine::Ref<Enemy> enemy;
  engine::Ref<VisionTarget> seen_character;
  engine::Ref<VisionCone> vision;
  float detect_timer = 0;
  float vision_timer = 0;
  float wait_timer = 0;

  bool CanSeeObject(const engine::Transform& obj, float range, float angle) const;
  bool CanSeeVisionTarget(const VisionTarget* t) const;
  bool CanSeeVisionTargetNear(const VisionTarget* t) const;
  bool CanTouchObject(const engine::Transform& obj) const;
  VisionTarget* CanSeeAnyVisionTarget() const;
  int GetSeenDistance(const engine::Transform& obj) const;

  void Alert(VisionTarget* target);
  void Alert(engine::Vector3 point);
  void Chase(VisionTarget* target);
  void ResumeDefault();
  void Stop();
  void WaitFor(float time);
  void PauseVisionFor(float time) { wait_timer = time; }
  engine::Vector3 GetEye() const;
  Enemy* GetEnemy() const { return enemy.get(); }
  void OnDeath();

  static const std::vector<EnemyVision*>& GetAll();
  static EnemyVision* GetNearest(engine::Vector3 pos, float range);
  static std::vector<EnemyVision*> GetAllInRange(engine::Vector3 pos, float range);
  static void RemoveEnemy(EnemyVision* vision);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void DetectVisionTarget();
  void DetectOtherEnemies();
  void DetectTouchTarget();
  void UpdateAlert(float dt);
  void UpdateChase(float dt);
  void UpdateConfused();
  void StandAlone(float dt);
};
