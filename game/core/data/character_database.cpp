/*
 * Registers the catalogue's record types field by field and answers lookups by key. Each quoted
 * name is the one content uses for the member beside it, so the two can be renamed independently
 * only if the quoted name stays. The three getters differ in the list they search and all hand the
 * search to FirstWithKey.
 */
#include "game/core/data/character_database.h"

#include "engine/content/type_registry.h"
#include "game/core/data/first_with_key.h"

// The catalogue's records are registered with it, so that content and saves can load them.
ENGINE_REGISTER_RECORD(CharacterStatData) {
  t.Field("characterType", &CharacterStatData::characterType);
  t.Field("dmg", &CharacterStatData::dmg);
  t.Field("dps", &CharacterStatData::dps);
  t.Field("range", &CharacterStatData::range);
  t.Field("length", &CharacterStatData::length);
  t.Field("width", &CharacterStatData::width);
  t.Field("damage", &CharacterStatData::damage);
  t.Field("hp", &CharacterStatData::hp);
  t.Field("goldReward", &CharacterStatData::goldReward);
}

ENGINE_REGISTER_RECORD(SkillDataObject) {
  t.Field("skillType", &SkillDataObject::skillType);
  t.Field("skillName", &SkillDataObject::skillName);
  t.Field("skillIcon", &SkillDataObject::skillIcon);
  t.Field("damage", &SkillDataObject::damage);
  t.Field("idle", &SkillDataObject::idle);
  t.Field("atk", &SkillDataObject::atk);
  t.Field("atkSound", &SkillDataObject::atkSound);
}

ENGINE_REGISTER_RECORD(CharacterDatabase) {
  t.Field("characterDatabases", &CharacterDatabase::characterDatabases);
  t.Field("bossDatabases", &CharacterDatabase::bossDatabases);
  t.Field("skillDataObjects", &CharacterDatabase::skillDataObjects);
}

// The result points into the vector itself, so it is valid only while the catalogue lives and its
// list is not changed.
const CharacterStatData* CharacterDatabase::GetCharacterObject(CharacterType type) const {
  return FirstWithKey(characterDatabases, &CharacterStatData::characterType, type);
}

// Boss records share the type and key of ordinary ones; a letter found only in bossDatabases gives
// nullptr from GetCharacterObject.
const CharacterStatData* CharacterDatabase::GetBossDataObject(CharacterType type) const {
  return FirstWithKey(bossDatabases, &CharacterStatData::characterType, type);
}

const SkillDataObject* CharacterDatabase::GetSkillDataObject(MainSkill type) const {
  return FirstWithKey(skillDataObjects, &SkillDataObject::skillType, type);
}
