#pragma once
// STAND-IN: the minimum this branch needs; the owner's version replaces it at merge.
// The skin shop as the HUD reaches it: the shop box behind the shop button, the one-time
// box that announces the shop, and the card whose purchase ("UNLOCK_SKILL") the HUD pays.

#include <functional>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/core/data/shop_data_object.h"
#include "game/ui/base_box.h"

class ShopSlot : public engine::Behaviour {
 public:
  ShopDataObject dataObject;
};

class ShopBox : public BaseBox {
 public:
  static engine::Ref<ShopBox>& instance();
  static ShopBox* Setup();
  void Show() override;
};

class UnlockShopBox : public BaseBox {
 public:
  static engine::Ref<UnlockShopBox>& instance();
  // Run after the box hides.
  std::function<void()> actionClose;
  static UnlockShopBox* Setup();
  void Hide() override;
};
