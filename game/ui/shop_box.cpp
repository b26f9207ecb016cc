/*
 * Sells and equips skins. ShopBox builds one card per catalogue entry, shows the chosen skin on a
 * preview stage and points its shared buttons at that card. A card's click handlers change the
 * stored skin record or the worn skin, then announce it on the observer bus; the box answers by
 * refreshing the cards and the preview. Ownership and video counts live in the controller's
 * record, which is reached through SkinRecord and must be saved with SaveSkinRecord after a
 * change. UnlockShopBox is a separate box that runs a close action once.
 */
#include "game/ui/shop_box.h"

#include <any>
#include <string>

#include "engine/content/resources.h"
#include "engine/content/type_registry.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/prefs/preferences_store.h"
#include "engine/ui/sprite.h"
#include "game/core/data/data_manager.h"
#include "game/core/game_controller.h"
#include "game/core/observer.h"
#include "game/core/observer_name.h"
#include "game/screens/path_prefabs.h"
#include "game/services/advertisements.h"

ENGINE_REGISTER_COMPONENT(ShopSlot) {
  t.Field("bgLock", &ShopSlot::bgLock);
  t.Field("bgUnlock", &ShopSlot::bgUnlock);
  t.Field("bgSelected", &ShopSlot::bgSelected);
  t.Field("bgWatchAds", &ShopSlot::bgWatchAds);
  t.Field("icon", &ShopSlot::icon);
  t.Field("border", &ShopSlot::border);
  t.Field("question", &ShopSlot::question);
  t.Field("levelUnlockText", &ShopSlot::levelUnlockText);
  t.Field("goldText", &ShopSlot::goldText);
  t.Field("adsAmountText", &ShopSlot::adsAmountText);
  t.Field("btnLock", &ShopSlot::btnLock);
  t.Field("anim", &ShopSlot::anim);
  t.Method("OnClickViewSkin", &ShopSlot::OnClickViewSkin);
  t.Method("OnClickBuySkin", &ShopSlot::OnClickBuySkin);
  t.Method("OnClickUse", &ShopSlot::OnClickUse);
  t.Method("OnClickWatchAds", &ShopSlot::OnClickWatchAds);
}

ENGINE_REGISTER_COMPONENT(ShopBox) {
  t.Base<BaseBox>();
  t.Field("scrollRect", &ShopBox::scrollRect);
  t.Field("arrowLeft", &ShopBox::arrowLeft);
  t.Field("arrowRight", &ShopBox::arrowRight);
  t.Field("parentSlot", &ShopBox::parentSlot);
  t.Field("shopSlot", &ShopBox::shopSlot);
  t.Field("parentSkin", &ShopBox::parentSkin);
  t.Field("btnSelect", &ShopBox::btnSelect);
  t.Field("btnSelected", &ShopBox::btnSelected);
  t.Field("btnBuyCoin", &ShopBox::btnBuyCoin);
  t.Field("btnBuyAds", &ShopBox::btnBuyAds);
  t.Field("statusText", &ShopBox::statusText);
  t.Field("adsStatusText", &ShopBox::adsStatusText);
  t.Field("goldText", &ShopBox::goldText);
  t.Field("previewStage", &ShopBox::previewStage);
  t.Field("previewCamera", &ShopBox::previewCamera);
  t.Field("previewImage", &ShopBox::previewImage);
  t.Field("previewSize", &ShopBox::previewSize);
  t.Field("previewStagePosition", &ShopBox::previewStagePosition);
  t.Field("previewTurnSpeed", &ShopBox::previewTurnSpeed);
  t.Field("slotSpacing", &ShopBox::slotSpacing);
}

ENGINE_REGISTER_COMPONENT(UnlockShopBox) { t.Base<BaseBox>(); }

