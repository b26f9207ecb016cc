#pragma once
// ShopDataObject: one skin in the shop. The progress store also keeps copies of these for
// the skins a player owns; of a stored copy only skinType is read back.

#include <cstdint>
#include <string>

#include "engine/content/template.h"
#include "game/core/data/skin_type.h"

struct ShopDataObject {
  SkinType skinType = SkinType::skin1;  // key
  int32_t levelUnlock = 0;              // level from which the shop offers the skin
  int32_t price = 0;                    // in coins
  int32_t adsUnlockAmount = 0;          // rewarded adverts that unlock it instead
  engine::TemplatePtr skinTemplate;     // the skin's model (object template, by path)
  std::string skinIcon;                 // sprite resource path of the shop card's icon
};
