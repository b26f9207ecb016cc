// The progress store: keys, defaults, stored forms, the coin event and the skin record.

#include "game/core/data/data_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/resources.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/json/record_json.h"
#include "engine/prefs/preferences_store.h"
#include "tests/support/test_runtime.h"

namespace {

// A save folder that outlives one runtime, so that a test can quit and start the game again.
class DataManagerTest : public ::testing::Test {
 protected:
  // Without a folder the ASSERT returns before Start, so no runtime is built on an empty path.
  void SetUp() override {
    dataDir_ = testing_support::MakeTempDir("data-manager");
    ASSERT_FALSE(dataDir_.empty());
    Start();
  }
  void TearDown() override {
    // The runtime goes first, so that it no longer uses the folder when the folder is deleted.
    rt_.reset();
    std::filesystem::remove_all(dataDir_);
  }
  // Builds a runtime on the same data folder each time, so saved progress carries over; only the
  // content folder can differ.
  void Start(const std::string& contentDir = testing_support::ContentDir()) {
    engine::RuntimeOptions options = testing_support::QuietOptions(contentDir);
    options.dataDir = dataDir_;
    // Without this reset, make_unique would build the new runtime while the old one was still
    // alive, and two would share one save folder.
    rt_.reset();
    rt_ = std::make_unique<engine::Runtime>(options);
  }
  // Returns to the shipped content folder. Whatever belongs to the old runtime, such as a
  // reference from prefs(), must not be used after this.
  void Restart() { Start(); }
  engine::PreferencesStore& prefs() { return rt_->prefs(); }

  // Keeps the order and any repeats of the record, so a comparison also catches a skin owned
  // twice.
  static std::vector<SkinType> OwnedSkins(const ShopUnlockData& record) {
    std::vector<SkinType> out;
    for (auto& owned : record.unlockDataObjects) out.push_back(owned.skinType);
    return out;
  }
  // A flat copy of one advert counter. The defaulted comparison lets whole lists be checked with
  // one EXPECT_EQ.
  struct Counter {
    SkinType skin;
    int32_t watched, required;
    bool operator==(const Counter&) const = default;
  };
  static std::vector<Counter> Counters(const ShopUnlockData& record) {
    std::vector<Counter> out;
    for (auto& c : record.skinWatchAdsDatas)
      out.push_back({c.skinType, c.amoundWatched, c.requireWatchAd});
    return out;
  }

