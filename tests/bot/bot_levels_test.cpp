// The bot on the game's own levels, headless, as CI runs it: every level that is not on the
// pending list (game/bot/pending_levels.h) is won through the input path, and the recording
// of the win replays, from the same fresh data folder, to the very same trace. A level the
// bot cannot win is reported with what stopped it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/runner.h"
#include "game/bot/pending_levels.h"
#include "tests/support/test_runtime.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string LevelName(const ::testing::TestParamInfo<int>& tp) {
  return "Level" + std::to_string(tp.param);
}

class BotLevelTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    dir_ = testing_support::MakeTempDir("bot-level");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  app::RunOptions Headless(const std::string& data) const {
    app::RunOptions o;
    o.headless = true;
    o.quiet = true;
    o.scene = "Main";
    o.level = GetParam();
    o.contentDir = testing_support::ContentDir();
    o.dataDir = dir_ + "/" + data;
    std::filesystem::create_directories(o.dataDir);
    return o;
  }

  // The bot's run: its exit code, report, trace and recording.
  int PlayByBot(nlohmann::json& report) {
    app::RunOptions o = Headless("bot-data");
    o.bot = true;
    o.traceFile = dir_ + "/bot.jsonl";
    o.recordFile = dir_ + "/win.json";
    o.botReportFile = dir_ + "/report.json";
    const int code = app::Run(o);
    report = nlohmann::json::parse(ReadAll(o.botReportFile), nullptr, false);
    return code;
  }

  std::string dir_;
};

TEST_P(BotLevelTest, TheBotWinsAndItsRecordingReplaysToTheSameTrace) {
  const int level = GetParam();
  if (!bot::PendingReason(level).empty())
    GTEST_SKIP() << "level " << level << " is not winnable yet: " << bot::PendingReason(level);
  nlohmann::json report;
  ASSERT_EQ(PlayByBot(report), 0) << report.dump(2);
  ASSERT_TRUE(report.is_object());
  EXPECT_TRUE(report.value("won", false));
  EXPECT_EQ(report.value("deaths", -1), 0);

  // Only what a player's hands give: touches, drags, keys; and the recording's end.
  std::ifstream win(dir_ + "/win.json");
  const nlohmann::json script = nlohmann::json::parse(win, nullptr, false);
  ASSERT_TRUE(script.is_array());
  const std::set<std::string> hands = {"down", "drag", "up", "key_down", "key_up", "quit"};
  for (const nlohmann::json& e : script) EXPECT_TRUE(hands.count(e.value("type", ""))) << e.dump();

  app::RunOptions replay = Headless("replay-data");
  replay.inputFile = dir_ + "/win.json";
  replay.traceFile = dir_ + "/replay.jsonl";
  ASSERT_EQ(app::Run(replay), 0);
  const std::string played = ReadAll(dir_ + "/bot.jsonl"), replayed = ReadAll(replay.traceFile);
  ASSERT_FALSE(played.empty());
  EXPECT_NE(played.find(R"("name":"WIN")"), std::string::npos);
  EXPECT_TRUE(played == replayed) << "the replay's trace differs from the bot's run";
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, BotLevelTest, ::testing::Range(1, 31), LevelName);

// A level the bot cannot win in the time it has: the run fails and its report names what
// it was doing and where. Level 6 takes longer than five seconds (a key, then its door).
class BotStuckTest : public BotLevelTest {};

TEST_P(BotStuckTest, ALevelItCannotWinIsAFailureNamingWhatStoppedIt) {
  app::RunOptions o = Headless("bot-data");
  o.bot = true;
  o.botBudget = 5;
  o.botReportFile = dir_ + "/report.json";
  EXPECT_EQ(app::Run(o), 1);
  const nlohmann::json report = nlohmann::json::parse(ReadAll(o.botReportFile), nullptr, false);
  ASSERT_TRUE(report.is_object());
  EXPECT_FALSE(report.value("won", true));
  EXPECT_EQ(report.value("reason", ""), "not won within its budget of 5.0 s");
  EXPECT_NE(report.value("lastState", "").find(" at ("), std::string::npos) << report.dump(2);
  EXPECT_LT(report.value("seconds", 1e9), 6.0) << "it gives up at the budget";
}

INSTANTIATE_TEST_SUITE_P(ShortBudget, BotStuckTest, ::testing::Values(6), LevelName);

}  // namespace
