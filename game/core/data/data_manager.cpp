/*
 * Reads and writes the player's progress through the current runtime's preferences store, keeping
 * no values of its own. Plain values go straight to their keys, with a default when nothing is
 * stored. The skin record takes a longer path: stored text goes through ReadSkinRecord, absent
 * text leads to a first record built from the shop catalogue, and unreadable text is set aside.
 * Callers get the record by value, so a change to it lasts only once it is passed to
 * StringSkinUnlock.
 */
#include "game/core/data/data_manager.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/resources.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/json/record_json.h"
#include "engine/prefs/preferences_store.h"
#include "game/core/data/skin_record_reader.h"

namespace {

// The runtime-wide part of the progress store: just the coin event.
struct DataManagerState {
  engine::Event<> onChangeBrain;
};

// Looked up on each call instead of cached, so the store is the one of whichever runtime is
// current at that moment.
engine::PreferencesStore& Prefs() { return engine::Runtime::Current().prefs(); }

// A value outside the name table gives an empty string, which the currentSkin setter takes as its
// sign to refuse.
std::string SkinName(SkinType skin) {
  for (auto& [name, value] : engine::EnumNames<SkinType>::Get())
    if (value == int32_t(skin)) return name;
  return {};
}

std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (auto& p : parts) out += (out.empty() ? "" : "; ") + p;
  return out;
}

// Keeps an unreadable record under the first free "SkinUnlockKey.damaged[-N]" key.
std::string KeepAside(const std::string& text) {
  engine::PreferencesStore& prefs = Prefs();
  std::string key = DataManager::kSkinUnlockDamagedKey;
  // With the base key and "-2" both taken, the loop stops at "-3", so a text set aside earlier is
  // not overwritten.
  for (int n = 2; prefs.HasKey(key); ++n)
    key = std::string(DataManager::kSkinUnlockDamagedKey) + "-" + std::to_string(n);
  prefs.SetString(key, text);
  return key;
}

ShopUnlockData BuildFirstRecord(const ShopDatabase* shop) {
  ShopUnlockData record;
  if (!shop) {
    engine::Log::Error(
        "DataManager: there is no shop catalogue to build the skin record from; no skin is "
        "owned until it loads");
    return record;
  }
  // The first skin is always owned.
  if (const ShopDataObject* first = shop->GetShopDataObject(SkinType::skin1))
    record.unlockDataObjects.push_back(*first);
  // A skin listed twice in the catalogue gets two counters here; GetSkinWatchAdsData then finds
  // the earlier one.
  for (const ShopDataObject& entry : shop->shopDataObjects)
    record.skinWatchAdsDatas.push_back(SkinWatchAdsData{entry.skinType, 0, entry.adsUnlockAmount});
  if (record.unlockDataObjects.empty()) {
    // Saving it would make the mistake permanent: the record is only built once.
    engine::Log::Error(
        "DataManager: the shop catalogue has no skin1 entry; the new skin record is not saved");
    return record;
  }
  DataManager::StringSkinUnlock(record);
  return record;
}

ShopUnlockData ReadSkinUnlock(const std::function<const ShopDatabase*()>& catalogue) {
  engine::PreferencesStore& prefs = Prefs();
  const std::string text = prefs.GetString(DataManager::kSkinUnlockKey);
  // The catalogue callback runs only on this branch, so a start with a saved record does not load
  // the shop catalogue for it.
  if (text.empty()) return BuildFirstRecord(catalogue());

  SkinRecordRead read = ReadSkinRecord(text);
  // Stale templates and dropped values only cause warnings; the record is used with whatever was
  // readable.
  if (read.isRecord) {
    const std::string key = std::string("\"") + DataManager::kSkinUnlockKey + "\"";
    if (!read.staleTemplates.empty())
      engine::Log::Warning(
          "DataManager: the skin record under " + key +
          " names skin templates that no longer load (not used): " + Join(read.staleTemplates));
    if (!read.dropped.empty())
      engine::Log::Warning("DataManager: the skin record under " + key +
                           " holds values this build cannot read; they are dropped and the "
                           "rest is kept: " +
                           Join(read.dropped));
    return std::move(read.record);
  }
  const std::string& error = read.error;

  // The copy is written before the original is deleted, and the single Save below covers both
  // changes. With the key gone, the next call finds no text and builds a first record.
  const std::string asideKey = KeepAside(text);
  prefs.DeleteKey(DataManager::kSkinUnlockKey);
  prefs.Save();
  engine::Log::Error(
      "<color=red>JSON DATA_HEROES not correct</color> DataManager: the skin record under \"" +
      std::string(DataManager::kSkinUnlockKey) + "\" could not be read (" + error +
      "); its text is kept under \"" + asideKey + "\" and a new record is made at the next start");
  // This record owns no skin, so StringSkinUnlock refuses it as it stands and it cannot take the
  // place of the first record still to be built.
  return ShopUnlockData{};
}

}  // namespace

