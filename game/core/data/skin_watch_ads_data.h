#pragma once
// SkinWatchAdsData: a player's progress towards unlocking one skin by rewarded adverts.

#include <cstdint>

#include "game/core/data/skin_type.h"

struct SkinWatchAdsData {
  SkinType skinType = SkinType::skin1;
  int32_t amoundWatched = 0;   // adverts watched so far
  int32_t requireWatchAd = 0;  // adverts needed
};
