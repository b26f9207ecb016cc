#include "game/core/data/shop_database.h"

// resources.h gives TemplatePtr its asset traits: skinTemplate is read and written as a
// resource path. Every file that registers a TemplatePtr field must include it.
#include "engine/content/resources.h"
#include "engine/content/type_registry.h"
#include "game/core/data/first_with_key.h"

ENGINE_REGISTER_RECORD(ShopDataObject) {
  t.Field("skinType", &ShopDataObject::skinType);
  t.Field("levelUnlock", &ShopDataObject::levelUnlock);
  t.Field("price", &ShopDataObject::price);
  t.Field("adsUnlockAmount", &ShopDataObject::adsUnlockAmount);
  t.Field("skinTemplate", &ShopDataObject::skinTemplate);
  t.Field("skinIcon", &ShopDataObject::skinIcon);
}

ENGINE_REGISTER_RECORD(ShopDatabase) { t.Field("shopDataObjects", &ShopDatabase::shopDataObjects); }

const ShopDataObject* ShopDatabase::GetShopDataObject(SkinType skinType) const {
  return FirstWithKey(shopDataObjects, &ShopDataObject::skinType, skinType);
}
