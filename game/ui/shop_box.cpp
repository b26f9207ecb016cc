// STAND-IN: the minimum this branch needs; the owner's version replaces it at merge.
#include "game/ui/shop_box.h"

#include "engine/content/type_registry.h"
#include "engine/core/runtime.h"
#include "game/screens/path_prefabs.h"

ENGINE_REGISTER_COMPONENT(ShopSlot) {}
ENGINE_REGISTER_COMPONENT(ShopBox) { t.Base<BaseBox>(); }
ENGINE_REGISTER_COMPONENT(UnlockShopBox) { t.Base<BaseBox>(); }

namespace {
template <class T>
engine::Ref<T>& Kept() {
  struct Box {
    engine::Ref<T> box;
  };
  return engine::Runtime::Current().Global<Box>().box;
}
}  // namespace

engine::Ref<ShopBox>& ShopBox::instance() { return Kept<ShopBox>(); }
ShopBox* ShopBox::Setup() { return SetupBox(instance(), Game::PathPrefabs::SHOP_BOX); }
void ShopBox::Show() { BaseBox::Show(); }

engine::Ref<UnlockShopBox>& UnlockShopBox::instance() { return Kept<UnlockShopBox>(); }
UnlockShopBox* UnlockShopBox::Setup() {
  return SetupBox(instance(), Game::PathPrefabs::UNLOCK_SHOP_BOX);
}
void UnlockShopBox::Hide() {
  BaseBox::Hide();
  if (actionClose) actionClose();
}