namespace {

// A distinct type for each box class, so that each gets its own entry among the runtime's globals.
template <class T>
struct KeptBox {
  engine::Ref<T> ref;
};

void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
void SetActive(const engine::Ref<engine::Button>& b, bool on) {
  if (b) b->gameObject().SetActive(on);
}
void SetActive(const engine::Ref<engine::Text>& t, bool on) {
  if (t) t->gameObject().SetActive(on);
}
void SetText(const engine::Ref<engine::Text>& t, const std::string& text) {
  if (t) t->text = text;
}

// Null without a controller or a database, so callers test the result before using it.
const ShopDatabase* Catalogue() {
  GameController* controller = GameController::Instance();
  return controller ? controller->shopDatabase.get() : nullptr;
}

// One of two required videos watched gives "Watch", a line break and "1/2". A skin without a
// counter gives an empty string, which blanks the label.
std::string WatchProgressOf(SkinType skin) {
  const ShopUnlockData* record = ShopBox::SkinRecord();
  const SkinWatchAdsData* ads = record ? record->GetSkinWatchAdsData(skin) : nullptr;
  return ads ? ShopTexts::WatchProgress(ads->amoundWatched, ads->requireWatchAd) : std::string();
}

bool Owns(SkinType skin) {
  const ShopUnlockData* record = ShopBox::SkinRecord();
  return record && record->GetShopDataObject(skin);
}

engine::PreferencesStore& Prefs() { return engine::Runtime::Current().prefs(); }

// Setting the layer on the root alone would leave the model's child parts on their old layers, so
// the whole tree is walked.
void SetLayerOfTree(engine::GameObject& go, int layer) {
  go.SetLayer(layer);
  for (int i = 0; i < go.transform().childCount(); ++i)
    SetLayerOfTree(go.transform().GetChild(i)->gameObject(), layer);
}

}  // namespace

namespace ShopTexts {
std::string LevelUnlock(int32_t level) { return "Unlock Lv" + std::to_string(level); }
std::string WatchProgress(int32_t watched, int32_t needed) {
  return "Watch\n" + std::to_string(watched) + "/" + std::to_string(needed);
}
std::string Price(int32_t price) { return std::to_string(price); }
}  // namespace ShopTexts

// ---- ShopSlot ----------------------------------------------------------------------------

void ShopSlot::Init(const ShopDataObject& record) {
  // Init can run again on a live card, and callers may pass the card's own dataObject. It resets
  // texts, icon tint and lock marks but picks no background, so a SetState call has to follow.
  dataObject = record;
  SetText(levelUnlockText, ShopTexts::LevelUnlock(record.levelUnlock));
  SetText(adsAmountText, WatchProgressOf(record.skinType));
  SetText(goldText, ShopTexts::Price(record.price));
  if (icon && !record.skinIcon.empty()) icon->sprite = engine::Sprites::Load(record.skinIcon);
  // A skin that unlocks at level 5 is ahead at level amount 4: black icon, question mark, no
  // preview. At 5 it is shown normally.
  const bool ahead = DataManager::LevelAmount() < record.levelUnlock;
  SetActive(btnLock, ahead);
  SetActive(question, ahead);
  if (icon) icon->color = ahead ? engine::Color::black() : engine::Color::white();
  allowView = !ahead;
}

void ShopSlot::ShowOnly(const engine::Ref<engine::GameObject>& background) {
  // Walks pointers to the four references, so one background is turned on and the others off in a
  // single pass. Unassigned ones are skipped by SetActive.
  for (const engine::Ref<engine::GameObject>* bg : {&bgLock, &bgUnlock, &bgSelected, &bgWatchAds})
    SetActive(*bg, bg->get() == background.get());
}

// Unlike the other states this leaves allowView as Init set it, so a skin whose level is reached
// can be previewed before it is bought.
void ShopSlot::SetStateLock() { ShowOnly(bgLock); }

void ShopSlot::SetStateUnLock() {
  allowView = true;
  SetActive(question, false);
  ShowOnly(bgUnlock);
}

void ShopSlot::SetStateSelected() {
  allowView = true;
  SetActive(question, false);
  ShowOnly(bgSelected);
}