  std::string dataDir_;
  // The DataManager calls take no runtime; what they store shows up in the preferences of the one
  // held here, so it must be alive whenever a test calls them.
  std::unique_ptr<engine::Runtime> rt_;
};

// The unlock level is fixed at 1, as no test here depends on it. The icon text serves as a tag
// that tells two entries for the same skin apart.
ShopDataObject Entry(SkinType skin, int32_t price, int32_t ads, std::string icon) {
  ShopDataObject e;
  e.skinType = skin;
  e.levelUnlock = 1;
  e.price = price;
  e.adsUnlockAmount = ads;
  e.skinIcon = std::move(icon);
  return e;
}

// Out of shop order on purpose, with skin1 twice: the record must follow catalogue order
// and own the first skin1 entry.
ShopDatabase TestShop() {
  ShopDatabase shop;
  shop.shopDataObjects = {
      Entry(SkinType::skin3, 600, 3, "three"), Entry(SkinType::skin1, 0, 0, "one"),
      Entry(SkinType::skin2, 300, 2, "two"), Entry(SkinType::skin1, 999, 9, "dup")};
  return shop;
}

// Looks for part of a message and at Error level only, so the same words in a warning do not
// count.
bool HasErrorContaining(const engine::LogCapture& cap, const std::string& text) {
  for (auto& e : cap.Entries())
    if (e.level == engine::LogLevel::Error && e.text.find(text) != std::string::npos) return true;
  return false;
}

// ---- plain properties ------------------------------------------------------------------------

TEST_F(DataManagerTest, FreshInstall_ReadsDefaultsWithoutWritingAnything) {
  EXPECT_EQ(DataManager::CurrentLevel(), 1);
  EXPECT_EQ(DataManager::LevelAmount(), 1);
  EXPECT_EQ(DataManager::Gold(), 0);
  EXPECT_EQ(DataManager::currentSkin(), SkinType::skin1);
  EXPECT_FALSE(DataManager::unlockShop());
  // Checked after the getters have run: a getter that stored its default would have left its key
  // behind.
  for (const char* key : {"CurrentLevel", "LevelAmountKey", "GOLD", "CurrentSkin", "UnlockShop"})
    EXPECT_FALSE(prefs().HasKey(key)) << key;
}

// The skin is stored by name and the shop flag as 0 or 1. The fallbacks -1 and "?" differ from
// every expected value, so a key that was never written cannot pass.
TEST_F(DataManagerTest, Setters_StoreTheSavedFormsUnderTheirKeys) {
  DataManager::CurrentLevel(7);
  DataManager::LevelAmount(9);
  DataManager::Gold(1234);
  DataManager::currentSkin(SkinType::skin4);
  DataManager::unlockShop(true);

  EXPECT_EQ(prefs().GetInt("CurrentLevel", -1), 7);
  EXPECT_EQ(prefs().GetInt("LevelAmountKey", -1), 9);
  EXPECT_EQ(prefs().GetInt("GOLD", -1), 1234);
  EXPECT_EQ(prefs().GetString("CurrentSkin", "?"), "skin4");
  EXPECT_EQ(prefs().GetInt("UnlockShop", -1), 1);

  // Locking the shop again stores a 0 and does not remove the key.
  DataManager::unlockShop(false);
  EXPECT_EQ(prefs().GetInt("UnlockShop", -1), 0);
  EXPECT_TRUE(prefs().HasKey("UnlockShop"));
}

// Every value differs from its default, so a setting lost in the restart would show. The test
// makes no save call before it restarts.
TEST_F(DataManagerTest, Progress_SurvivesQuittingAndRestarting) {
  DataManager::CurrentLevel(26);
  DataManager::LevelAmount(26);
  DataManager::Gold(480);
  DataManager::currentSkin(SkinType::skin7);
  DataManager::unlockShop(true);
  Restart();
  EXPECT_EQ(DataManager::CurrentLevel(), 26);
  EXPECT_EQ(DataManager::LevelAmount(), 26);
  EXPECT_EQ(DataManager::Gold(), 480);
  EXPECT_EQ(DataManager::currentSkin(), SkinType::skin7);
  EXPECT_TRUE(DataManager::unlockShop());
}

// Any stored number but 1 reads as false, unlike the usual rule that every nonzero number is true:
// 2 and -1 leave the shop locked.
TEST_F(DataManagerTest, UnlockShop_IsTrueOnlyForAStoredOne) {
  const std::vector<std::pair<int, bool>> cases = {{0, false}, {1, true}, {2, false}, {-1, false}};
  for (auto [stored, expected] : cases) {
    prefs().SetInt("UnlockShop", stored);
    EXPECT_EQ(DataManager::unlockShop(), expected) << "stored " << stored;
  }
  prefs().SetString("UnlockShop", "1");  // another type reads as missing
  EXPECT_FALSE(DataManager::unlockShop());
}

// The match is on the whole name, including case and spaces. A digit is not taken as an enum value
// either: "2" would be skin3 that way, but reads as skin1.
TEST_F(DataManagerTest, CurrentSkin_ReadsOnlyExactSkinNames) {
  const std::vector<std::pair<std::string, SkinType>> cases = {
      {"skin1", SkinType::skin1}, {"skin2", SkinType::skin2}, {"skin3", SkinType::skin3},
      {"skin4", SkinType::skin4}, {"skin5", SkinType::skin5}, {"skin6", SkinType::skin6},
      {"skin7", SkinType::skin7}, {"", SkinType::skin1},      {"skin0", SkinType::skin1},
      {"skin8", SkinType::skin1}, {"Skin3", SkinType::skin1}, {"skin3 ", SkinType::skin1},
      {"2", SkinType::skin1},
  };
  for (auto& [stored, expected] : cases) {
    prefs().SetString("CurrentSkin", stored);
    EXPECT_EQ(DataManager::currentSkin(), expected) << "stored '" << stored << "'";
  }
  // A number under this key counts as missing, so 3 gives the default and not skin4, whose value
  // it is.
  prefs().SetInt("CurrentSkin", 3);
  EXPECT_EQ(DataManager::currentSkin(), SkinType::skin1);
}

TEST_F(DataManagerTest, CurrentSkin_ValueNamingNoSkin_IsRefusedAndKeepsTheWornSkin) {
  DataManager::currentSkin(SkinType::skin5);
  // Started after the valid call, so that it captures only what the refused one logs.
  engine::LogCapture cap;
  DataManager::currentSkin(static_cast<SkinType>(42));
  EXPECT_TRUE(
      cap.Contains(engine::LogLevel::Error,
                   "DataManager: SkinType 42 names no skin; \"CurrentSkin\" is left as it was"));
  EXPECT_EQ(prefs().GetString("CurrentSkin"), "skin5");
}

TEST_F(DataManagerTest, Gold_RaisesOnChangeBrainOnceAfterStoring) {
  std::vector<int> seen;
  // The handler reads the balance back while it is being called. If the event came before the
  // store, the first entry would be 0 and not 250.
  DataManager::OnChangeBrain().Subscribe([&seen] { seen.push_back(DataManager::Gold()); });
  // The level setters must not raise the coin event.
  DataManager::CurrentLevel(3);
  DataManager::LevelAmount(3);
  EXPECT_TRUE(seen.empty());
  DataManager::Gold(250);
  EXPECT_EQ(seen, std::vector<int>{250});  // the handler already reads the new balance
  // The event follows each call and not each change: setting 250 over 250 raises it again.
  DataManager::Gold(250);
  EXPECT_EQ(seen, (std::vector<int>{250, 250}));
}

TEST_F(DataManagerTest, OnChangeBrain_BelongsToOneRuntime) {
  int calls = 0;
  DataManager::OnChangeBrain().Subscribe([&calls] { ++calls; });
  // Subscriptions live in the runtime, so the restart drops the handler and the later change of
  // gold leaves calls at 0.
  Restart();
  EXPECT_EQ(DataManager::OnChangeBrain().Count(), 0u);
  DataManager::Gold(10);
  EXPECT_EQ(calls, 0);
}

// ---- the skin record -------------------------------------------------------------------------

TEST_F(DataManagerTest, SkinRecord_FirstStart_OwnsFirstSkin1AndCountsEveryCatalogueEntry) {
  const ShopUnlockData record = DataManager::GetSkinUnlockSave(TestShop());

  // Fatal, because the next lines read element 0.
  ASSERT_EQ(OwnedSkins(record), std::vector<SkinType>{SkinType::skin1});
  // The icon and the price tell which skin1 entry was taken: "one" at 0, not "dup" at 999.
  EXPECT_EQ(record.unlockDataObjects[0].skinIcon, "one");
  EXPECT_EQ(record.unlockDataObjects[0].price, 0);
  // One counter for each entry, in catalogue order, as skin, watched, required. The second skin1
  // entry keeps a counter of its own with 9.
  EXPECT_EQ(Counters(record), (std::vector<Counter>{{SkinType::skin3, 0, 3},
                                                    {SkinType::skin1, 0, 0},
                                                    {SkinType::skin2, 0, 2},
                                                    {SkinType::skin1, 0, 9}}));
  // Stored at once, in the engine's record JSON form.
  EXPECT_EQ(prefs().GetString("SkinUnlockKey"), engine::ToJson(record));
}

TEST_F(DataManagerTest, SkinRecord_FirstStartFromContent_OwnsSkin1WithACounterPerSkin) {
  engine::LogCapture cap;
  // Without an argument the record is built from the catalogue in the runtime's content folder.
  const ShopUnlockData record = DataManager::GetSkinUnlockSave();
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0u);

