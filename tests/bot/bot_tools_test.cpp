// The pieces around the bot: the levels table it keeps in docs/levels.md and the soak's
// checks of memory, logs and its processes' summaries.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "app/bot_table.h"
#include "app/soak.h"
#include "game/bot/bot.h"
#include "game/bot/pending_levels.h"
#include "tests/support/test_runtime.h"

namespace {

TEST(BotTableTest, TheTableReplacesTheOldOneBetweenItsMarkersOrIsAddedAtTheEnd) {
  // The three rows cover the ways the notes column is filled: a win leaves it empty, a failure
  // with a pending reason shows that reason and not what stopped the run, and a failure without
  // one is marked as a level that should be won, followed by its own reason.
  const std::vector<app::BotTableRow> rows = {
      {1, true, 10.25, 0, 0, "", ""},
      {5, false, 13.6, 0, 0, "the way to the win point is shut", std::string(bot::kBotBoss)},
      {9, false, 40, 2, 1, "the parasite died", ""}};
  const std::string table = app::BotTableMarkdown(rows);
  // Seconds are printed to one decimal. 10.25 is exact in binary and so a true tie, which goes to
  // the even digit: 10.2, not 10.3.
  EXPECT_NE(table.find("| 1 | yes | 10.2 | 0 | 0 |  |"), std::string::npos) << table;
  EXPECT_NE(table.find("| 5 | no | 13.6 | 0 | 0 | " + std::string(bot::kBotBoss) + " |"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("| 9 | no | 40.0 | 2 | 1 | **should be won**: the parasite died |"),
            std::string::npos)
      << table;

  // The page has no markers yet, so this first call adds the table; the next call finds the
  // markers it left and swaps three rows for one.
  const std::string added = app::WithBotTable("# Levels\n\nText.\n", table);
  ASSERT_NE(added.find("Text.\n"), std::string::npos);
  const std::string again = app::WithBotTable(added, app::BotTableMarkdown({rows[0]}));
  EXPECT_EQ(again.find("| 5 |"), std::string::npos) << "the old table went";
  EXPECT_NE(again.find("| 1 | yes"), std::string::npos);
  // A backward search from position 0 can match only at index 0, so this checks that the page does
  // not open with the text: something still stands before it.
  EXPECT_EQ(again.rfind("Text.\n", 0), std::string::npos);
  EXPECT_EQ(again, app::WithBotTable(again, app::BotTableMarkdown({rows[0]}))) << "stable";
}

TEST(BotReportTest, AFailureNamesItsLastStateTheGuardThatSawItAndWhatShutTheWay) {
  // The won flag is not set here, so the "NOT won" below rests on its default being false.
  bot::BotReport r;
  r.level = 6;
  r.finished = true;
  r.gameSeconds = 13.6;
  r.timesSeen = 2;
  r.deaths = 0;
  r.reason = "the way to the win point is shut";
  r.lastState = "in a host (ShootAttack) at (0.3, 14.3), at the locked door at (0.0, 27.0)";
  r.seenBy = "Enemy D #2 (Alert) at (4.0, 9.0), 7.5 s";
  r.blockedBy = "the locked door at (0.0, 27.0) stays shut";
  const std::string s = r.Summary();
  // Searching backwards from 0 and expecting 0 is a prefix test: the summary must open with this
  // line, while the detail lines may follow in any order.
  EXPECT_EQ(s.rfind("level 6: NOT won after 13.6 s: the way to the win point is shut; seen 2", 0),
            0u)
      << s;
  for (const std::string& line : {"\n  last state: " + r.lastState, "\n  last seen by: " + r.seenBy,
                                  "\n  stuck on: " + r.blockedBy})
    EXPECT_NE(s.find(line), std::string::npos) << s;
  const nlohmann::json j = nlohmann::json::parse(r.Json());
  EXPECT_EQ(j.value("level", 0), 6);
  EXPECT_FALSE(j.value("won", true));
  EXPECT_EQ(j.value("blockedBy", ""), r.blockedBy);

  // The blocking piece is still filled in, so it is the won flag, not an empty field, that drops
  // the line.
  r.won = true;
  EXPECT_EQ(r.Summary().find("stuck on"), std::string::npos) << "a win lists no findings";
}

TEST(BotPendingLevelsTest, EveryPendingLevelIsALevelOnceWithAReason) {
  // A set's insert reports false for a value it already holds, which is how a level listed twice
  // is caught.
  std::set<int> seen;
  for (const bot::PendingLevel& p : bot::kPendingLevels) {
    EXPECT_TRUE(p.level >= 1 && p.level <= 30) << p.level;
    EXPECT_TRUE(seen.insert(p.level).second) << "level " << p.level << " twice";
    EXPECT_FALSE(p.reason.empty());
  }
  EXPECT_TRUE(bot::PendingReason(1).empty());
  // Reads the first entry, so the list must hold at least one level.
  EXPECT_EQ(bot::PendingReason(bot::kPendingLevels[0].level), bot::kPendingLevels[0].reason);
}

TEST(SoakChecksTest, MemoryIsMeasuredAgainstTheFirstLoadOfTheSameLevel) {
  // Each load is a level and its resident kB. Level 1 going from 1000 to 1090 is 9 % up and
  // passes; 1101 is just past the 10 % limit of 1100 and fails. A level loaded once has nothing to
  // be compared with.
  struct Case {
    std::vector<app::LevelMemory> loads;
    bool grows;
  } cases[] = {
      {{{1, 1000}, {28, 1500}, {1, 1090}, {28, 1600}}, false},  // a bigger level is no growth
      {{{1, 1000}, {2, 1050}, {1, 1101}}, true},
      {{{3, 2000}}, false},
  };
  for (const Case& c : cases) {
    // A fresh map for each case, or level 1's first load would carry over into the next one.
    std::map<int, int64_t> firstSeen;
    EXPECT_EQ(!app::MemoryGrowth(firstSeen, c.loads).empty(), c.grows) << c.loads.size();
  }
  // Across processes the first loads stay the measure.
  std::map<int, int64_t> firstSeen;
  // The first call finds no earlier load and stores 1000 in the map; the second is held against
  // it, 20 % over.
  EXPECT_EQ(app::MemoryGrowth(firstSeen, {{4, 1000}}), "");
  const std::string grown = app::MemoryGrowth(firstSeen, {{4, 1200}});
  EXPECT_NE(grown.find("resident memory on a load of level 4 is 1200 kB, more than 10 % over "
                       "the 1000 kB"),
            std::string::npos)
      << grown;
  // Where the heap in use is known it is the measure: resident memory may keep a bigger
  // level's high-water mark.
  std::map<int, int64_t> byHeap;
  // Level 5's resident memory rises 40 %, but its heap only from 400 to 420, 5 %, so nothing is
  // reported. The next call has resident memory back at 1000 and a heap of 450, 12.5 % over, and
  // is.
  EXPECT_EQ(app::MemoryGrowth(byHeap, {{5, 1000, 400}, {28, 1500, 700}, {5, 1400, 420}}), "");
  EXPECT_NE(app::MemoryGrowth(byHeap, {{5, 1000, 450}}).find("the heap in use"), std::string::npos);
}

TEST(SoakChecksTest, ASessionSummaryReadsBackAndABrokenOneIsRefused) {
  app::SoakSessionResult r;
  r.loads = 4;
  r.wins = 1;
  r.losses = 2;
  r.retries = 2;
  r.memory = {{3, 210000, 90000}, {4, 215000, 91000}};
  r.bootRssKb = 40000;
  r.levelAtStart = 3;
  r.levelAtEnd = 5;
  r.goldAtStart = 0;
  r.goldAtEnd = 40;
  app::SoakSessionResult back;
  ASSERT_TRUE(app::ParseSoakSessionJson(app::SoakSessionJson(r), back));
  EXPECT_EQ(back.loads, 4);
  EXPECT_EQ(back.memory.size(), 2u);
  EXPECT_EQ(back.memory[1].rssKb, 215000);
  EXPECT_EQ(back.memory[1].heapKb, 91000);
  EXPECT_EQ(back.levelAtEnd, 5);
  EXPECT_EQ(back.bootRssKb, 40000);
  EXPECT_EQ(back.goldAtEnd, 40);
  // Well-formed JSON is not enough: a summary with only some of its fields is refused too.
  EXPECT_FALSE(app::ParseSoakSessionJson("{\"loads\": 1}", back));
  EXPECT_FALSE(app::ParseSoakSessionJson("not json", back));
}

TEST(SoakChecksTest, OnlyTheErrorLinesOfATraceCount) {
  const std::string dir = testing_support::MakeTempDir("soak-trace");
  ASSERT_FALSE(dir.empty());
  // The stream is a temporary, closed and flushed at the end of this statement, so the whole trace
  // is on disk before it is read.
  std::ofstream(dir + "/t.jsonl")
      << R"({"frame":1,"t":0,"kind":"log","level":"info","text":"Set up"})"
         "\n"
      << R"({"frame":2,"t":0,"kind":"log","level":"error","text":"MapManager == null"})"
         "\n"
      << R"({"frame":3,"t":0,"kind":"log","level":"warning","text":"slow"})"
         "\n";
  const std::vector<std::string> errors = app::TraceErrors(dir + "/t.jsonl");
  ASSERT_EQ(errors.size(), 1u);
  // Only the message text comes back, not the JSON line around it.
  EXPECT_EQ(errors[0], "MapManager == null");
  std::filesystem::remove_all(dir);
}

}  // namespace
