#pragma once
// LevelTutorial: in the maps that teach something, a hand points at an enemy (or the boss)
// when play starts; touch is held off for 3 s, then the first tap ends the tutorial.
// HandTutorial keeps the hand turned toward the camera.

#include <any>

#include "engine/core/component.h"
#include "engine/core/object.h"

class LevelTutorial : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> targetEnemy;
  engine::Ref<engine::GameObject> handTutorial;
  engine::Ref<engine::GameObject> fightBossText;
  engine::Ref<engine::GameObject> handTargetBoss;
  bool showTutorialComplete = false;

  void OnShowTutorial(const std::any& data);

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool subscribed_ = false;
};

class HandTutorial : public engine::Behaviour {
 public:
  void LateUpdate() override;
};
