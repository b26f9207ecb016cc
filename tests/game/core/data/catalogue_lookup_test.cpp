// Lookup rules of the catalogues and the record forms they are loaded and saved in.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/type_registry.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/json/record_json.h"
#include "game/core/data/character_database.h"
#include "game/core/data/level_database.h"
#include "game/core/data/shop_database.h"
#include "game/core/data/shop_unlock_data.h"
#include "game/core/data/sound_database.h"
#include "tests/support/test_runtime.h"

namespace {

// Fills in the key and one telling value, leaving the rest at defaults. The hp tells records with
// the same key apart.
CharacterStatData Stat(CharacterType type, int32_t hp) {
  CharacterStatData s;
  s.characterType = type;
  s.hp = hp;
  return s;
}

SkillDataObject Skill(MainSkill type, std::string name) {
  SkillDataObject s;
  s.skillType = type;
  s.skillName = std::move(name);
  return s;
}

// The price plays the part of the telling value here, so duplicates of one skin can be
// distinguished.
ShopDataObject Shop(SkinType skin, int32_t price) {
  ShopDataObject s;
  s.skinType = skin;
  s.price = price;
  return s;
}

// ---- keyed lookups: first record wins, missing keys give nothing --------------------------

TEST(CharacterDatabaseLookup, DuplicateKeys_ReturnTheEarlierRecord) {
  CharacterDatabase db;
  // B occurs at both ends with hp 1 and 3, so a search that kept the last match would return 3.
  db.characterDatabases = {Stat(CharacterType::B, 1), Stat(CharacterType::D, 2),
                           Stat(CharacterType::B, 3)};
  db.bossDatabases = {Stat(CharacterType::U, 10), Stat(CharacterType::U, 11)};
  db.skillDataObjects = {Skill(MainSkill::Axe, "first"), Skill(MainSkill::Axe, "second")};

  ASSERT_NE(db.GetCharacterObject(CharacterType::B), nullptr);
  EXPECT_EQ(db.GetCharacterObject(CharacterType::B)->hp, 1);
  // The result points into the list itself, not at a copy, so it stays valid only as long as the
  // vector isn't reallocated.
  EXPECT_EQ(db.GetCharacterObject(CharacterType::B), &db.characterDatabases[0]);
  EXPECT_EQ(db.GetCharacterObject(CharacterType::D)->hp, 2);
  ASSERT_NE(db.GetBossDataObject(CharacterType::U), nullptr);
  EXPECT_EQ(db.GetBossDataObject(CharacterType::U)->hp, 10);
  ASSERT_NE(db.GetSkillDataObject(MainSkill::Axe), nullptr);
  EXPECT_EQ(db.GetSkillDataObject(MainSkill::Axe)->skillName, "first");
}

TEST(CharacterDatabaseLookup, CharacterAndBossLists_AreSearchedSeparately) {
  CharacterDatabase db;
  db.characterDatabases = {Stat(CharacterType::B, 1)};
  db.bossDatabases = {Stat(CharacterType::U, 10)};

  // U exists, but only among the bosses, so the character search must miss it. B is the reverse,
  // and Z is in neither list.
  EXPECT_EQ(db.GetCharacterObject(CharacterType::U), nullptr);
  EXPECT_EQ(db.GetBossDataObject(CharacterType::B), nullptr);
  EXPECT_EQ(db.GetCharacterObject(CharacterType::Z), nullptr);
}

TEST(CharacterDatabaseLookup, DefaultSkill_HasNoRecordUnlessOneIsAdded) {
  CharacterDatabase db;
  db.skillDataObjects = {Skill(MainSkill::Sword, "Sword"), Skill(MainSkill::Knife, "Knife")};
  // Default is an ordinary key: with no record for it the lookup gives null and doesn't fall back
  // to another skill.
  EXPECT_EQ(db.GetSkillDataObject(MainSkill::Default), nullptr);

  // Adding a record may move the list's storage, so the lookups below are made afresh.
  db.skillDataObjects.push_back(Skill(MainSkill::Default, "Bare"));
  ASSERT_NE(db.GetSkillDataObject(MainSkill::Default), nullptr);
  EXPECT_EQ(db.GetSkillDataObject(MainSkill::Default)->skillName, "Bare");
}

TEST(ShopDatabaseLookup, DuplicateSkins_ReturnTheEarlierEntry_MissingGiveNothing) {
  ShopDatabase db;
  db.shopDataObjects = {Shop(SkinType::skin2, 100), Shop(SkinType::skin3, 200),
                        Shop(SkinType::skin2, 999)};
  ASSERT_NE(db.GetShopDataObject(SkinType::skin2), nullptr);
  EXPECT_EQ(db.GetShopDataObject(SkinType::skin2)->price, 100);
  EXPECT_EQ(db.GetShopDataObject(SkinType::skin1), nullptr);
}

TEST(ShopUnlockDataLookup, OwnedCopiesAndCounters_FirstWins_AndCanBeChangedInPlace) {
  ShopUnlockData record;
  record.unlockDataObjects = {Shop(SkinType::skin1, 0), Shop(SkinType::skin1, 7)};
  // The values are the skin, the adverts watched and the adverts required. Both entries share a
  // skin, so only the first, at 1 of 5, should ever be found.
  record.skinWatchAdsDatas = {SkinWatchAdsData{SkinType::skin4, 1, 5},
                              SkinWatchAdsData{SkinType::skin4, 9, 9}};

  EXPECT_EQ(record.GetShopDataObject(SkinType::skin1)->price, 0);
  EXPECT_EQ(record.GetShopDataObject(SkinType::skin2), nullptr);  // not owned
  EXPECT_EQ(record.GetSkinWatchAdsData(SkinType::skin3), nullptr);

  // The shop counts an advert on the counter it found.
  SkinWatchAdsData* counter = record.GetSkinWatchAdsData(SkinType::skin4);
  ASSERT_NE(counter, nullptr);
  // Writing through the returned pointer changes the stored record: 1 becomes 2, while the
  // duplicate further down keeps its 9.
  counter->amoundWatched += 1;
  // Reading through a const reference checks that the lookup also works on a record that may not
  // be changed, and sees the new count.
  const ShopUnlockData& view = record;
  EXPECT_EQ(view.GetSkinWatchAdsData(SkinType::skin4)->amoundWatched, 2);
  EXPECT_EQ(record.skinWatchAdsDatas[1].amoundWatched, 9);
}

TEST(SoundDatabaseLookup, CharacterSound_FirstEntryWins_MissingGivesEmpty) {
  SoundDatabase db;
  db.alphaBestSounds = {AlphaBestSound{CharacterType::D, "Sounds/Voices/Guard"},
                        AlphaBestSound{CharacterType::D, "Sounds/Voices/Other"}};
  EXPECT_EQ(db.GetCharacterSound(CharacterType::D), "Sounds/Voices/Guard");
  // A missing sound gives an empty string, where the record lookups above give a null pointer.
  EXPECT_EQ(db.GetCharacterSound(CharacterType::B), "");
}

// ---- level index clamping ------------------------------------------------------------------

LevelDatabase Levels(int count) {
  // Builds levels numbered 1 to count, so element i holds level i + 1. Every fifth level is marked
  // as a boss fight: 5 and 10 out of 12.
  LevelDatabase db;
  for (int n = 1; n <= count; ++n)
    db.levelDataObjects.push_back(LevelDataObject{n, n % 5 == 0, ""});
  return db;
}

TEST(LevelDatabaseLookup, Index_IsOneBasedAndClampedIntoTheList) {
  const LevelDatabase db = Levels(12);
  // Anything below 1 gives the first level and anything above 12 the last. INT_MIN is included
  // because subtracting 1 before clamping would overflow.
  const std::vector<std::pair<int, int32_t>> cases = {
      {INT_MIN, 1}, {-3, 1},  {0, 1},   {1, 1},       {2, 2},
      {11, 11},     {12, 12}, {13, 12}, {12 + 5, 12}, {INT_MAX, 12},
  };
  for (auto [index, expectedLevel] : cases) {
    const LevelDataObject* level = db.GetLevelDataObject(index);
    ASSERT_NE(level, nullptr) << "index " << index;
    EXPECT_EQ(level->level, expectedLevel) << "index " << index;
    // Level n must be the element at n - 1 of the list itself, so the address is compared as well
    // as the number.
    EXPECT_EQ(level, &db.levelDataObjects[size_t(expectedLevel - 1)]) << "index " << index;
  }
}

TEST(LevelDatabaseLookup, SingleLevel_AnsweredForEveryIndex) {
  const LevelDatabase db = Levels(1);
  // With one level both ends of the clamp meet, and every index gives level 1.
  for (int index : {-1, 0, 1, 2, 100}) EXPECT_EQ(db.GetLevelDataObject(index)->level, 1) << index;
}

TEST(LevelDatabaseLookup, EmptyList_IsLoggedAsAContentError) {
  engine::Runtime rt(testing_support::QuietOptions());
  engine::LogCapture cap;
  const LevelDatabase db;
  // With no level there is nothing to clamp to, so the answer is null and the error is logged.
  // Callers can count on a level only when the list isn't empty.
  EXPECT_EQ(db.GetLevelDataObject(1), nullptr);
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error,
                           "LevelDatabase: the level list is empty; it needs at least one level"));
}

