/*
 * Plays the content's levels one after another by calling Run with the bot, turns each run's JSON
 * report into a row, and rewrites the block between two markers in a document. The document is
 * read before any level is played, so an unreadable file ends the job at once. Rows go through
 * BotTableMarkdown to become a table and through WithBotTable to find their place. Run comes here
 * when botTableFile is set; the options built for each level do not set it, so the inner runs play
 * instead of starting another table.
 */
#include "app/bot_table.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "game/bot/pending_levels.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// Both markers are matched by their exact text, so a document with a differently worded begin
// marker counts as having none and gets a new block at its end.
constexpr const char* kBegin = "<!-- bot-table begin: ./run --bot-table docs/levels.md -->";
constexpr const char* kEnd = "<!-- bot-table end -->";

// The levels of the content: level_01.txt, level_02.txt, ... without gaps.
int LevelCount(const std::string& contentDir) {
  // Counts consecutive hits: with files 01, 02, 03 and 05 present, the probe for level_04.txt
  // fails and the result is 3.
  int n = 0;
  for (;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "level_%02d.txt", n + 1);
    if (!fs::exists(fs::path(contentDir) / "Levels" / name)) return n;
  }
}

// Pipes would break the table.
std::string Cell(std::string text) {
  // A newline would end the Markdown row early, so it becomes a space as well.
  for (char& c : text)
    if (c == '|' || c == '\n') c = ' ';
  return text;
}

}  // namespace

std::string BotTableMarkdown(const std::vector<BotTableRow>& rows) {
  std::ostringstream out;
  out << "| Level | Won | Game seconds | Times seen | Deaths | Not yet winnable because |\n"
      << "|---|---|---|---|---|---|\n";
  for (const BotTableRow& r : rows) {
    char secs[32];
    std::snprintf(secs, sizeof secs, "%.1f", r.seconds);
    out << "| " << r.level << " | " << (r.won ? "yes" : "no") << " | " << secs << " | " << r.seen
        << " | " << r.deaths << " | ";
    // A pending level shows its listed reason, plus a note if it was won. Any other level shows
    // text here only when lost, so a plain win leaves the cell empty.
    if (!r.pending.empty())
      out << Cell(r.pending) << (r.won ? " (won anyway: take it off the list)" : "");
    else if (!r.won)
      out << "**should be won**: " << Cell(r.reason);
    out << " |\n";
  }
  return out.str();
}

std::string WithBotTable(const std::string& document, const std::string& table) {
  // The end marker follows the table directly, so the table has to bring its own final newline, as
  // BotTableMarkdown's does.
  const std::string block = std::string(kBegin) + "\n" + table + kEnd;
  const size_t begin = document.find(kBegin);
  const size_t end = document.find(kEnd);
  if (begin == std::string::npos || end == std::string::npos || end < begin) {
    std::string out = document;
    if (!out.empty() && out.back() != '\n') out += "\n";
    return out + "\n" + block + "\n";
  }
  // Text outside the markers is kept as it was, and a second run replaces the block instead of
  // adding another.
  return document.substr(0, begin) + block + document.substr(end + std::string(kEnd).size());
}

int RunBotTable(const RunOptions& options) {
  std::string document;
  {
    std::ifstream in(options.botTableFile, std::ios::binary);
    if (!in) {
      std::cerr << "parasite: --bot-table: cannot read '" << options.botTableFile << "'\n";
      return 1;
    }
    std::ostringstream s;
    s << in.rdbuf();
    document = s.str();
  }
  // The process id keeps the folders of simultaneous table runs apart.
  const fs::path scratch =
      fs::temp_directory_path() / ("parasite-bot-table-" + std::to_string(getpid()));
  std::vector<BotTableRow> rows;
  bool allWon = true;
  const int levels = LevelCount(options.contentDir);
  for (int level = 1; level <= levels; ++level) {
    RunOptions r;
    r.headless = true;
    r.quiet = true;
    r.bot = true;
    r.botBudget = options.botBudget;
    r.level = level;
    r.scene = "Main";
    r.contentDir = options.contentDir;
    r.dataDir = (scratch / ("level-" + std::to_string(level))).string();
    r.botReportFile = (scratch / ("report-" + std::to_string(level) + ".json")).string();
    fs::create_directories(r.dataDir);
    // The exit code is not used: the report file decides the row.
    Run(r);
    BotTableRow row;
    row.level = level;
    row.pending = std::string(bot::PendingReason(level));
    std::ifstream report(r.botReportFile);
    // With exceptions turned off, a missing or malformed report parses to a discarded value, which
    // is not an object and takes the else branch.
    const nlohmann::json j = nlohmann::json::parse(report, nullptr, false);
    if (j.is_object()) {
      row.won = j.value("won", false);
      row.seconds = j.value("seconds", 0.0);
      row.seen = j.value("seen", 0);
      row.deaths = j.value("deaths", 0);
      row.reason = j.value("reason", "") + "; " + j.value("blockedBy", "");
    } else {
      row.reason = "the run wrote no report";
    }
    // A lost level turns the exit status to 1 only when the pending list has no reason for it.
    if (!row.won && row.pending.empty()) allWon = false;
    rows.push_back(row);
  }
  // The error_code form does not throw when the folder cannot be removed, so the table is still
  // written.
  std::error_code ec;
  fs::remove_all(scratch, ec);
  std::ofstream out(options.botTableFile, std::ios::binary | std::ios::trunc);
  out << WithBotTable(document, BotTableMarkdown(rows));
  // Closing flushes the buffer, so a late write error, such as a full disk, shows in the test
  // below.
  out.close();
  if (!out) {
    std::cerr << "parasite: --bot-table: cannot write '" << options.botTableFile << "'\n";
    return 1;
  }
  int won = 0;
  for (const BotTableRow& r : rows) won += r.won ? 1 : 0;
  std::printf("parasite: bot table: %d of %d levels won; written to %s\n", won, levels,
              options.botTableFile.c_str());
  return allWon ? 0 : 1;
}

}  // namespace app
