#pragma once
// What the player character calls on the health model behind its floating bar. The player
// keeps its own hit-point arithmetic; this model decides what the bar shows, with shield
// layers that absorb hits first.

class IPlayerHealth {
 public:
  virtual ~IPlayerHealth() = default;
  // Set-up and revive: full health of `max`, bar at max of max.
  virtual void AssignStartedValue(float max) = 0;
  virtual void AssignNewValue(float current, float max) = 0;
  // A hit: shields absorb first (newest layer first). Returns the health lost.
  virtual float TakeDamage(float damage) = 0;
  // Healing, capped at the maximum.
  virtual void GainHealth(float amount) = 0;
  // Armour: a permanent shield layer worth `amount`.
  virtual void AddPermanentShield(float amount) = 0;
  virtual bool IsDeath() = 0;
};