  // The expected values come from the same catalogue and not from fixed numbers, so a change of
  // prices or adverts in the content does not break this test.
  auto shop = rt_->resources().LoadRecord<ShopDatabase>("Data/ShopDatabase");
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(OwnedSkins(record), std::vector<SkinType>{SkinType::skin1});
  // The loop indexes both lists with the same i, so equal lengths are a precondition.
  ASSERT_EQ(record.skinWatchAdsDatas.size(), shop->shopDataObjects.size());
  for (size_t i = 0; i < shop->shopDataObjects.size(); ++i) {
    EXPECT_EQ(record.skinWatchAdsDatas[i].skinType, shop->shopDataObjects[i].skinType);
    EXPECT_EQ(record.skinWatchAdsDatas[i].amoundWatched, 0);
    EXPECT_EQ(record.skinWatchAdsDatas[i].requireWatchAd, shop->shopDataObjects[i].adsUnlockAmount);
  }
  EXPECT_TRUE(prefs().HasKey("SkinUnlockKey"));
}

TEST_F(DataManagerTest, SkinRecord_LaterStarts_ReadTheSavedRecordNotTheCatalogue) {
  DataManager::GetSkinUnlockSave(TestShop());
  const std::string saved = prefs().GetString("SkinUnlockKey");
  Restart();
  // Differs from TestShop in the skin1 icon and in length. A rebuilt record would show "changed"
  // and two counters, where the saved one has "one" and four.
  ShopDatabase other;
  other.shopDataObjects = {Entry(SkinType::skin1, 0, 0, "changed"),
                           Entry(SkinType::skin6, 1, 1, "")};
  const ShopUnlockData record = DataManager::GetSkinUnlockSave(other);
  EXPECT_EQ(record.unlockDataObjects[0].skinIcon, "one");
  EXPECT_EQ(record.skinWatchAdsDatas.size(), 4u);
  EXPECT_EQ(prefs().GetString("SkinUnlockKey"), saved);
}

