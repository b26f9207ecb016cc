/*
 * Fills the progress store first, then hangs four independent one-shot timers on the scene's
 * clock: coins, fountain, shop and preview. Only the last depends on another, since it looks for
 * the box that the shop timer creates and does nothing if there is none.
 */
#include "game/ui/shop_demo.h"

#include "engine/content/type_registry.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/timing/timers.h"
#include "engine/ui/button.h"
#include "game/core/create_controller.h"
#include "game/core/data/data_manager.h"
#include "game/ui/shop_box.h"
#include "game/ui/ui_manager.h"

ENGINE_REGISTER_COMPONENT(ShopDemo) {
  t.Field("gold", &ShopDemo::gold);
  t.Field("level", &ShopDemo::level);
  t.Field("dropCoins", &ShopDemo::dropCoins);
  t.Field("dropAt", &ShopDemo::dropAt);
  t.Field("body", &ShopDemo::body);
  t.Field("coinTarget", &ShopDemo::coinTarget);
  t.Field("fountain", &ShopDemo::fountain);
  t.Field("fountainAt", &ShopDemo::fountainAt);
  t.Field("fountainControl", &ShopDemo::fountainControl);
  t.Field("shopAt", &ShopDemo::shopAt);
  t.Field("previewSkin", &ShopDemo::previewSkin);
  t.Field("previewAt", &ShopDemo::previewAt);
}

void ShopDemo::Start() {
  DataManager::Gold(gold);
  DataManager::CurrentLevel(level);
  DataManager::LevelAmount(level);
  // Adding zero coins leaves the store alone and only redraws the counter, which may already show
  // the amount from before the lines above.
  if (UIManager* hud = UIManager::Instance()) hud->UpdateCoin(0);
  engine::Timers& timers = engine::Runtime::Current().timers();
  timers.After(this, dropAt, [this] {
    if (CreateController* factory = CreateController::Instance())
      factory->CreateCoin(dropCoins, body, coinTarget.get());
  });
  timers.After(this, fountainAt, [this] {
    if (fountainControl)
      fountainControl->PlayControlledParticles(
          {float(engine::Screen::width()) * 0.5f, float(engine::Screen::height()) * 0.5f},
          fountain);
  });
  timers.After(this, shopAt, [] {
    if (ShopBox* box = ShopBox::Setup()) box->Show();
  });
  timers.After(this, previewAt, [this] {
    ShopBox* box = ShopBox::instance().get();
    if (!box) return;
    // A card without a matching skin is passed over, so an unknown `previewSkin` changes nothing.
    for (const engine::Ref<ShopSlot>& card : box->shopSlots)
      if (card && card->dataObject.skinType == previewSkin) {
        box->ScrollTo(*card);
        // Pressing the card's own button takes the same route as a tap, so the card's rules for
        // previewing still apply.
        if (auto* b = card->GetComponent<engine::Button>()) b->Press();
      }
  });
}
