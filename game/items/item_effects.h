#pragma once
// The effect components an item leaves on the player's object. Keeping an effect on the
// player (rather than on the item) is what makes a second item of a kind replace the first:
// the item removes the old effect before it adds its own. A speed effect gives its bonus
// back when it is destroyed; since destruction lands at the end of the frame, a replacement
// first adds the new bonus and then takes the old one away, so the bonus never stacks.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/timing/disposable.h"

class PlayerController;

// The player controller on the effect's object, or nullptr.
PlayerController* EffectPlayer(const engine::Component& effect);

class ItemEffectHP : public engine::Behaviour {
 public:
  // Heals the player by n (its own hit points are not capped) and shows its health bar.
  void PlusHP(int32_t n);
};

class ItemArmorEffect : public engine::Behaviour {
 public:
  // Gives the player n armour (and a permanent shield of n on its bar) and shows the bar.
  void PlusArmor(int32_t n);
};

class ItemEffectSpeed : public engine::Behaviour {
 public:
  int32_t m_Speed = 0;  // what this effect added to the player's speed

  // Adds `speed` to the player's speed and turns its speed trail on. No time limit:
  // `timeEffect` is not used.
  void AddSpeed(int32_t speed, float timeEffect);
  // Takes m_Speed back off the player.
  void OnDestroy() override;

 private:
  engine::Disposable timer_;
};

class ItemEffectDamge : public engine::Behaviour {
 public:
  int32_t m_Damage = 0;

  // Remembers the damage and removes itself after `timeEffect` seconds; changes nothing else.
  void AddDamge(int32_t damage, float timeEffect);
  void OnDestroy() override;

 private:
  engine::Disposable timer_;
};
