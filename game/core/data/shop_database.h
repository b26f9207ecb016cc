#pragma once
// ShopDatabase: the skin shop's catalogue (content/Data/ShopDatabase.json), in shop order.

#include <vector>

#include "game/core/data/shop_data_object.h"

struct ShopDatabase {
  static constexpr const char* kResourcePath = "Data/ShopDatabase";

  std::vector<ShopDataObject> shopDataObjects;

  // First entry for that skin, or nullptr.
  const ShopDataObject* GetShopDataObject(SkinType skinType) const;
};
