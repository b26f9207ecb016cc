#pragma once
// The pick-up items. An item is a component on a copy of the factory's item object; its
// ItemEffect acts on the player's object at once (ItemFactory::Create applies it) through an
// effect component (item_effects.h). The item object itself stays in the scene afterwards.
//
//   ItemHP     heals by the player's totalHp
//   ItemSpeed  +5 speed, replacing an earlier speed effect (so it never stacks)
//   ItemArmor  armour of half the player's totalHp, replacing an earlier armour effect
//   ItemDamge  removes a damage effect
//   ItemPower  removes a damage effect, or, with none, a speed effect

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"

class BaseItem : public engine::Behaviour {
 public:
  engine::Ref<engine::Transform> target;

  // Set-up after the item is made; no item kind needs any.
  virtual void LoadItem() {}
  virtual void LoadUIItem() {}
  // Acts on `target` (the player's object).
  virtual void ItemEffect(engine::GameObject& /*target*/) {}
  void setTarget(engine::Transform* t) { target = t; }
};

class ItemHP : public BaseItem {
 public:
  void ItemEffect(engine::GameObject& target) override;
};

class ItemSpeed : public BaseItem {
 public:
  static constexpr int32_t kSpeedBonus = 5;
  void ItemEffect(engine::GameObject& target) override;
};

class ItemArmor : public BaseItem {
 public:
  static constexpr float kArmorShare = 0.5f;  // of the player's totalHp
  void ItemEffect(engine::GameObject& target) override;
};

class ItemDamge : public BaseItem {
 public:
  void ItemEffect(engine::GameObject& target) override;
};

class ItemPower : public BaseItem {
 public:
  void ItemEffect(engine::GameObject& target) override;
};

// Destroys the first live component of type T on `go` (one not already on its way out);
// false when there was none.
template <class T>
bool RemoveLiveEffect(engine::GameObject& go) {
  for (T* effect : go.GetComponents<T>()) {
    if (effect->IsDestroyPending() || effect->IsDestroyed()) continue;
    engine::Destroy(effect);
    return true;
  }
  return false;
}