TEST_F(DataManagerTest, SkinRecord_WrittenBack_RoundTripsAcrossARestart) {
  ShopUnlockData record = DataManager::GetSkinUnlockSave(TestShop());
  record.unlockDataObjects.push_back(Entry(SkinType::skin3, 600, 3, "three"));
  // The lookup returns a pointer into the record, so this changes the record itself. Both skins
  // are in TestShop, which is why the result is not checked for null.
  record.GetSkinWatchAdsData(SkinType::skin2)->amoundWatched = 1;
  record.GetSkinWatchAdsData(SkinType::skin3)->amoundWatched = 3;
  DataManager::StringSkinUnlock(record);
  EXPECT_EQ(prefs().GetString("SkinUnlockKey"), engine::ToJson(record));

  Restart();
  // A capture hears one runtime only, so it has to be made after the restart.
  engine::LogCapture cap;
  const ShopUnlockData loaded = DataManager::GetSkinUnlockSave(TestShop());
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0u);
  EXPECT_EQ(OwnedSkins(loaded), (std::vector<SkinType>{SkinType::skin1, SkinType::skin3}));
  EXPECT_EQ(Counters(loaded), Counters(record));
  // The JSON text also covers what the two helpers leave out, such as icons and prices.
  EXPECT_EQ(engine::ToJson(loaded), engine::ToJson(record));
}

// An empty text counts as no record and not as a damaged one: the record is built and stored as on
// a first start, and no copy is kept aside.
TEST_F(DataManagerTest, SkinRecord_StoredEmpty_IsBuiltAfresh) {
  prefs().SetString("SkinUnlockKey", "");
  const ShopUnlockData record = DataManager::GetSkinUnlockSave(TestShop());
  EXPECT_EQ(OwnedSkins(record), std::vector<SkinType>{SkinType::skin1});
  EXPECT_EQ(prefs().GetString("SkinUnlockKey"), engine::ToJson(record));
  EXPECT_FALSE(prefs().HasKey("SkinUnlockKey.damaged"));
}

TEST_F(DataManagerTest, SkinRecord_Damaged_IsKeptAsideLoggedAndRebuiltAtTheNextStart) {
  const std::vector<std::string> damagedTexts = {
      "{\"unlockDataObjects\": [",   // cut short
      "not json at all",             //
      "[{\"skinType\": 0}]",         // not an object
      "{\"unlockDataObjects\": 5}",  // no list at all
      "{\"ownedSkins\": [0, 1]}",    // not this record
      "{}",                          //
  };
  for (const std::string& text : damagedTexts) {
    SCOPED_TRACE(text);
    // Also removes the copy left by the previous text. Otherwise this one would be kept under a
    // numbered key and the checks below would fail.
    prefs().DeleteAll();
    prefs().SetString("SkinUnlockKey", text);

    {
      engine::LogCapture cap;  // listens to this runtime's log only
      // A damaged record is not replaced within the same call: the caller gets an empty one, with
      // neither skins nor counters.
      const ShopUnlockData record = DataManager::GetSkinUnlockSave(TestShop());
      EXPECT_TRUE(record.unlockDataObjects.empty());
      EXPECT_TRUE(record.skinWatchAdsDatas.empty());
      EXPECT_TRUE(HasErrorContaining(cap, "JSON DATA_HEROES not correct"));
      EXPECT_TRUE(
          HasErrorContaining(cap, "the skin record under \"SkinUnlockKey\" could not be read"));
      EXPECT_TRUE(HasErrorContaining(cap, "its text is kept under \"SkinUnlockKey.damaged\""));
    }
    // Removing the key is what lets the next start take the first-start path.
    EXPECT_FALSE(prefs().HasKey("SkinUnlockKey"));
    EXPECT_EQ(prefs().GetString("SkinUnlockKey.damaged"), text);

    // Nothing owned this session; the next start builds a fresh record and keeps the copy.
    Restart();
    const ShopUnlockData fresh = DataManager::GetSkinUnlockSave(TestShop());
    EXPECT_EQ(OwnedSkins(fresh), std::vector<SkinType>{SkinType::skin1});
    EXPECT_EQ(prefs().GetString("SkinUnlockKey"), engine::ToJson(fresh));
    EXPECT_EQ(prefs().GetString("SkinUnlockKey.damaged"), text);
  }
}