// ---- enumerations as content names them ------------------------------------------------------

template <class E>
std::vector<std::pair<std::string, int32_t>> Names() {
  return engine::EnumNames<E>::Get();
}

TEST(CatalogueEnums, CharacterType_IsOneLetterPerValueAToZ) {
  const auto names = Names<CharacterType>();
  ASSERT_EQ(names.size(), 26u);
  // Names and values must run in step without gaps: value 6 is G, for instance. Content refers to
  // these types by letter.
  for (int32_t v = 0; v < 26; ++v) {
    EXPECT_EQ(names[size_t(v)].first, std::string(1, char('A' + v)));
    EXPECT_EQ(names[size_t(v)].second, v);
  }
  EXPECT_EQ(int32_t(CharacterType::Z), 25);
}

TEST(CatalogueEnums, MainSkillAndSkinType_NamesMatchTheirValues) {
  const std::vector<std::pair<std::string, int32_t>> skills = {
      {"Default", int32_t(MainSkill::Default)},
      {"Sword", int32_t(MainSkill::Sword)},
      {"Kunai", int32_t(MainSkill::Kunai)},
      {"SpikedMace", int32_t(MainSkill::SpikedMace)},
      {"LaserSword", int32_t(MainSkill::LaserSword)},
      {"Axe", int32_t(MainSkill::Axe)},
      {"Baseball_bat", int32_t(MainSkill::Baseball_bat)},
      {"Hammer", int32_t(MainSkill::Hammer)},
      {"Helmet", int32_t(MainSkill::Helmet)},
      {"Knife", int32_t(MainSkill::Knife)},
      {"Nhu_y_stick", int32_t(MainSkill::Nhu_y_stick)}};
  EXPECT_EQ(Names<MainSkill>(), skills);
  // The values must run 0, 1, 2 and so on. Records are written with integer enums, as the record
  // test below shows, so reordering the enumerators would change the meaning of data already
  // saved.
  for (size_t i = 0; i < skills.size(); ++i) EXPECT_EQ(skills[i].second, int32_t(i));

  const auto skins = Names<SkinType>();
  ASSERT_EQ(skins.size(), 7u);
  for (int32_t v = 0; v < 7; ++v) {
    // Names count from 1 and values from 0, so skin1 is 0 and skin7 is 6.
    EXPECT_EQ(skins[size_t(v)].first, "skin" + std::to_string(v + 1));
    EXPECT_EQ(skins[size_t(v)].second, v);
  }
}

