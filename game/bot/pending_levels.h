#pragma once
// The levels the bot cannot win yet, each with what it needs. This is the one list: the
// bot's level tests skip these (every other level must be won, and its recording must
// replay to the same trace), and the bot table in docs/levels.md shows the reason. When a
// piece lands, take its levels out of here; the tests then hold the bot to winning them.

#include <string_view>

namespace bot {

struct PendingLevel {
  int level;
  std::string_view reason;
};

inline constexpr std::string_view kBotBoss =
    "the bot: its allies (every guard out of the Overseer's look radius, and a laser trooper) "
    "wear the Overseer to about 1000 of its 2600 hit points, but the Overseer's beam on the "
    "walk in and the laser troopers beside it leave the parasite too few to bite it down";

inline constexpr PendingLevel kPendingLevels[] = {
    {30, kBotBoss},
};

// The reason level `level` is not yet winnable, or empty when the bot must win it.
constexpr std::string_view PendingReason(int level) {
  for (const PendingLevel& p : kPendingLevels)
    if (p.level == level) return p.reason;
  return {};
}

}  // namespace bot
