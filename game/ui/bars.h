#pragma once
// The bars: ProcessController (a value in [0, maxValue] shown through OnUpdate), the boss
// bar HealthBar on top of it (an immediate fill plus a slow trailing fill, die and full
// events), and HealthBarUI (a slider that eases to each new health).

#include <functional>

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/tween/tween_handle.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "game/ui/behaviour_controller.h"

class ProcessController : public BehaviourController {
 public:
  float maxValue = 100;
  float currentsValue = 0;

  // Clamps into [0, maxValue], stores it and tweens the shown value there from the
  // previous one (OnUpdate on every step, onComplete at the end).
  void EditValue(float value, Done onComplete = nullptr);
  // Clamps, stores, and calls OnUpdate once.
  void SetValue(float value);
  virtual void OnUpdate(float /*value*/) {}

 protected:
  float Clamp(float value) const;
};

class HealthBar : public ProcessController {
 public:
  using Die = std::function<void()>;
  using Full = std::function<void()>;
  Die dieEvent;
  Full fullEvent;
  engine::Ref<engine::Transform> ui;
  // The slow trailing fill and the immediate one.
  engine::Ref<engine::Image> healthBar;
  engine::Ref<engine::Image> realHP;
  engine::Ref<engine::Transform> target;
  bool startWithFull = false;
  bool needFollowCamera = true;

  float max() const { return maxValue; }
  float HP() const { return currentsValue; }

  void SetTarget(engine::Transform* t) { target = t; }
  void SetMaxHP(float h);
  void SetCurrentHP(float v);
  void PlusMax(int v);
  void ChangeHP(float damage);
  void OnUpdate(float value) override;

  void Awake() override;
  void Update() override;
  void LateUpdate() override;
};

class HealthBarUI : public engine::Behaviour {
 public:
  engine::Ref<engine::Slider> slider;

  void SetMaxHealth(float h);
  void SetHealth(float h);
  void SetValue(float max, float value);

  void Awake() override;
  void LateUpdate() override;

 private:
  engine::TweenHandle tween_;
};
