#pragma once
// IPlayerHealth: what the player's floating health bar does with the player's hits. The
// bar's model keeps its own shields and drives what the bar shows; the player keeps its
// own hit points alongside (so a bar that is missing changes nothing of the game). The
// player finds it on the object CreateController.CreateHealbar makes.

class IPlayerHealth {
 public:
  virtual ~IPlayerHealth() = default;
  // Full at `max`.
  virtual void AssignStartedValue(float max) = 0;
  // The whole hit; the model's shields take it first.
  virtual void TakeDamage(float damage) = 0;
  // Health items.
  virtual void GainHealth(float health) = 0;
  // Armor items: a shield layer that lasts until it is used up.
  virtual void AddPermanentShield(float amount) = 0;
  // Revival: current and maximum at once.
  virtual void AssignNewValue(float current, float max) = 0;
};
