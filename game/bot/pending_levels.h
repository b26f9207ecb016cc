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

inline constexpr std::string_view kNeedsBoss =
    "a boss level: the boss is a marker, with nothing to bite (Boss)";
inline constexpr std::string_view kNeedsKey =
    "a locked door shuts the way: the key cannot be picked up yet (KeyObject, LockDoorObject)";
inline constexpr std::string_view kNeedsShot =
    "guards behind glass watch the only way: a host's shot is stopped by the first wall "
    "anywhere on its line, even beyond its target, so neither glass nor guard can be shot";
inline constexpr std::string_view kNeedsLaserHost =
    "a laser door kills the bare parasite that walks through it: the bot must bring a host it "
    "can spare up to the beam (LaserDoorObject)";
inline constexpr std::string_view kBotCaught =
    "the bot: caught and killed in the switchbacks, where guards wait past every bend; "
    "there is no retry before the lose popup";

inline constexpr PendingLevel kPendingLevels[] = {
    {5, kNeedsBoss},  {6, kNeedsKey},   {7, kNeedsKey},   {8, kNeedsLaserHost}, {10, kNeedsBoss}, {13, kNeedsShot},
    {15, kNeedsBoss}, {16, kNeedsLaserHost}, {19, kNeedsKey},  {20, kNeedsBoss}, {21, kNeedsKey},  {22, kNeedsShot},
    {23, kBotCaught}, {24, kNeedsKey},  {25, kNeedsBoss}, {26, kNeedsKey},  {28, kNeedsKey},
    {29, kNeedsKey},  {30, kNeedsBoss},
};

// The reason level `level` is not yet winnable, or empty when the bot must win it.
constexpr std::string_view PendingReason(int level) {
  for (const PendingLevel& p : kPendingLevels)
    if (p.level == level) return p.reason;
  return {};
}

}  // namespace bot
