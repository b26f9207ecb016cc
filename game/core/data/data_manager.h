#pragma once
// DataManager: the player's progress, kept in the runtime's preferences store under fixed
// keys. These keys and their stored forms are every installed player's save: never rename
// a key or change what it holds.
//
//   "CurrentLevel"    int     level map to load, 1-based            (default 1)
//   "LevelAmountKey"  int     level number shown to the player      (default 1)
//   "GOLD"            int     coin balance                          (default 0)
//   "CurrentSkin"     string  worn skin by name, "skin1" .. "skin7" (default skin1)
//   "UnlockShop"      int     1 once the shop button is unlocked    (default 0)
//   "SkinUnlockKey"   string  ShopUnlockData in the engine's record JSON form
//
// Each property is a getter and a setter of the same name (DataManager::Gold() reads,
// DataManager::Gold(500) writes). Every write is committed when it is made; the worn skin
// and the skin record are also made durable at once. Main thread only.

#include "engine/core/event.h"
#include "game/core/data/shop_database.h"
#include "game/core/data/shop_unlock_data.h"
#include "game/core/data/skin_type.h"

class DataManager {
 public:
  DataManager() = delete;

  static constexpr const char* kCurrentLevelKey = "CurrentLevel";
  static constexpr const char* kLevelAmountKey = "LevelAmountKey";
  static constexpr const char* kGoldKey = "GOLD";
  static constexpr const char* kCurrentSkinKey = "CurrentSkin";
  static constexpr const char* kUnlockShopKey = "UnlockShop";
  static constexpr const char* kSkinUnlockKey = "SkinUnlockKey";
  // A skin record that cannot be read is kept under this key (or "<key>-2", "-3", ... when
  // taken) before "SkinUnlockKey" is deleted, so that support can still recover it.
  static constexpr const char* kSkinUnlockDamagedKey = "SkinUnlockKey.damaged";

  static int CurrentLevel();
  static void CurrentLevel(int value);
  static int LevelAmount();
  static void LevelAmount(int value);
  static int Gold();
  // Stores the balance, then raises OnChangeBrain.
  static void Gold(int value);
  // A stored name that names no skin (or none at all) reads as skin1.
  static SkinType currentSkin();
  static void currentSkin(SkinType value);
  // True only when the stored value is exactly 1.
  static bool unlockShop();
  static void unlockShop(bool value);

  // Raised after every change of Gold (no arguments). One per runtime.
  static engine::Event<>& OnChangeBrain();

  // The saved skin record. On the first start it is built from the shop catalogue (skin1
  // owned, one advert counter per catalogue skin at 0 of its adsUnlockAmount) and saved.
  // A stored record is read as far as it can be (see ReadSkinRecord): unknown fields are
  // ignored, bad values are dropped with a warning, and the stored text is left as it is
  // until the record is next written. Text that is not a record at all is logged, kept
  // aside and deleted, and an empty record is returned (not saved); the next call builds
  // a fresh one. The no-argument form reads
  // the catalogue from content (ShopDatabase::kResourcePath) when it needs it.
  static ShopUnlockData GetSkinUnlockSave();
  static ShopUnlockData GetSkinUnlockSave(const ShopDatabase& shopDatabase);
  // Saves the whole record under "SkinUnlockKey" (call after every change to it). A record
  // that owns no skin is refused (logged): every real record owns skin1.
  static void StringSkinUnlock(const ShopUnlockData& skinUnlock);
};
