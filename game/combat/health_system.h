#pragma once
// HealthSystem: the health model behind the player's health bar. A current and a maximum
// health plus a list of shield layers (oldest first) that absorb damage before health does:
// permanent layers stay until emptied, temporary ones vanish when their time runs out,
// fading ones drain over their time. ShieldDisplay draws the shield strip next to the
// slider handle; LengthMarkingController draws the bar as segments of
// `standardLengthMarkingUnit` life each, both from the model's callbacks.
//
// Layers are owned by the model: make them with AttachShield<Layer>(amount[, time]), which
// builds the layer for this model and adds it (AddShieldBehavior).

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/ui/image.h"
#include "game/combat/player_health.h"
#include "game/ui/bars.h"

class HealthSystem;

// Callbacks without arguments, called in the order added.
struct HealthSignal {
  std::vector<std::function<void()>> listeners;
  void Add(std::function<void()> fn) { listeners.push_back(std::move(fn)); }
  void Raise() const {
    for (const auto& fn : listeners)
      if (fn) fn();
  }
};

class Shielding {
 public:
  explicit Shielding(HealthSystem* system) : _healthSystem(system) {}
  virtual ~Shielding() = default;
  // One frame of `deltaTime` game seconds; the base does nothing.
  virtual void Step(float /*deltaTime*/) {}

  HealthSystem* _healthSystem = nullptr;
  float shieldAmount = 0;
};

class PermanentShielding : public Shielding {
 public:
  PermanentShielding(float amount, HealthSystem* system) : Shielding(system) {
    shieldAmount += amount;
  }
  void GainShieldPermanently(float a) { shieldAmount += a; }
};

class TemporaryShielding : public Shielding {
 public:
  TemporaryShielding(float amount, float t, HealthSystem* system) : Shielding(system), time(t) {
    shieldAmount += amount;
  }
  void GainShieldForPeriod(float s, float t) {
    shieldAmount += s;
    time = t;
  }
  void Step(float deltaTime) override;

  float time = 0;
  std::function<void()> finishingGainShield;  // not raised
};

class FadingShielding : public Shielding {
 public:
  FadingShielding(float amount, float t, HealthSystem* system) : Shielding(system), time(t) {
    shieldAmount += amount;
  }
  void GainShieldForPeriod(float s, float t) {
    shieldAmount += s;
    time = t;
  }
  void Step(float deltaTime) override;

  float time = 0;
};

class HealthSystem : public engine::Behaviour, public IPlayerHealth {
 public:
  float maxHealth = 100;
  float currentHealth = 100;
  float recordedHealth = 0;
  std::vector<std::unique_ptr<Shielding>> shields;
  engine::Ref<HealthBarUI> healthBarUI;

  HealthSignal onShieldGain, onAllShieldLost, onShieldPossesion, onHealthValueChanged,
      onHealthValueAssign, onNewMaxHealthAssign;

  float CurrentShield() const;
  float TotalLife() const { return currentHealth + CurrentShield(); }
  bool IsDeath() override;

  void AssignStartedValue(float max) override;
  void AssignNewMaxHealth(float h);
  void AssignNewValue(float current, float max) override;
  float TakeDamage(float damage) override;
  void GainHealth(float h) override;
  void AddPermanentShield(float amount) override { AttachShield<PermanentShielding>(amount); }
  Shielding* AddShieldBehavior(std::unique_ptr<Shielding> layer);
  void AssignRecordedHealth();

  template <class Layer, class... Args>
  Layer* AttachShield(Args... args) {
    auto layer = std::make_unique<Layer>(static_cast<float>(args)..., this);
    return static_cast<Layer*>(AddShieldBehavior(std::move(layer)));
  }

  void Awake() override;
  void Update() override;
};

class ShieldDisplay : public engine::Behaviour {
 public:
  engine::Ref<HealthSystem> healthSystem;
  engine::Ref<engine::Image> shieldDisplayUI;
  engine::Ref<engine::Transform> front;
  engine::Ref<engine::Transform> rear;
  engine::Vector3 startPosition;

  void Start() override;
  void DisplayShield();
  void UnableShieldUI();

 private:
  float HandleX() const;
};

struct LengthMarking {
  engine::Ref<engine::GameObject> gameObject;
  engine::Ref<engine::Transform> front;
  engine::Ref<engine::Transform> rear;
  engine::Ref<engine::Image> image;
};

class LengthMarkingController : public engine::Behaviour {
 public:
  float standardLengthMarkingUnit = 100;
  engine::Ref<HealthSystem> healthSystem;
  engine::Ref<engine::Transform> healthBarFront;
  engine::Ref<engine::Transform> healthBarRear;
  // An inactive object copied for each segment: a filled Image, its first child the front
  // end marker and its second the rear one.
  engine::Ref<engine::GameObject> lengthMarkingTemplate;
  engine::Ref<engine::Transform> lengthMarkingPosition;
  engine::Ref<engine::Transform> lengthMarkingInstanceParent;
  std::vector<LengthMarking> lengthMarkings;
  int lastLengthMarking = -1;  // index of the partly filled end segment
  float recordedLife = 0;
  engine::Vector3 handlePosition;

  void Awake() override;
  void Start() override;

  void CreateLengthMarkingObject(float value, float max);
  void LengthMarkingInitialization();
  void LengthMarkingReinitialization();
  void UpdateLengthMarking();
  void Rescale(float length);
  float LastFill() const;

 private:
  LengthMarking* AddSegment(int index, float max);
  void RemoveLast();
  void DestroyAll();
};