void ShopSlot::SetStateWatchAds() {
  allowView = true;
  SetActive(question, false);
  ShowOnly(bgWatchAds);
}

void ShopSlot::SetActiveBorder(bool on) { SetActive(border, on); }

void ShopSlot::OnClickViewSkin() {
  if (allowView) {
    Observer::Instance().Notify(ObserverName::VIEW_SKIN, this);
  } else if (anim) {
    // Rewound first, so that each tap on a locked card plays the animation from its beginning.
    anim->Rewind();
    anim->Play();
  }
}

void ShopSlot::OnClickBuySkin() {
  ShopUnlockData* record = ShopBox::SkinRecord();
  // Without a record there is nowhere to store the skin, so nothing changes and no topic is sent.
  if (!record) return;
  // The skin and its price change together, or not at all.
  engine::PreferencesStore::Group purchase(Prefs());
  SetStateUnLock();
  // Keeps one entry per skin in the record if the purchase is triggered again.
  if (!record->GetShopDataObject(dataObject.skinType))
    record->unlockDataObjects.push_back(dataObject);
  ShopBox::SaveSkinRecord();
  // No gold is taken in this method. The topic goes out while the preferences group is still open,
  // so what its observers store during the call belongs to the same group.
  Observer::Instance().Notify(ObserverName::UNLOCK_SKIN, this);
}

void ShopSlot::OnClickUse() {
  SetStateSelected();
  // Stored before the topic goes out, because the box's preview compares against the worn skin to
  // choose between its select and selected buttons.
  DataManager::currentSkin(dataObject.skinType);
  Observer::Instance().Notify(ObserverName::USE_SKIN, this);
}

void ShopSlot::OnClickWatchAds() {
  Advertisements* ads = Advertisements::Instance();
  if (!ads) return;
  const engine::Ref<ShopSlot> self(this);
  // Copied out of the card, so a finished video still counts for this skin when the card has been
  // destroyed meanwhile.
  const ShopDataObject skin = dataObject;
  ads->ShowRewardedVideo(
      [self, skin](bool completed) {
        // An unfinished video changes neither the count nor the display.
        if (!completed) return;
        engine::Log::Info("Show Video Reward");
        ShopUnlockData* record = ShopBox::SkinRecord();
        if (!record) return;
        Observer& bus = Observer::Instance();
        {
          // The count and the unlock it completes are saved as one.
          engine::PreferencesStore::Group unlock(Prefs());
          if (SkinWatchAdsData* watch = record->GetSkinWatchAdsData(skin.skinType)) {
            ++watch->amoundWatched;
            ShopBox::SaveSkinRecord();
            if (self) SetText(self->adsAmountText, WatchProgressOf(skin.skinType));
            // With 3 videos required, the first two only raise the count and the third makes 3 >=
            // 3 and unlocks. The ownership test stops later videos from adding the skin again.
            if (watch->amoundWatched >= watch->requireWatchAd &&
                !record->GetShopDataObject(skin.skinType)) {
              if (self) self->SetStateUnLock();
              record->unlockDataObjects.push_back(skin);
              ShopBox::SaveSkinRecord();
              // Leads the box to refresh the cards and preview this skin, so the skin must already
              // be in the record.
              if (self) bus.Notify(ObserverName::UNLOCK_SKILL_WITH_ADS, self.get());
            }
          }
        }
        // Sent for each completed video with a record, whether or not it unlocked the skin, so
        // that the box can update the progress text.
        if (self) bus.Notify(ObserverName::SHOP_WATCH_ADS_COMPLETE, self.get());
      },
      "BUY_SKIN_WITH_ADS");
}

// ---- ShopBox -----------------------------------------------------------------------------

engine::Ref<ShopBox>& ShopBox::instance() {
  return engine::Runtime::Current().Global<KeptBox<ShopBox>>().ref;
}

ShopBox* ShopBox::Setup() { return SetupBox(instance(), Game::PathPrefabs::SHOP_BOX); }

