// Starting a level from the command line: `parasite --level N` stores the level before the
// first scene loads, and the Main scene applies the wrap to 21 past the last level.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/runner.h"
#include "engine/core/runtime.h"
#include "engine/prefs/preferences_store.h"
#include "game/core/data/data_manager.h"
#include "tests/support/test_runtime.h"

namespace {

// Builds an argv whose pointers lead into args and prog, which is why args is a copy: its strings
// are writable and live until the parser returns. An empty result means the run may go on; a value
// is the exit status to stop with.
std::optional<int> Parse(std::vector<std::string> args, app::RunOptions& o) {
  std::vector<char*> argv;
  static std::string prog = "parasite";
  argv.push_back(prog.data());
  for (auto& a : args) argv.push_back(a.data());
  return app::ParseCommandLine(int(argv.size()), argv.data(), o);
}

class LevelOptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::MakeTempDir("level-option");
    // An empty path would turn dir_ + "/data" into a folder at the file system's root. A fatal
    // failure in SetUp keeps the test body from running.
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A short headless run of the Main scene over the project's content.
  int RunMain(std::optional<int> level) {
    app::RunOptions o;
    o.headless = true;
    o.frames = 3;
    o.contentDir = testing_support::ContentDir();
    // Calls within one test share this folder, so a second run starts from what the first one
    // saved.
    o.dataDir = dir_ + "/data";
    o.scene = "Main";
    o.quiet = true;
    o.level = level;
    return app::Run(o);
  }
  // Reads the saved progress the way the next start would.
  std::pair<int, int> SavedLevel() {
    // A new runtime over the same folder has to load the values from what the finished run stored.
    // The fallback -1 marks a key that was never written, since no test here expects it.
    engine::RuntimeOptions ro = testing_support::QuietOptions();
    ro.dataDir = dir_ + "/data";
    engine::Runtime rt(ro);
    return {rt.prefs().GetInt(DataManager::kCurrentLevelKey, -1),
            rt.prefs().GetInt(DataManager::kLevelAmountKey, -1)};
  }

  std::string dir_;
};

TEST_F(LevelOptionTest, Level31_MainSceneStoresTwentyOneAndKeepsTheShownNumber) {
  ASSERT_EQ(RunMain(31), 0);
  auto [current, shown] = SavedLevel();
  EXPECT_EQ(current, 21);
  EXPECT_EQ(shown, 31);
}

TEST_F(LevelOptionTest, LevelWithinTheList_IsStoredAsGiven) {
  ASSERT_EQ(RunMain(12), 0);
  auto [current, shown] = SavedLevel();
  EXPECT_EQ(current, 12);
  EXPECT_EQ(shown, 12);
}

// The first run puts 9 in both keys. The second gives no level, so a reset or a default written at
// startup would show up as another number.
TEST_F(LevelOptionTest, WithoutTheOption_SavedProgressIsLeftAlone) {
  ASSERT_EQ(RunMain(9), 0);
  ASSERT_EQ(RunMain(std::nullopt), 0);
  auto [current, shown] = SavedLevel();
  EXPECT_EQ(current, 9);
  EXPECT_EQ(shown, 9);
}

// --mapshot takes two values, a level and a file, while --check-levels takes none, so "--mapshot"
// must not be swallowed as its argument.
TEST(LevelOption_CommandLine, ReadsLevelCheckAndMapshot) {
  app::RunOptions o;
  ASSERT_FALSE(
      Parse({"--level", "5", "--check-levels", "--mapshot", "7", "out.png"}, o).has_value());
  EXPECT_EQ(o.level.value_or(0), 5);
  EXPECT_TRUE(o.checkLevels);
  EXPECT_EQ(o.mapshotLevel.value_or(0), 7);
  EXPECT_EQ(o.mapshotFile, "out.png");
}

TEST(LevelOption_CommandLine, BadValuesExitWithStatusTwo) {
  // The last case has a valid level but lacks the file name that must follow it.
  const std::vector<std::vector<std::string>> bad = {
      {"--level", "0"},   {"--level", "-3"},           {"--level", "two"},
      {"--level", "1.5"}, {"--mapshot", "0", "a.png"}, {"--mapshot", "x", "a.png"},
      {"--mapshot", "3"},
  };
  for (auto& args : bad) {
    app::RunOptions o;
    std::string line;
    for (auto& a : args) line += a + " ";
    auto code = Parse(args, o);
    // Must be fatal, because the next line reads the optional's value.
    ASSERT_TRUE(code.has_value()) << line;
    EXPECT_EQ(*code, 2) << line;
  }
}

TEST_F(LevelOptionTest, Mapshot_WritesAPngAndExits) {
  app::RunOptions o;
  o.contentDir = testing_support::ContentDir();
  o.mapshotLevel = 2;
  o.mapshotFile = dir_ + "/level2.png";
  ASSERT_EQ(app::Run(o), 0);
  ASSERT_TRUE(std::filesystem::is_regular_file(o.mapshotFile));
  // The size check rules out an empty or cut-off file; the picture itself is not compared.
  EXPECT_GT(std::filesystem::file_size(o.mapshotFile), 100u);
}

}  // namespace
