#pragma once
// EnemyDemo: turns a guard's movement and perception into animator parameters and small
// effects: the walking speed ("speedPercent", "Move", the weight of layer 1), the
// exclamation mark and "Surprised" when it becomes alert, "attack", and "Death" with the
// death effect. It also hides the tutorial hand once the guard is bitten or dies.
//
// EventAnim sits on an animated body and relays the clips' events (the blow, the end of a
// beam, a footstep) back to the game.

#include "engine/anim/animator.h"
#include "engine/content/resources.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

class BaseCharacter;
class Enemy;
class EnemyVision;
class LazerAttack;
class VisionTarget;

class EnemyDemo : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> handTutorial;
  engine::TemplatePtr exclama_template;
  engine::TemplatePtr death_fx_template;
  engine::Ref<EnemyVision> enemy;
  engine::Ref<engine::Animator> animator;
  engine::Ref<Enemy> enemyControll;

  engine::Animator* enemyAnimator() const { return animator.get(); }

  void StopAnimation();

  void OnDeath();
  void OnAlert(engine::Vector3 point);
  void OnSeen(VisionTarget*, int) {}
  void OnDetect(VisionTarget*, int) {}
  void OnTouch(VisionTarget*) {}
  void OnAttack();
  void OnMindControll();

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void HideHand();
};

class EventAnim : public engine::Behaviour {
 public:
  bool footSounOn = false;
  engine::Ref<BaseCharacter> character;
  engine::Ref<LazerAttack> lazerAttack;

  void AttackEvent();
  void StopLazerBeam();
  void Foot();
};