// A record from another build, or with a value no build writes, keeps everything that
// can be read; the dropped values are named in one warning and the stored text stays.
TEST_F(DataManagerTest, SkinRecord_WithValuesItCannotRead_KeepsTheRest) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<SkinType> wantOwned;
    std::vector<Counter> wantCounters;
    const char* wantDropped;  // in the warning; nullptr: no warning
  };
  // A skinType counts from 0, so 3 is skin4; a name such as "skin2" is accepted as well. A bad
  // number costs only its own field: 1.5, or 4294967296, which is past 32 bits, leaves a 0 and the
  // entry stays. A bad skinType costs the whole entry, so 9, "skin9", 1.5 and -1 vanish from the
  // lists. An object in place of a list leaves that list empty, while the other one is still read.
  const Case cases[] = {
      {"unknown fields from another build",
       R"({"version":3,"unlockDataObjects":[{"skinType":0,"sparkle":true}],)"
       R"("skinWatchAdsDatas":[{"skinType":2,"amoundWatched":1,"requireWatchAd":3,"x":[]}]})",
       {SkinType::skin1},
       {{SkinType::skin3, 1, 3}},
       nullptr},
      {"a fractional count",
       R"({"unlockDataObjects":[{"skinType":0},{"skinType":3}],)"
       R"("skinWatchAdsDatas":[{"skinType":2,"amoundWatched":1.5,"requireWatchAd":3}]})",
       {SkinType::skin1, SkinType::skin4},
       {{SkinType::skin3, 0, 3}},
       "amoundWatched"},
      {"a count past the 32-bit range",
       R"({"unlockDataObjects":[{"skinType":0}],)"
       R"("skinWatchAdsDatas":[{"skinType":1,"amoundWatched":2,"requireWatchAd":4294967296},)"
       R"({"skinType":2,"amoundWatched":1,"requireWatchAd":3}]})",
       {SkinType::skin1},
       {{SkinType::skin2, 2, 0}, {SkinType::skin3, 1, 3}},
       "requireWatchAd"},
      {"skin types that name no skin",
       R"({"unlockDataObjects":[{"skinType":0},{"skinType":9},{"skinType":"skin9"},)"
       R"({"skinType":1.5},{"skinType":"skin2"}],)"
       R"("skinWatchAdsDatas":[{"skinType":-1,"amoundWatched":1},{"skinType":6}]})",
       {SkinType::skin1, SkinType::skin2},
       {{SkinType::skin7, 0, 0}},
       "unlockDataObjects[1].skinType: 9 names no skin"},
      {"one list of the wrong shape",
       R"({"unlockDataObjects":{"skinType":0},"skinWatchAdsDatas":[{"skinType":0},7]})",
       {},
       {{SkinType::skin1, 0, 0}},
       "unlockDataObjects: expected a list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty store, so a copy set aside in one case cannot show up in the
    // next.
    prefs().DeleteAll();
    prefs().SetString("SkinUnlockKey", c.text);
    // Made anew for each case, so the counts below cover one record only.
    engine::LogCapture cap;
    const ShopUnlockData record = DataManager::GetSkinUnlockSave(TestShop());
    EXPECT_EQ(OwnedSkins(record), c.wantOwned);
    EXPECT_EQ(Counters(record), c.wantCounters);
    EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0u);
    if (c.wantDropped) {
      // One warning covers the whole record, however many values are dropped: the case with the
      // bad skin types loses four.
      EXPECT_EQ(cap.Count(engine::LogLevel::Warning), 1u);
      EXPECT_TRUE(cap.ContainsSubstring("they are dropped and the rest is kept"));
      EXPECT_TRUE(cap.ContainsSubstring(c.wantDropped));
    } else {
      EXPECT_EQ(cap.Count(engine::LogLevel::Warning), 0u);
    }
    // Reading does not write the reduced record back, so the dropped values are still in the
    // store.
    EXPECT_EQ(prefs().GetString("SkinUnlockKey"), c.text);
    EXPECT_FALSE(prefs().HasKey("SkinUnlockKey.damaged"));
  }
}