void ShopBox::Awake() {
  BaseBox::Awake();
  Observer& bus = Observer::Instance();
  bus.AddObserver(ObserverName::VIEW_SKIN, CallBackObserver(this, &ShopBox::OnClickViewSkin));
  bus.AddObserver(ObserverName::UNLOCK_SKIN, CallBackObserver(this, &ShopBox::OnUnlockSkin));
  // Both ways of unlocking, coins and videos, end in the same handler.
  bus.AddObserver(ObserverName::UNLOCK_SKILL_WITH_ADS,
                  CallBackObserver(this, &ShopBox::OnUnlockSkin));
  bus.AddObserver(ObserverName::SHOP_WATCH_ADS_COMPLETE,
                  CallBackObserver(this, &ShopBox::ShopWatchAdsCompeleted));
  bus.AddObserver(ObserverName::USE_SKIN, CallBackObserver(this, &ShopBox::OnUseSkin));
  if (scrollRect)
    scrollRect->onValueChanged.AddListener(*this, [this](engine::Vector2 p) { OnScroll(p); });
  if (previewCamera && previewImage && previewSize > 0) {
    // One texture is shared: the camera draws into it and the image shows it through a sprite.
    previewTexture_ = std::make_shared<engine::UITexture>(previewSize, previewSize);
    previewCamera->targetTexture = previewTexture_;
    previewImage->sprite = engine::Sprites::Create(previewTexture_);
  }
}

void ShopBox::Start() {
  BaseBox::Start();
  // Not in Awake: the box's tree is still being built then.
  if (previewStage) {
    // Detached, the stage no longer follows the box. That is why OnEnable and OnDisable switch it
    // and OnDestroy destroys it explicitly.
    previewStage->transform().SetParent(nullptr, false);
    previewStage->transform().SetPosition(previewStagePosition);
    // Brings the stage in line with the box, which may have been shown or hidden before Start ran.
    previewStage->SetActive(gameObject().activeInHierarchy());
  }
}

void ShopBox::OnEnable() {
  BaseBox::OnEnable();
  if (previewStage) previewStage->SetActive(true);
}

void ShopBox::OnDisable() {
  BaseBox::OnDisable();
  if (previewStage) previewStage->SetActive(false);
}

void ShopBox::Update() {
  // Uses unscaled time, so the model keeps turning while the game is paused.
  if (parentSkin && previewTurnSpeed != 0)
    parentSkin->Rotate({0, previewTurnSpeed * engine::Time::unscaledDeltaTime(), 0});
}

void ShopBox::OnDestroy() {
  // The stage is no longer a child of the box, so destroying the box would leave it in the scene.
  if (previewStage) engine::Destroy(previewStage.get());
  Observer& bus = Observer::Instance();
  // Mirrors the registrations in Awake one for one; a topic added there needs its removal here, or
  // the bus would keep a callback to a destroyed box.
  bus.RemoveObserver(ObserverName::VIEW_SKIN, CallBackObserver(this, &ShopBox::OnClickViewSkin));
  bus.RemoveObserver(ObserverName::UNLOCK_SKIN, CallBackObserver(this, &ShopBox::OnUnlockSkin));
  bus.RemoveObserver(ObserverName::UNLOCK_SKILL_WITH_ADS,
                     CallBackObserver(this, &ShopBox::OnUnlockSkin));
  bus.RemoveObserver(ObserverName::SHOP_WATCH_ADS_COMPLETE,
                     CallBackObserver(this, &ShopBox::ShopWatchAdsCompeleted));
  bus.RemoveObserver(ObserverName::USE_SKIN, CallBackObserver(this, &ShopBox::OnUseSkin));
}

