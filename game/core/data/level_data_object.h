#pragma once
// LevelDataObject: one level of the campaign.

#include <cstdint>
#include <string>

struct LevelDataObject {
  int32_t level = 0;       // the level's number as designers count it
  bool fightBoss = false;  // ends in a boss fight: the parasite controls minds, takes no hosts
  std::string iconBoss;    // sprite resource path for the progress strip (boss levels)
};
