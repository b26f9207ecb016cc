#pragma once
// The soak (--soak MINUTES): random play for that long, across level loads, wins, losses,
// retries and restarts of the process, all on one data folder. Each restart is a new
// process (--soak-session SEED) that plays a few episodes: the bot playing a level it wins,
// or random touches, drags, the back key, pauses and focus changes until the parasite dies
// or the episode's time is up; a loss is retried, a win goes on to the next level, as the
// end popups do. After every process the soak checks that it exited cleanly (a sanitizer
// report ends it otherwise), that its log holds no error line (nothing a player does may
// cause one), that memory stayed within 10 %: each level reloaded in one process against
// its first load there, and each process's memory after boot against the first's, and
// that the saved progress reads back as the process left it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/runner.h"

namespace app {

// What one process of a soak did, as it prints it ("soak-session {...}").
struct LevelMemory {
  int level = 0;
  int64_t rssKb = 0;   // resident memory once a load of the level has settled
  int64_t heapKb = 0;  // of it, the heap in use (0 where the allocator cannot say)
};

struct SoakSessionResult {
  int loads = 0, wins = 0, losses = 0, retries = 0;
  // Every load but the process's first (which also reads the catalogues and warms up).
  std::vector<LevelMemory> memory;
  int64_t bootRssKb = 0;  // resident memory once booted on the data folder, before a level
  int levelAtStart = 0, levelAtEnd = 0;
  int goldAtStart = 0, goldAtEnd = 0;
};

std::string SoakSessionJson(const SoakSessionResult& r);
bool ParseSoakSessionJson(const std::string& line, SoakSessionResult& out);

// Memory that grows: a load of a level that holds more than `tolerance` above the first
// load of the same level in `firstSeen` (which this fills in; the soak keeps one per
// process). Levels differ in size, so each is measured against itself, and by the heap in
// use where it is known: resident memory keeps the high-water mark of a bigger level loaded
// in between, which is no leak. Empty when flat; else a sentence naming both.
std::string MemoryGrowth(std::map<int, int64_t>& firstSeen, const std::vector<LevelMemory>& loads,
                         double tolerance = 0.10);

// The error lines of a trace (JSON Lines), each as its text.
std::vector<std::string> TraceErrors(const std::string& traceFile);

int RunSoak(const RunOptions& options);
int RunSoakSession(const RunOptions& options);

}  // namespace app