// ---- record forms --------------------------------------------------------------------------

TEST(CatalogueRecordJson, SkinRecord_WritesFieldsInDeclarationOrderWithIntegerEnums) {
  engine::Runtime rt(testing_support::QuietOptions());
  ShopUnlockData record;
  ShopDataObject owned = Shop(SkinType::skin3, 600);
  // The remaining fields get distinct values, so two of them swapped in the output would show.
  // skinTemplate stays unset to check that an empty field is written too.
  owned.levelUnlock = 6;
  owned.adsUnlockAmount = 3;
  owned.skinIcon = "Sprites/Skins/skin3";
  record.unlockDataObjects.push_back(owned);
  record.skinWatchAdsDatas.push_back(SkinWatchAdsData{SkinType::skin7, 2, 8});

  // The whole text is compared, so names, order and number format are all fixed. skin3 appears as
  // 2 and skin7 as 6, one below the number in their names.
  EXPECT_EQ(engine::ToJson(record),
            R"({"unlockDataObjects":[{"skinType":2,"levelUnlock":6,"price":600,)"
            R"("adsUnlockAmount":3,"skinTemplate":"","skinIcon":"Sprites/Skins/skin3"}],)"
            R"("skinWatchAdsDatas":[{"skinType":6,"amoundWatched":2,"requireWatchAd":8}]})");
}

