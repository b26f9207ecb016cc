#pragma once
// CharacterDatabase: the character catalogue (content/Data/CharacterDatabase.json): stats
// of the parasite and of every ordinary enemy kind, of every boss, and the weapon skills.
// Read-only at run time; the game controller holds the loaded catalogue.

#include <vector>

#include "game/core/data/character_stat_data.h"
#include "game/core/data/skill_data_object.h"

struct CharacterDatabase {
  // Resource path for Resources::LoadRecord<CharacterDatabase>.
  static constexpr const char* kResourcePath = "Data/CharacterDatabase";

  std::vector<CharacterStatData> characterDatabases;  // the parasite and ordinary enemies
  std::vector<CharacterStatData> bossDatabases;
  std::vector<SkillDataObject> skillDataObjects;

  // First record with that key, or nullptr.
  const CharacterStatData* GetCharacterObject(CharacterType type) const;
  const CharacterStatData* GetBossDataObject(CharacterType type) const;
  const SkillDataObject* GetSkillDataObject(MainSkill type) const;
};
