// The shipped catalogues in content/Data: they load cleanly and hold what the game needs.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/content/resources.h"
#include "engine/content/type_registry.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/core/data/character_database.h"
#include "game/core/data/level_database.h"
#include "game/core/data/shop_database.h"
#include "game/core/data/sound_database.h"
#include "tests/support/test_runtime.h"

namespace {

// Checks the shipped catalogues as data. Each test loads what it needs through Load, which turns
// whatever is logged during the load into a test failure, and then compares the records with fixed
// counts, limits and rosters. The character, boss and skill tests take their types from kParasite,
// kEnemies and kBossesInLevelOrder, so a character added to or removed from the content must be
// changed in those lists too. Size checks and lookups work as pairs: the lookups prove that
// nothing is absent, the size that nothing is left over.
class ContentCatalogueTest : public ::testing::Test {
 protected:
  // Failures here are not fatal and a null record is handed back as it is, so a caller has to
  // check the result with ASSERT_NE before it dereferences it.
  template <class T>
  std::shared_ptr<const T> Load(const char* path) {
    // The capture has to exist before LoadRecord runs, or the messages of the load would be
    // missed.
    engine::LogCapture cap;
    auto record = rt_.resources().LoadRecord<T>(path);
    // There is no filter on the level: a captured entry fails the test whatever its level, which
    // is how warnings count as failures too.
    for (auto& e : cap.Entries())
      ADD_FAILURE() << path << ": " << engine::LogLevelName(e.level) << ": " << e.text;
    return record;
  }
  // GoogleTest builds a new fixture for each test, so no test sees records loaded by another.
  engine::Runtime rt_{testing_support::QuietOptions()};
};

// The roster that level designers build maps from (docs/data.md): the parasite, the
// ordinary enemy kinds with their attack, and the boss of each boss level.
constexpr CharacterType kParasite = CharacterType::A;
// The attack is this test's own label and is not read from a record; only the set of labels is
// compared, in the roster test below.
struct EnemyKind {
  CharacterType type;
  const char* attack;
};
// Seven kinds. With the parasite they make the eight records that the roster test expects in
// characterDatabases.
const std::vector<EnemyKind> kEnemies = {
    {CharacterType::B, "melee"}, {CharacterType::C, "melee"}, {CharacterType::D, "gun"},
    {CharacterType::E, "gun"},   {CharacterType::F, "laser"}, {CharacterType::G, "rocket"},
    {CharacterType::H, "gun"},
};
// The order matters: the boss test compares each entry with the one before it.
const std::vector<CharacterType> kBossesInLevelOrder = {CharacterType::U, CharacterType::V,
                                                        CharacterType::W, CharacterType::X,
                                                        CharacterType::Y, CharacterType::Z};

// EXPECT rather than ASSERT, so that one catalogue that fails to load does not hide the state of
// the others.
TEST_F(ContentCatalogueTest, EveryCatalogue_LoadsWithoutErrorsOrWarnings) {
  EXPECT_NE(Load<CharacterDatabase>(CharacterDatabase::kResourcePath), nullptr);
  EXPECT_NE(Load<LevelDatabase>(LevelDatabase::kResourcePath), nullptr);
  EXPECT_NE(Load<ShopDatabase>(ShopDatabase::kResourcePath), nullptr);
  EXPECT_NE(Load<SoundDatabase>(SoundDatabase::kResourcePath), nullptr);
}

TEST_F(ContentCatalogueTest, Levels_AreThirtyInOrderWithABossEveryFifthLevel) {
  auto db = Load<LevelDatabase>(LevelDatabase::kResourcePath);
  ASSERT_NE(db, nullptr);
  // Fatal, because the loop below indexes the list up to 29.
  ASSERT_EQ(db->levelDataObjects.size(), 30u);
  std::set<std::string> bossIcons;
  for (int n = 1; n <= 30; ++n) {
    // Levels count from 1 and the list from 0, so level 5 is at index 4.
    const LevelDataObject& level = db->levelDataObjects[size_t(n - 1)];
    EXPECT_EQ(level.level, n);
    // Compares addresses: the lookup must return the element in the list itself, not merely one
    // with equal values.
    EXPECT_EQ(db->GetLevelDataObject(n), &level);
    const bool boss = n == 5 || n == 10 || n == 15 || n == 20 || n == 25 || n == 30;
    EXPECT_EQ(level.fightBoss, boss) << "level " << n;
    if (boss) {
      EXPECT_FALSE(level.iconBoss.empty()) << "level " << n;
      bossIcons.insert(level.iconBoss);
    } else {
      EXPECT_TRUE(level.iconBoss.empty()) << "level " << n;
    }
  }
  // A set drops repeats, so two boss levels sharing one icon would leave 5 here.
  EXPECT_EQ(bossIcons.size(), 6u) << "each boss level shows its own boss";
}

TEST_F(ContentCatalogueTest, Characters_HoldTheParasiteAndEveryEnemyKindOnce) {
  auto db = Load<CharacterDatabase>(CharacterDatabase::kResourcePath);
  ASSERT_NE(db, nullptr);
  std::set<CharacterType> seen;
  for (auto& r : db->characterDatabases)
    EXPECT_TRUE(seen.insert(r.characterType).second)
        << "duplicate record for type " << int(r.characterType) << " (the later one is never used)";

  const CharacterStatData* parasite = db->GetCharacterObject(kParasite);
  ASSERT_NE(parasite, nullptr);
  EXPECT_GT(parasite->hp, 0);
  EXPECT_GT(parasite->damage, 0) << "the bite on boss levels";

  // Guards the roster itself: with a shortened kEnemies the loop below would check too little and
  // still pass.
  ASSERT_GE(kEnemies.size(), 6u);
  std::set<std::string> attacks;
  for (const EnemyKind& kind : kEnemies) {
    const CharacterStatData* r = db->GetCharacterObject(kind.type);
    ASSERT_NE(r, nullptr) << "no record for enemy type " << int(kind.type);
    // Adds the type number to the failures of the checks below, which do not name it themselves.
    SCOPED_TRACE(int(kind.type));
    attacks.insert(kind.attack);
    EXPECT_GT(r->hp, 0);
    EXPECT_GT(r->dmg, 0);
    EXPECT_GT(r->dps, 0.0f) << "seconds between attacks";
    EXPECT_GT(r->range, 0.0f);
    EXPECT_GT(r->length, 0.0f) << "an enemy that cannot see";
    EXPECT_GT(r->width, 0.0f);
    // The width counts in steps of 30 degrees: 6 gives 180 and passes, 6.5 gives 195 and fails.
    EXPECT_LE(r->width * 30, 180.0f) << "vision cone wider than a half circle";
    EXPECT_GT(r->damage, 0) << "useless once mind-controlled";
    EXPECT_GT(r->goldReward, 0);
  }
  EXPECT_EQ(attacks, (std::set<std::string>{"melee", "gun", "laser", "rocket"}));
  // The loop found every roster type and duplicates were ruled out above, so a larger size can
  // only mean a type that the roster lacks.
  EXPECT_EQ(db->characterDatabases.size(), kEnemies.size() + 1) << "a kind missing from the roster";
}

TEST_F(ContentCatalogueTest, Characters_EnemyKindsDifferInSightToughnessRewardAndDamage) {
  auto db = Load<CharacterDatabase>(CharacterDatabase::kResourcePath);
  ASSERT_NE(db, nullptr);
  // The sets keep distinct values only, so their sizes tell how many different values the kinds
  // have between them.
  std::set<float> lengths, widths;
  std::set<int32_t> hps, rewards, dmgs;
  for (const EnemyKind& kind : kEnemies) {
    const CharacterStatData* r = db->GetCharacterObject(kind.type);
    ASSERT_NE(r, nullptr);
    lengths.insert(r->length);
    widths.insert(r->width);
    hps.insert(r->hp);
    rewards.insert(r->goldReward);
    dmgs.insert(r->dmg);
  }
  // Kinds may share values: of seven, four different lengths are enough, while hp and dmg need
  // five.
  EXPECT_GE(lengths.size(), 4u);
  EXPECT_GE(widths.size(), 4u);
  EXPECT_GE(hps.size(), 5u);
  EXPECT_GE(rewards.size(), 4u);
  EXPECT_GE(dmgs.size(), 5u);
}

TEST_F(ContentCatalogueTest, Bosses_OnePerBossLevelGrowingTougherAndPayingMore) {
  auto db = Load<CharacterDatabase>(CharacterDatabase::kResourcePath);
  ASSERT_NE(db, nullptr);
  // Together with the lookups in the loop, equal sizes mean exactly one record for each listed
  // boss.
  ASSERT_EQ(db->bossDatabases.size(), kBossesInLevelOrder.size());
  const CharacterStatData* previous = nullptr;
  for (CharacterType type : kBossesInLevelOrder) {
    const CharacterStatData* boss = db->GetBossDataObject(type);
    ASSERT_NE(boss, nullptr) << "no boss record for type " << int(type);
    EXPECT_EQ(db->GetCharacterObject(type), nullptr) << "a boss letter reused by an ordinary enemy";
    EXPECT_GT(boss->dmg, 0);
    EXPECT_GT(boss->dps, 0.0f);
    EXPECT_GT(boss->range, 0.0f);
    // The first boss has nothing to be compared with.
    if (previous) {
      EXPECT_GT(boss->hp, previous->hp) << "boss " << int(type);
      EXPECT_GT(boss->goldReward, previous->goldReward) << "boss " << int(type);
    }
    previous = boss;
  }
  // The bare bite has to be able to finish the toughest boss in a sensible number of bites.
  const CharacterStatData* parasite = db->GetCharacterObject(kParasite);
  ASSERT_NE(parasite, nullptr);
  // After the loop previous is the last boss, which the rising hp makes the toughest. The division
  // drops the remainder, so 1009 hp against a bite of 10 counts as 100 and passes.
  EXPECT_LE(previous->hp / parasite->damage, 100);
}

TEST_F(ContentCatalogueTest, Skills_EveryWeaponOnceAndEachBeatsTheBareBite) {
  auto db = Load<CharacterDatabase>(CharacterDatabase::kResourcePath);
  ASSERT_NE(db, nullptr);
  // The default skill is the bare bite and has no record, so its lookup gives null.
  EXPECT_EQ(db->GetSkillDataObject(MainSkill::Default), nullptr);
  ASSERT_EQ(db->skillDataObjects.size(), 10u);
  const int32_t bite = db->GetCharacterObject(kParasite)->damage;
  std::set<MainSkill> seen;
  for (const SkillDataObject& s : db->skillDataObjects) {
    SCOPED_TRACE(s.skillName);
    EXPECT_TRUE(seen.insert(s.skillType).second) << "duplicate skill";
    EXPECT_NE(s.skillType, MainSkill::Default);
    EXPECT_FALSE(s.skillName.empty());
    EXPECT_FALSE(s.skillIcon.empty());
    // The skill's idle and attack clips exist: choosing it must not log a missing clip.
    for (const std::string& clipPath : {s.idle, s.atk}) {
      engine::AnimationClipPtr clip;
      std::string error;
      // The clip loader is called directly, so a missing clip comes back as false with the reason
      // in error.
      EXPECT_TRUE(engine::AssetTraits<engine::AnimationClipPtr>::Load(clipPath, clip, error))
          << clipPath << ": " << error;
    }
    EXPECT_FALSE(s.atkSound.empty());
    EXPECT_GT(s.damage, bite) << "buying a weapon must not weaken the player";
  }
  // Ten records, no duplicates and every value from 1 to 10 found: each skill has exactly one
  // record.
  for (int32_t v = 1; v <= 10; ++v)
    EXPECT_NE(db->GetSkillDataObject(MainSkill(v)), nullptr) << "skill " << v;
}

TEST_F(ContentCatalogueTest, Shop_SevenSkinsInOrderWithAFairProgression) {
  auto db = Load<ShopDatabase>(ShopDatabase::kResourcePath);
  ASSERT_NE(db, nullptr);
  ASSERT_EQ(db->shopDataObjects.size(), 7u);
  const ShopDataObject& first = db->shopDataObjects[0];
  // The first skin must be free from the start: level 1, no price and no adverts.
  EXPECT_EQ(first.skinType, SkinType::skin1);
  EXPECT_EQ(first.levelUnlock, 1);
  EXPECT_EQ(first.price, 0);
  EXPECT_EQ(first.adsUnlockAmount, 0);
  for (size_t i = 0; i < 7; ++i) {
    const ShopDataObject& s = db->shopDataObjects[i];
    SCOPED_TRACE(i);
    // SkinType counts from 0, so the entry at index 2 must be skin3.
    EXPECT_EQ(s.skinType, SkinType(int32_t(i)));
    EXPECT_FALSE(s.skinIcon.empty());
    EXPECT_LE(s.levelUnlock, 30) << "offered only after the last level";
    // The first entry has no predecessor, and i - 1 would wrap round to a huge index.
    if (i == 0) continue;
    const ShopDataObject& before = db->shopDataObjects[i - 1];
    EXPECT_GT(s.price, before.price);
    EXPECT_GT(s.levelUnlock, before.levelUnlock);
    // Price and unlock level must rise at each step, but the number of adverts may stay the same.
    EXPECT_GE(s.adsUnlockAmount, before.adsUnlockAmount);
    EXPECT_GT(s.adsUnlockAmount, 0) << "every paid skin can also be had by adverts";
  }
}

TEST_F(ContentCatalogueTest, Sounds_EveryGameSoundNamedAndEveryEnemyVoiced) {
  auto db = Load<SoundDatabase>(SoundDatabase::kResourcePath);
  auto chars = Load<CharacterDatabase>(CharacterDatabase::kResourcePath);
  ASSERT_NE(db, nullptr);
  ASSERT_NE(chars, nullptr);

  // Every clip field, including any added later, must name a sound.
  const engine::RecordType* type = engine::TypeRegistry::Instance().Find<SoundDatabase>();
  ASSERT_NE(type, nullptr);
  int clipFields = 0;
  for (auto& field : type->AllFields()) {
    // Fields of other kinds, such as the list of character voices, are skipped; that list is
    // checked further down.
    if (field.type->kind != engine::FieldKind::String) continue;
    ++clipFields;
    // The accessor takes a pointer to a non-const record, hence the cast; the value is only read.
    const auto* clip =
        static_cast<const std::string*>(field.access(const_cast<SoundDatabase*>(db.get())));
    EXPECT_FALSE(clip->empty()) << "no sound for " << field.name;
  }
  // The loop would pass if fields vanished, so the count is fixed as well. Adding a clip field
  // means raising this number.
  EXPECT_EQ(clipFields, 24);

  std::set<CharacterType> voiced;
  for (auto& v : db->alphaBestSounds) {
    EXPECT_TRUE(voiced.insert(v.characterType).second)
        << "duplicate voice " << int(v.characterType);
    EXPECT_FALSE(v.audioClip.empty());
  }
  for (auto& r : chars->characterDatabases) {
    // The parasite is the one ordinary character that needs no voice.
    if (r.characterType == kParasite) continue;
    EXPECT_NE(db->GetCharacterSound(r.characterType), "")
        << "unvoiced enemy " << int(r.characterType);
  }
  for (auto& r : chars->bossDatabases)
    EXPECT_NE(db->GetCharacterSound(r.characterType), "")
        << "unvoiced boss " << int(r.characterType);
}

}  // namespace