TEST(CatalogueRecordJson, CharacterStats_ReadEnumNamesAndReportUnknownOnes) {
  engine::Runtime rt(testing_support::QuietOptions());
  CharacterStatData stat;
  std::string error;
  std::vector<std::string> fieldErrors;
  // Enums are written as integers but can be read by name, so hand-written content may say G.
  ASSERT_TRUE(engine::FromJson(R"({"characterType": "G", "hp": 180, "dps": 3.0})", stat, error,
                               &fieldErrors))
      << error;
  EXPECT_TRUE(fieldErrors.empty());
  EXPECT_EQ(stat.characterType, CharacterType::G);
  EXPECT_EQ(stat.hp, 180);
  EXPECT_FLOAT_EQ(stat.dps, 3.0f);

  SkillDataObject skill;
  // An unknown name doesn't fail the read: FromJson still returns true, the problem goes into
  // fieldErrors and the field keeps its default. A caller that checks only the return value would
  // miss it.
  ASSERT_TRUE(engine::FromJson(R"({"skillType": "Sabre"})", skill, error, &fieldErrors));
  // The list was empty after the first read, so this single entry comes from the second.
  ASSERT_EQ(fieldErrors.size(), 1u);
  // The message must give both the field and the rejected value, enough to find the mistake in the
  // content.
  EXPECT_NE(fieldErrors[0].find("field 'skillType'"), std::string::npos) << fieldErrors[0];
  EXPECT_NE(fieldErrors[0].find("'Sabre'"), std::string::npos) << fieldErrors[0];
  EXPECT_EQ(skill.skillType, MainSkill::Default);
}

TEST(CatalogueRecordJson, EveryCatalogueType_IsRegisteredWithItsFields) {
  struct Case {
    const engine::RecordType* type;
    std::vector<std::string> fields;
  };
  auto& reg = engine::TypeRegistry::Instance();
  // The expected fields of each record in declaration order. A field added, renamed or moved in
  // one of these types has to be changed here as well.
  const std::vector<Case> cases = {
      {reg.Find<CharacterDatabase>(), {"characterDatabases", "bossDatabases", "skillDataObjects"}},
      {reg.Find<CharacterStatData>(),
       {"characterType", "dmg", "dps", "range", "length", "width", "damage", "hp", "goldReward"}},
      {reg.Find<SkillDataObject>(),
       {"skillType", "skillName", "skillIcon", "damage", "idle", "atk", "atkSound"}},
      {reg.Find<LevelDatabase>(), {"levelDataObjects"}},
      {reg.Find<LevelDataObject>(), {"level", "fightBoss", "iconBoss"}},
      {reg.Find<ShopDatabase>(), {"shopDataObjects"}},
      {reg.Find<ShopDataObject>(),
       {"skinType", "levelUnlock", "price", "adsUnlockAmount", "skinTemplate", "skinIcon"}},
      {reg.Find<ShopUnlockData>(), {"unlockDataObjects", "skinWatchAdsDatas"}},
      {reg.Find<SkinWatchAdsData>(), {"skinType", "amoundWatched", "requireWatchAd"}},
      {reg.Find<AlphaBestSound>(), {"characterType", "audioClip"}},
  };
  for (const Case& c : cases) {
    // Find gives null for a type that was never registered, so this must hold before the fields
    // are read.
    ASSERT_NE(c.type, nullptr);
    std::vector<std::string> declared;
    for (auto& f : c.type->AllFields()) declared.push_back(f.name);
    EXPECT_EQ(declared, c.fields) << c.type->name;
  }
  const engine::RecordType* shopEntry = reg.Find<ShopDataObject>();
  // skinTemplate is written as a string in JSON, yet it is registered as an asset reference, so
  // the kind is checked separately from the name.
  EXPECT_EQ(shopEntry->FindField("skinTemplate")->type->kind, engine::FieldKind::AssetRef);
}

}  // namespace