int DataManager::CurrentLevel() { return Prefs().GetInt(kCurrentLevelKey, 1); }
void DataManager::CurrentLevel(int value) { Prefs().SetInt(kCurrentLevelKey, value); }

int DataManager::LevelAmount() { return Prefs().GetInt(kLevelAmountKey, 1); }
void DataManager::LevelAmount(int value) { Prefs().SetInt(kLevelAmountKey, value); }

int DataManager::Gold() { return Prefs().GetInt(kGoldKey, 0); }
void DataManager::Gold(int value) {
  // The balance is stored before the event is raised, so a listener that calls Gold() reads the
  // new value. The event is raised even when the value is unchanged.
  Prefs().SetInt(kGoldKey, value);
  OnChangeBrain().Invoke();
}

SkinType DataManager::currentSkin() {
  const std::string stored = Prefs().GetString(kCurrentSkinKey, "");
  for (auto& [name, value] : engine::EnumNames<SkinType>::Get())
    if (name == stored) return SkinType(value);
  return SkinType::skin1;
}

void DataManager::currentSkin(SkinType value) {
  const std::string name = SkinName(value);
  if (name.empty()) {
    engine::Log::Error("DataManager: SkinType " + std::to_string(int32_t(value)) +
                       " names no skin; \"" + kCurrentSkinKey + "\" is left as it was");
    return;
  }
  Prefs().SetString(kCurrentSkinKey, name);
  Prefs().Save();
}

bool DataManager::unlockShop() { return Prefs().GetInt(kUnlockShopKey, 0) == 1; }
void DataManager::unlockShop(bool value) { Prefs().SetInt(kUnlockShopKey, value ? 1 : 0); }

engine::Event<>& DataManager::OnChangeBrain() {
  return engine::Runtime::Current().Global<DataManagerState>().onChangeBrain;
}

ShopUnlockData DataManager::GetSkinUnlockSave() {
  // Declared outside the lambda so that the loaded catalogue stays alive while BuildFirstRecord
  // works through the raw pointer.
  std::shared_ptr<const ShopDatabase> shop;
  return ReadSkinUnlock([&shop]() -> const ShopDatabase* {
    shop = engine::Runtime::Current().resources().LoadRecord<ShopDatabase>(
        ShopDatabase::kResourcePath);
    return shop.get();
  });
}

ShopUnlockData DataManager::GetSkinUnlockSave(const ShopDatabase& shopDatabase) {
  return ReadSkinUnlock([&shopDatabase] { return &shopDatabase; });
}

void DataManager::StringSkinUnlock(const ShopUnlockData& skinUnlock) {
  // skin1 is always owned: a record without any skin is what a damaged save leaves in
  // memory, and storing it would cost the player the save it stands in for.
  if (skinUnlock.unlockDataObjects.empty()) {
    engine::Log::Error(
        std::string("DataManager: a skin record that owns no skin is not saved; \"") +
        kSkinUnlockKey + "\" is left as it was");
    return;
  }
  // The stored text is replaced whole, so fields and values that ReadSkinRecord ignored or dropped
  // are gone from the save after this.
  Prefs().SetString(kSkinUnlockKey, engine::ToJson(skinUnlock));
  Prefs().Save();
}
