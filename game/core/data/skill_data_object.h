#pragma once
// SkillDataObject: one weapon that skill selection can give the player for a level.

#include <cstdint>
#include <string>

#include "game/core/data/main_skill.h"

struct SkillDataObject {
  MainSkill skillType = MainSkill::Default;  // key
  std::string skillName;                     // shown on the skill card
  std::string skillIcon;  // sprite resource path ("Sprites/Skills/Sword"), resolved by the UI
  int32_t damage = 0;     // the player's damage while carrying the weapon
  std::string idle;       // animation clip path, replaces AnimationName::Idle
  std::string atk;        // animation clip path, replaces AnimationName::Attack
  std::string atkSound;   // audio clip path, played instead of the bite sound
};