void ShopBox::Show() {
  BaseBox::Show();
  // The cards are created on the first showing only. Later showings reuse them and refresh their
  // state below.
  if (!init) {
    init = true;
    if (const ShopDatabase* shop = Catalogue(); shop && shopSlot) {
      for (const ShopDataObject& record : shop->shopDataObjects) {
        engine::GameObject* go = engine::Instantiate(*shopSlot, parentSlot.get());
        ShopSlot* card = go ? go->GetComponent<ShopSlot>() : nullptr;
        // The cards come from one template, so if the first has no ShopSlot the rest would fail
        // too. The loop stops after removing the stray object.
        if (!card) {
          engine::Log::Error("ShopBox: the card template '" + shopSlot->path() +
                             "' carries no ShopSlot");
          if (go) engine::Destroy(go);
          break;
        }
        if (auto* rect = go->GetComponent<engine::RectTransform>()) {
          rect->SetAnchorMin({0, 0.5f});
          rect->SetAnchorMax({0, 0.5f});
          // The card is not in the list yet, so the list's size is its index. A spacing of 200
          // gives x = 100, 300, 500 and so on, half a step in from the left edge.
          rect->SetAnchoredPosition({slotSpacing * (float(shopSlots.size()) + 0.5f), 0});
        }
        card->Init(record);
        shopSlots.emplace_back(card);
      }
    }
  }
  if (parentSlot)
    if (auto* content = parentSlot->GetComponent<engine::RectTransform>())
      content->SetSizeDelta({slotSpacing * float(shopSlots.size()), content->sizeDelta().y});
  ApplyCardStates(true);
}

void ShopBox::ApplyCardStates(bool showing) {
  const ShopDatabase* shop = Catalogue();
  const SkinType worn = DataManager::currentSkin();
  const int32_t gold = DataManager::Gold();
  ShopSlot* wornCard = nullptr;
  for (const engine::Ref<ShopSlot>& ref : shopSlots) {
    ShopSlot* card = ref.get();
    if (!card) continue;
    const ShopDataObject* entry =
        shop ? shop->GetShopDataObject(card->dataObject.skinType) : nullptr;
    // Rereads the catalogue entry, because prices or levels may differ from the card's copy. A
    // skin no longer listed keeps its own data.
    card->Init(entry ? *entry : card->dataObject);
    const ShopDataObject& skin = card->dataObject;
    if (Owns(skin.skinType)) {
      card->SetStateUnLock();
      if (skin.skinType == worn) {
        // Replaces the unlocked look just set; only an owned skin can become the worn card.
        card->SetStateSelected();
        wornCard = card;
      }
      continue;
    }
    // Videos are offered from half the price up to just below it: at price 500 that is 250 to 499
    // gold, provided the level is reached. Integer division rounds an odd price down, so 501
    // starts at 250 too.
    const int32_t half = skin.price / 2;
    if (gold >= half && gold < skin.price && DataManager::LevelAmount() >= skin.levelUnlock)
      card->SetStateWatchAds();
    else
      card->SetStateLock();
  }
  // Only an opening shop jumps to the worn skin. After an unlock the caller previews the new skin
  // itself.
  if (showing && wornCard) {
    ScrollTo(*wornCard);
    Preview(*wornCard);
  }
}

void ShopBox::ScrollTo(const ShopSlot& card) {
  // In the strip's own units: while the panel pops in from scale 0 the scroll view's
  // world-space bounds are empty. The cards' row is anchored at the view's left edge.
  auto* view = scrollRect ? scrollRect->GetComponent<engine::RectTransform>() : nullptr;
  auto* content = parentSlot ? parentSlot->GetComponent<engine::RectTransform>() : nullptr;
  // With a single card the division by size - 1 below would be by zero, and there is nothing to
  // scroll to anyway.
  if (!view || !content || shopSlots.size() < 2) return;
  // The part of the strip that does not fit the view. A strip of 1000 in a view of 600 hides 400;
  // card 2 of 5, counted from 0, gives t = 0.5 and moves the strip to x = -200.
  const float hidden = content->rect().size().x - view->rect().size().x;
  if (hidden <= 0) return;
  for (size_t i = 0; i < shopSlots.size(); ++i)
    if (shopSlots[i].get() == &card) {
      // Ends any leftover scroll motion, which would otherwise carry the strip away from the
      // position set next.
      scrollRect->StopMovement();
      const float t = float(i) / float(shopSlots.size() - 1);
      content->SetAnchoredPosition({-t * hidden, content->anchoredPosition().y});
      OnScroll({t, 0});
      return;
    }
}

