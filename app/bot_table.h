#pragma once
// --bot-table FILE: the bot plays every level headless, each from a fresh data folder, and
// the table of its results in FILE (docs/levels.md) is written anew between its markers:
// the level, won, game seconds, times seen, deaths, and for the levels that cannot be won
// yet (game/bot/pending_levels.h) the reason. Exit 1 when a level that should be won is not.

#include <string>
#include <vector>

#include "app/runner.h"

namespace app {

struct BotTableRow {
  int level = 0;
  bool won = false;
  double seconds = 0;
  int seen = 0;
  int deaths = 0;
  std::string reason;   // why it was not won (the bot's words)
  std::string pending;  // why it cannot be won yet, from the pending list
};

// The Markdown table of the rows.
std::string BotTableMarkdown(const std::vector<BotTableRow>& rows);
// `document` with the table between the markers (added at the end when missing).
std::string WithBotTable(const std::string& document, const std::string& table);

int RunBotTable(const RunOptions& options);

}  // namespace app
