#pragma once
// ShopUnlockData: the player's skin record, saved whole by the progress store: the skins
// owned (copies of their shop entries) and the advert progress per skin. A new record has
// both lists empty.

#include <vector>

#include "game/core/data/shop_data_object.h"
#include "game/core/data/skin_watch_ads_data.h"

struct ShopUnlockData {
  std::vector<ShopDataObject> unlockDataObjects;
  std::vector<SkinWatchAdsData> skinWatchAdsDatas;

  // The owned copy of that skin, or nullptr when the skin is not owned.
  const ShopDataObject* GetShopDataObject(SkinType skinType) const;
  ShopDataObject* GetShopDataObject(SkinType skinType);
  // The first advert counter of that skin, or nullptr.
  const SkinWatchAdsData* GetSkinWatchAdsData(SkinType skinType) const;
  SkinWatchAdsData* GetSkinWatchAdsData(SkinType skinType);
};