ShopSlot* ShopBox::SlotOf(const std::any& data) const {
  // The cast needs the exact type, so publishers must send a plain ShopSlot pointer. Other
  // payloads give null and the handlers skip their card step.
  if (const auto* card = std::any_cast<ShopSlot*>(&data)) return *card;
  return nullptr;
}

void ShopBox::OnClickViewSkin(const std::any& data) {
  if (ShopSlot* card = SlotOf(data)) Preview(*card);
}

void ShopBox::OnUnlockSkin(const std::any& data) {
  // States first, preview second: the preview moves the border and fills the buttons for the card
  // that was just unlocked.
  ApplyCardStates(false);
  if (ShopSlot* card = SlotOf(data)) Preview(*card);
}

void ShopBox::ShopWatchAdsCompeleted(const std::any& data) {
  // Only the texts are refreshed, so the model on the stage is not created anew after each video.
  if (ShopSlot* card = SlotOf(data)) RefreshPreviewTexts(*card);
}

void ShopBox::OnUseSkin(const std::any& data) {
  ShopSlot* card = SlotOf(data);
  for (const engine::Ref<ShopSlot>& ref : shopSlots) {
    if (!ref) continue;
    ref->Init(ref->dataObject);
    // Each card goes back to its plain state first, which takes the selected look off the skin
    // worn before; the chosen card then gets it.
    if (Owns(ref->dataObject.skinType))
      ref->SetStateUnLock();
    else
      ref->SetStateLock();
  }
  if (card) {
    card->SetStateSelected();
    Preview(*card);
  }
}

void ShopBox::RefreshPreviewTexts(const ShopSlot& card) {
  SetText(statusText, ShopTexts::LevelUnlock(card.dataObject.levelUnlock));
  SetText(adsStatusText, WatchProgressOf(card.dataObject.skinType));
  SetText(goldText, ShopTexts::Price(card.dataObject.price));
}

void ShopBox::Preview(ShopSlot& card) {
  // The buttons are shared by all cards. Without clearing them, a tap would also act on the skins
  // previewed earlier.
  for (const engine::Ref<engine::Button>* b : {&btnBuyAds, &btnBuyCoin, &btnSelect, &btnSelected})
    if (*b) (*b)->onClick.RemoveAllListeners();
  // The buttons may outlast the card, so the listeners hold a reference and test it on each click.
  const engine::Ref<ShopSlot> target(&card);
  if (btnBuyAds)
    btnBuyAds->onClick.AddListener([target] {
      if (target) target->OnClickWatchAds();
    });
  if (btnBuyCoin)
    btnBuyCoin->onClick.AddListener([target] {
      if (target) target->OnClickBuySkin();
    });
  if (btnSelect)
    btnSelect->onClick.AddListener([target] {
      if (target) target->OnClickUse();
    });

  // Clears the border everywhere because the previously previewed card is not remembered.
  for (const engine::Ref<ShopSlot>& ref : shopSlots)
    if (ref) ref->SetActiveBorder(false);
  card.SetActiveBorder(true);

  // One model at a time stands on the stage; the old one goes before its replacement is created. A
  // skin without a template leaves the stage empty.
  if (currentSkin) engine::Destroy(currentSkin.get());
  currentSkin = nullptr;
  if (card.dataObject.skinTemplate && parentSkin)
    currentSkin = engine::Instantiate(*card.dataObject.skinTemplate, parentSkin.get());
  // Only the preview camera draws the model, and it draws nothing else.
  if (currentSkin && previewCamera)
    SetLayerOfTree(*currentSkin, previewCamera->gameObject().layer());

  RefreshPreviewTexts(card);

  const ShopDataObject& skin = card.dataObject;
  const int32_t gold = DataManager::Gold();
  const bool owned = Owns(skin.skinType);
  // Starts from all four hidden, so each branch below only has to turn on its own button.
  SetActive(btnSelect, false);
  SetActive(btnSelected, false);
  SetActive(btnBuyCoin, false);
  SetActive(btnBuyAds, false);
  if (DataManager::CurrentLevel() < skin.levelUnlock) {
    SetActive(statusText, true);
    return;
  }
  SetActive(statusText, false);
  if (owned && skin.skinType == DataManager::currentSkin()) {
    SetActive(btnSelected, true);
  } else if (owned) {
    SetActive(btnSelect, true);
  } else if (gold < skin.price / 2 || gold >= skin.price ||
             DataManager::LevelAmount() < skin.levelUnlock) {
    SetActive(btnBuyCoin, true);
    // At price 500, 200 gold shows this button greyed out and 500 makes it clickable. With 300
    // gold and the level reached, the video button appears instead.
    if (btnBuyCoin) btnBuyCoin->interactable = gold >= skin.price;
  } else {
    SetActive(btnBuyAds, true);
  }
}