// The first copy takes the plain ".damaged" key. The second finds it in use and goes to
// ".damaged-2", so an earlier copy is not overwritten.
TEST_F(DataManagerTest, SkinRecord_DamagedTwice_KeepsBothCopies) {
  prefs().SetString("SkinUnlockKey", "first damage");
  DataManager::GetSkinUnlockSave(TestShop());
  prefs().SetString("SkinUnlockKey", "second damage");
  // Started after the first read, so the message checked below can only come from the second.
  engine::LogCapture cap;
  DataManager::GetSkinUnlockSave(TestShop());

  EXPECT_EQ(prefs().GetString("SkinUnlockKey.damaged"), "first damage");
  EXPECT_EQ(prefs().GetString("SkinUnlockKey.damaged-2"), "second damage");
  EXPECT_TRUE(HasErrorContaining(cap, "its text is kept under \"SkinUnlockKey.damaged-2\""));
}

// A template path that leads nowhere costs one warning but not the entry: skinType 4, which is
// skin5, is still owned, and its counter stays at 2 of 5.
TEST_F(DataManagerTest, SkinRecord_OwnedCopyWithAStaleTemplatePath_IsStillRead) {
  const std::string text =
      R"({"unlockDataObjects":[{"skinType":0},{"skinType":4,"skinTemplate":"Skins/NoSuchSkin"}],)"
      R"("skinWatchAdsDatas":[{"skinType":4,"amoundWatched":2,"requireWatchAd":5}]})";
  prefs().SetString("SkinUnlockKey", text);
  engine::LogCapture cap;
  const ShopUnlockData record = DataManager::GetSkinUnlockSave(TestShop());

  EXPECT_EQ(OwnedSkins(record), (std::vector<SkinType>{SkinType::skin1, SkinType::skin5}));
  EXPECT_EQ(Counters(record), (std::vector<Counter>{{SkinType::skin5, 2, 5}}));
  // The capture is searched for the damaged-record message only; other errors do not fail the test
  // here.
  EXPECT_FALSE(HasErrorContaining(cap, "DATA_HEROES"));
  EXPECT_EQ(cap.Count(engine::LogLevel::Warning), 1u);
  EXPECT_EQ(prefs().GetString("SkinUnlockKey"), text);
  EXPECT_FALSE(prefs().HasKey("SkinUnlockKey.damaged"));
}

// The caller still gets the counters, here skin2 at 0 of 2, but no owned skin. As nothing is
// stored, a later start finds no key and builds the record again.
TEST_F(DataManagerTest, SkinRecord_CatalogueWithoutSkin1_IsNotSaved) {
  ShopDatabase shop;
  shop.shopDataObjects = {Entry(SkinType::skin2, 300, 2, "")};
  engine::LogCapture cap;
  const ShopUnlockData record = DataManager::GetSkinUnlockSave(shop);
  EXPECT_TRUE(record.unlockDataObjects.empty());
  EXPECT_EQ(Counters(record), (std::vector<Counter>{{SkinType::skin2, 0, 2}}));
  EXPECT_TRUE(
      cap.Contains(engine::LogLevel::Error,
                   "DataManager: the shop catalogue has no skin1 entry; the new skin record "
                   "is not saved"));
  EXPECT_FALSE(prefs().HasKey("SkinUnlockKey"));
}

TEST_F(DataManagerTest, SkinRecord_NoShopCatalogueInContent_NothingIsSaved) {
  const std::string emptyContent = testing_support::MakeTempDir("data-manager-content");
  // Replaces the runtime from SetUp by one on an empty content folder; the save folder stays the
  // same.
  Start(emptyContent);
  {
    engine::LogCapture cap;
    const ShopUnlockData record = DataManager::GetSkinUnlockSave();
    EXPECT_TRUE(record.unlockDataObjects.empty());
    EXPECT_TRUE(HasErrorContaining(cap, "no shop catalogue to build the skin record from"));
    // An empty record must not be stored: it would be found at the next start and keep skin1 from
    // being granted.
    EXPECT_FALSE(prefs().HasKey("SkinUnlockKey"));
  }
  // The runtime has to let go of the content folder before it is removed. The reset in TearDown
  // then finds an empty pointer and does nothing.
  rt_.reset();
  std::filesystem::remove_all(emptyContent);
}

}  // namespace
