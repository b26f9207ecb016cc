#pragma once
// The skin shop: a box with a horizontal strip of cards, one per skin of the shop
// catalogue, and a preview of the selected card's skin on the parasite with the buttons
// that apply to it: buy with coins, watch a video towards the unlock, wear it, or "worn".
//
// Per skin: not reachable (level too low: a silhouette with a lock, tapping shakes it) ->
// for coins (the coin button, usable once the player has the price) or for videos (while
// the player has half the price but not all of it, and has reached the skin's level) ->
// owned -> worn. Ownership and watch counts only grow; the watch count is saved per skin,
// so the videos may be spread over several launches.
//
// Topics, each carrying the `ShopSlot*` concerned:
//   "VIEW_SKIN"               a card tapped while it may be previewed
//   "UNLOCK_SKILL"            bought with coins: the HUD takes the price from the coins
//   "UNLOCK_SKILL_WITH_ADS"   the last required video watched (no coins are taken)
//   "SHOP_WATCH_ADS_COMPLETE" every video watched in the shop
//   "USE_SKIN"                the skin put on: the player changes its look
// A purchase (the skin record and the price the HUD takes while "UNLOCK_SKILL" is
// delivered) and a video unlock are each one group of writes in the progress store, so a
// game killed in the middle keeps all of it or none of it.
//
// The skin record belongs to the game controller. After a damaged save that record owns
// nothing for the session; the shop then mends it as a fresh start would build it (skin1
// owned, a watch counter per catalogue skin) before it writes anything, so that a purchase
// can never store a record without skin1 over the save.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/content/template.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/render/render_components.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_texture.h"
#include "game/core/data/shop_data_object.h"
#include "game/core/data/shop_database.h"
#include "game/core/data/shop_unlock_data.h"
#include "game/ui/base_box.h"

// The texts of a card and of the preview.
namespace ShopTexts {
std::string LevelUnlock(int32_t level);                      // "Unlock Lv{0}"
std::string WatchProgress(int32_t watched, int32_t needed);  // "Watch\n{0}/{1}"
std::string Price(int32_t price);                            // "{0}"
}  // namespace ShopTexts

class ShopSlot : public engine::Behaviour {
 public:
  ShopDataObject dataObject;
  engine::Ref<engine::GameObject> bgLock, bgUnlock, bgSelected, bgWatchAds;
  engine::Ref<engine::Image> icon;
  engine::Ref<engine::GameObject> border;
  engine::Ref<engine::GameObject> question;
  engine::Ref<engine::Text> levelUnlockText, goldText, adsAmountText;
  engine::Ref<engine::GameObject> btnLock;
  engine::Ref<engine::Animation> anim;  // the shake of a card that may not be previewed
  bool allowView = true;

  void Init(const ShopDataObject& record);
  void SetStateLock();
  void SetStateUnLock();
  void SetStateSelected();
  void SetStateWatchAds();
  void SetActiveBorder(bool on);

  // The card itself.
  void OnClickViewSkin();
  // The preview's buttons, wired by the box to the previewed card.
  void OnClickBuySkin();
  void OnClickUse();
  void OnClickWatchAds();

 private:
  void ShowOnly(const engine::Ref<engine::GameObject>& background);
};

class ShopBox : public BaseBox {
 public:
  static engine::Ref<ShopBox>& instance();

  engine::Ref<engine::ScrollRect> scrollRect;
  engine::Ref<engine::GameObject> arrowLeft, arrowRight;
  engine::Ref<engine::Transform> parentSlot;
  engine::TemplatePtr shopSlot;  // the card
  engine::Ref<engine::Transform> parentSkin;
  engine::Ref<engine::GameObject> currentSkin;  // the preview model shown now
  engine::Ref<engine::Button> btnSelect, btnSelected, btnBuyCoin, btnBuyAds;
  engine::Ref<engine::Text> statusText, adsStatusText, goldText;
  std::vector<engine::Ref<ShopSlot>> shopSlots;
  bool init = false;

  // The preview is drawn by its own camera, which looks at `parentSkin` (on a stage far
  // from the level) and draws into `previewImage`'s texture. The model is put on the
  // camera's layer, the one layer the camera draws.
  // The stage leaves the canvas when the box wakes (it is a 3D set, not UI) and is shown
  // and hidden with the box; the model turns slowly on it.
  engine::Ref<engine::GameObject> previewStage;
  engine::Ref<engine::Camera> previewCamera;
  engine::Ref<engine::Image> previewImage;
  int32_t previewSize = 512;  // texture pixels a side
  engine::Vector3 previewStagePosition{0, -5000, 0};
  float previewTurnSpeed = 30;  // degrees a second, real clock
  // Cards sit side by side on the strip, this far apart (canvas units).
  float slotSpacing = 260;

  // The box, created on first use and activated (nothing without its template).
  static ShopBox* Setup();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void Show() override;

  // Topic handlers.
  void OnClickViewSkin(const std::any& data);
  void OnUnlockSkin(const std::any& data);
  void ShopWatchAdsCompeleted(const std::any& data);
  void OnUseSkin(const std::any& data);

  // The strip scrolled to the normalised position `position`.
  void OnScroll(engine::Vector2 position);
  // The card state rule for every card; with `showing`, the worn skin's card is previewed.
  void ApplyCardStates(bool showing);
  void Preview(ShopSlot& card);
  // Scrolls the strip so that the card shows (the first at the left end, the last at the
  // right end).
  void ScrollTo(const ShopSlot& card);

  // The skin record the shop works on (the game controller's), mended first if a damaged
  // save left it owning nothing; nullptr without a game controller.
  static ShopUnlockData* SkinRecord();
  // Saves the skin record (mended first).
  static void SaveSkinRecord();
  // Makes a record that owns nothing into the record a first start builds from `shop`,
  // keeping its watch counts. False when it needed no mending.
  static bool MendSkinRecord(ShopUnlockData& record, const ShopDatabase& shop);

 private:
  ShopSlot* SlotOf(const std::any& data) const;
  void RefreshPreviewTexts(const ShopSlot& card);
  engine::UITexturePtr previewTexture_;
};

class UnlockShopBox : public BaseBox {
 public:
  static engine::Ref<UnlockShopBox>& instance();
  // Run once after the box closes (by Hide or by its close button).
  std::function<void()> actionClose;

  static UnlockShopBox* Setup();
  void Hide() override;
  void ActionDoOff() override;

 private:
  void RunActionClose();
};
