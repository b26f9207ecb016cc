#pragma once
// LevelDatabase: the level list (content/Data/LevelDatabase.json), in play order. Its
// length is the number of levels; level maps are "Maps/Level <n>" for n = 1 .. length.

#include <vector>

#include "game/core/data/level_data_object.h"

struct LevelDatabase {
  static constexpr const char* kResourcePath = "Data/LevelDatabase";

  std::vector<LevelDataObject> levelDataObjects;

  // The record of 1-based level `index`, clamped into the list: numbers below 1 give the
  // first level, numbers past the end the last. An empty list is a content error: logged,
  // nullptr.
  const LevelDataObject* GetLevelDataObject(int index) const;
};