void ShopBox::OnScroll(engine::Vector2 position) {
  const float p = position.x;
  // Near the left end only the right arrow shows: a position of 0.05 hides the left one, while 0.5
  // shows both.
  if (p < 0.1f) {
    SetActive(arrowLeft, false);
    SetActive(arrowRight, true);
  } else {
    SetActive(arrowLeft, true);
    SetActive(arrowRight, !(p > 1));
  }
}

// Acts only on a record that owns nothing, and returns true only if it changed it. Without skin1
// in the catalogue the record stays as it is.
bool ShopBox::MendSkinRecord(ShopUnlockData& record, const ShopDatabase& shop) {
  if (!record.unlockDataObjects.empty()) return false;
  const ShopDataObject* first = shop.GetShopDataObject(SkinType::skin1);
  if (!first) return false;
  record.unlockDataObjects.push_back(*first);
  for (const ShopDataObject& e : shop.shopDataObjects)
    if (!record.GetSkinWatchAdsData(e.skinType))
      record.skinWatchAdsDatas.push_back(SkinWatchAdsData{e.skinType, 0, e.adsUnlockAmount});
  engine::Log::Warning(
      "ShopBox: the skin record owned no skin (its save was damaged); it is rebuilt with skin1 "
      "owned before the shop changes it");
  return true;
}

ShopUnlockData* ShopBox::SkinRecord() {
  GameController* controller = GameController::Instance();
  if (!controller) return nullptr;
  // The repair runs on each access, so callers get a mended record; once a skin is owned it
  // returns at its first test. It changes memory only, until the next save.
  if (const ShopDatabase* shop = Catalogue()) MendSkinRecord(controller->skinUnlock, *shop);
  // Points at the controller's own record rather than a copy, so edits take effect at once but
  // reach storage only through SaveSkinRecord.
  return &controller->skinUnlock;
}

void ShopBox::SaveSkinRecord() {
  if (ShopUnlockData* record = SkinRecord()) DataManager::StringSkinUnlock(*record);
}

// ---- UnlockShopBox -----------------------------------------------------------------------

engine::Ref<UnlockShopBox>& UnlockShopBox::instance() {
  return engine::Runtime::Current().Global<KeptBox<UnlockShopBox>>().ref;
}

UnlockShopBox* UnlockShopBox::Setup() {
  return SetupBox(instance(), Game::PathPrefabs::UNLOCK_SHOP_BOX);
}

void UnlockShopBox::Hide() {
  BaseBox::Hide();
  RunActionClose();
}

void UnlockShopBox::ActionDoOff() { RunActionClose(); }

void UnlockShopBox::RunActionClose() {
  // Moved out and cleared before the call, so the action runs once even if closing reaches both
  // Hide and ActionDoOff, or if the action closes the box again.
  std::function<void()> action = std::move(actionClose);
  actionClose = nullptr;
  if (action) action();
}
