// The level checker over the game's own maps and over fixture maps with known faults.

#include "tools/levelcheck/level_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "tests/support/test_runtime.h"

namespace {

// Runs the level checker over real content and over a small fixture set, and compares its report
// with what each map should produce. The tests build options, call CheckLevels or RunLevelCheck,
// then search the resulting text for problems. This helper joins report-wide errors and per-level
// errors, one per line, so a search finds a problem wherever it was recorded and a failed
// assertion can print them all.
std::string AllErrors(const levelcheck::CheckReport& r) {
  std::string s;
  for (auto& e : r.errors) s += e + "\n";
  for (auto& l : r.levels)
    for (auto& e : l.errors) s += e + "\n";
  return s;
}

TEST(LevelCheck_GameMaps, EveryLevelRecordHasAMapThatPasses) {
  // The empty last list names no levels, which selects every level record; the count of 30 below
  // relies on that.
  levelcheck::CheckOptions o{
      testing_support::ContentDir(), {testing_support::GeneratedContentDir()}, {}};
  levelcheck::CheckReport report = levelcheck::CheckLevels(o);
  EXPECT_EQ(report.levels.size(), 30u);
  EXPECT_EQ(report.failures(), 0) << AllErrors(report);
  // A pass must also leave notes, so a level that was skipped without being examined fails here.
  for (auto& l : report.levels) EXPECT_FALSE(l.notes.empty()) << l.map;
}

class LevelCheckFixtureTest : public ::testing::Test {
 protected:
  levelcheck::CheckOptions Options(std::vector<int> levels = {}) {
    return {testing_support::FixtureDir("levels"), {}, std::move(levels)};
  }
};

TEST_F(LevelCheckFixtureTest, GoodMap_Passes) {
  levelcheck::CheckReport report = levelcheck::CheckLevels(Options({1}));
  // ASSERT stops the test here, because levels[0] below would be out of bounds on an empty report.
  ASSERT_EQ(report.levels.size(), 1u);
  EXPECT_TRUE(report.levels[0].ok()) << AllErrors(report);
  const auto& notes = report.levels[0].notes;
  // This compares whole notes, not substrings, so a different door count or wording fails.
  EXPECT_NE(std::find(notes.begin(), notes.end(), "1 locked doors opened by their keys"),
            notes.end())
      << "the key before the door opens it, and the win point behind it is reached";
}

TEST_F(LevelCheckFixtureTest, BrokenMaps_EveryProblemNamesTheMapAndTheObject) {
  levelcheck::CheckReport report = levelcheck::CheckLevels(Options());
  ASSERT_EQ(report.levels.size(), 3u);
  EXPECT_TRUE(report.levels[0].ok()) << AllErrors(report);
  const std::string all = AllErrors(report);
  // Each entry is a fragment searched for on its own, so order does not matter and extra errors go
  // unnoticed. Adjacent literals without a comma form one entry.
  const char* expected[] = {
      // a content error as the engine logs it: file, object, field
      "Maps/Level 2: ",
      "Level 2.json: object 'Level 2/Walls/Wall 1', component 'BoxCollider': unknown field 'sise' "
      "of "
      "engine::BoxCollider",
      "Maps/Level 2: win point ('Level 2/WinPoint') cannot be reached from the PlayerStart",
      "Maps/Level 2: end point ('Level 2/EndPoint') cannot be reached from the PlayerStart",
      "Maps/Level 2: object 'Level 2/Enemies/Enemy Q': no character record for kind Q in "
      "Data/CharacterDatabase",
      "Maps/Level 2: patrol point 'Level 2/Enemies/Enemy Q/Path Rewind/Point 2' is off the "
      "navigation mesh",
      "Maps/Level 2: locked door 'Level 2/Pieces/LockDoor' is reached, but no order of the keys "
      "opens every locked door",
      "Maps/Level 2: key 'Level 2/Pieces/Key' is never reached, whatever doors open",
      "Maps/Level 3: the level record is a boss level (fightBoss) but the map holds no boss",
      "Maps/Level 3: a boss level has a WinPoint: the player could leave without the fight",
      "Maps/Level 4: a map with no level record in Data/LevelDatabase",
  };
  for (const char* e : expected)
    EXPECT_NE(all.find(e), std::string::npos) << "missing: " << e << "\nin:\n" << all;
  EXPECT_EQ(report.failures(), 3);  // levels 2 and 3, and the stray map
}

TEST_F(LevelCheckFixtureTest, Run_PrintsEveryMapAndFailsOnAnyProblem) {
  std::ostringstream out;
  // The result is a pass or fail status, not a count: three failures still give 1.
  EXPECT_EQ(levelcheck::RunLevelCheck(Options(), out), 1);
  const std::string text = out.str();
  EXPECT_NE(text.find("Maps/Level 1: ok"), std::string::npos) << text;
  EXPECT_NE(text.find("error: Maps/Level 2:"), std::string::npos) << text;
  // The stray map adds to the problems but not to the maps checked: levels 1 to 3 are checked,
  // while 2, 3 and stray 4 fail.
  EXPECT_NE(text.find("levelcheck: 3 maps checked, 3 with problems"), std::string::npos) << text;
  std::ostringstream good;
  // Naming level 1 keeps the broken maps and the stray one out of the result.
  EXPECT_EQ(levelcheck::RunLevelCheck(Options({1}), good), 0) << good.str();
}

TEST_F(LevelCheckFixtureTest, MissingMap_IsAnError) {
  levelcheck::CheckReport report = levelcheck::CheckLevels(Options({9}));
  // A requested level without a map still gets its own entry, which carries the error.
  ASSERT_EQ(report.levels.size(), 1u);
  EXPECT_FALSE(report.levels[0].ok());
  EXPECT_NE(AllErrors(report).find("no resource at 'Maps/Level 9'"), std::string::npos)
      << AllErrors(report);
}

}  // namespace
