#pragma once
// Reads the saved skin record ("SkinUnlockKey") as leniently as its form allows. The
// record outlives builds: an older or newer build may have written fields this one does
// not know, and a hand-edited or damaged save may hold values no build writes. Whatever
// can be read is kept; what cannot is dropped and named, so that one bad value never
// costs the player every skin.
//
// - Unknown fields anywhere are ignored.
// - An owned copy or an advert counter whose skinType names no SkinType (neither the
//   number nor the name of a skin) is dropped whole: it cannot say which skin it is about.
// - Any other bad value (1.5 where an integer goes, a number past the 32-bit range, a
//   string for a number) is dropped and that field keeps its default, as an absent one
//   does.
// - A list that is not a JSON array is dropped.
// Only text that is not a record at all is damaged: not JSON, not a JSON object, or an
// object holding neither of the record's two lists.

#include <string>
#include <string_view>
#include <vector>

#include "game/core/data/shop_unlock_data.h"

struct SkinRecordRead {
  bool isRecord = false;  // false: damaged; `error` says why and `record` is empty
  std::string error;
  ShopUnlockData record;
  // What was dropped, one entry per value ("unlockDataObjects[2].skinType: ...").
  std::vector<std::string> dropped;
  // Owned copies naming skin templates that no longer load (harmless: only skinType of
  // an owned copy is read back).
  std::vector<std::string> staleTemplates;
};

// Needs a current runtime (an owned copy's skin template is looked up in its resources).
SkinRecordRead ReadSkinRecord(std::string_view text);
