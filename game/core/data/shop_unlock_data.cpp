/*
 * Registers the two parts of the saved skin record and finds entries in either by skin. The const
 * and non-const getters run the same search; the non-const ones let a caller edit an entry in
 * place, which changes only the record in memory.
 */
#include "game/core/data/shop_unlock_data.h"

#include "engine/content/resources.h"  // asset traits of ShopDataObject::skinTemplate
#include "engine/content/type_registry.h"
#include "game/core/data/first_with_key.h"

// These names are keys in players' saves: under a changed name, a stored count would be ignored
// and read as its default.
ENGINE_REGISTER_RECORD(SkinWatchAdsData) {
  t.Field("skinType", &SkinWatchAdsData::skinType);
  t.Field("amoundWatched", &SkinWatchAdsData::amoundWatched);
  t.Field("requireWatchAd", &SkinWatchAdsData::requireWatchAd);
}

ENGINE_REGISTER_RECORD(ShopUnlockData) {
  t.Field("unlockDataObjects", &ShopUnlockData::unlockDataObjects);
  t.Field("skinWatchAdsDatas", &ShopUnlockData::skinWatchAdsDatas);
}

const ShopDataObject* ShopUnlockData::GetShopDataObject(SkinType skinType) const {
  return FirstWithKey(unlockDataObjects, &ShopDataObject::skinType, skinType);
}

// Adding to unlockDataObjects may move its entries, so do not keep this pointer across a
// push_back.
ShopDataObject* ShopUnlockData::GetShopDataObject(SkinType skinType) {
  return FirstWithKey(unlockDataObjects, &ShopDataObject::skinType, skinType);
}

const SkinWatchAdsData* ShopUnlockData::GetSkinWatchAdsData(SkinType skinType) const {
  return FirstWithKey(skinWatchAdsDatas, &SkinWatchAdsData::skinType, skinType);
}

SkinWatchAdsData* ShopUnlockData::GetSkinWatchAdsData(SkinType skinType) {
  return FirstWithKey(skinWatchAdsDatas, &SkinWatchAdsData::skinType, skinType);
}
