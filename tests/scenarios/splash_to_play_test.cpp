// The game from its first scene, headless: the splash loads Main and holds it back for
// six seconds while a touch does nothing; once Main is up the first touch starts play.
// Level 1 is won by walking through it and lost by walking into the thug's view (and is
// played again at the next start). Quitting at any moment (during the splash, right after
// Main came up, in the middle of play) and starting again resumes the saved level and
// coins.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/prefs/preferences_store.h"
#include "game/core/data/data_manager.h"
#include "tests/support/main_scene_run.h"

namespace {

// Once Main is up (frame 370): the first touch, the tutorial put away, then the joystick
// held straight up: the parasite bites the thug from behind and walks on to the lift.
constexpr const char* kWalkUpToTheWin = R"(
    {"frame": 400, "type": "down", "x": 540, "y": 1500},
    {"frame": 402, "type": "up", "x": 540, "y": 1500},
    {"frame": 650, "type": "down", "x": 540, "y": 1500},
    {"frame": 652, "type": "up", "x": 540, "y": 1500},
    {"frame": 670, "type": "down", "x": 540, "y": 1500},
    {"frame": 673, "type": "drag", "x": 540, "y": 1300},
    {"frame": 1100, "type": "up", "x": 540, "y": 1300})";

// An input script of `walk` and then `more` (input lines, or nothing).
std::string Script(const std::string& walk, const char* more = "") {
  return "[" + walk + (*more ? std::string(",") + more : std::string()) + "]";
}

class SplashToPlayTest : public scenario::MainSceneRun {
 protected:
  SplashToPlayTest() : MainSceneRun("splash-to-play") {}

  int64_t SceneFrame(const std::string& event) const {
    for (const scenario::TopicLine& s : scenes_)
      if (s.name == event) return s.frame;
    return -1;
  }

  // The saved progress, read the way the next start reads it.
  struct Saved {
    int currentLevel, levelAmount, gold;
  };
  Saved ReadSaved() {
    engine::RuntimeOptions ro = testing_support::QuietOptions();
    ro.dataDir = dir_ + "/data";
    engine::Runtime rt(ro);
    return {rt.prefs().GetInt(DataManager::kCurrentLevelKey, -1),
            rt.prefs().GetInt(DataManager::kLevelAmountKey, -1),
            rt.prefs().GetInt(DataManager::kGoldKey, -1)};
  }
  void Save(int level, int gold) {
    engine::RuntimeOptions ro = testing_support::QuietOptions();
    ro.dataDir = dir_ + "/data";
    engine::Runtime rt(ro);
    rt.prefs().SetInt(DataManager::kCurrentLevelKey, level);
    rt.prefs().SetInt(DataManager::kLevelAmountKey, level);
    rt.prefs().SetInt(DataManager::kGoldKey, gold);
  }
  std::string Dump() const {
    std::ifstream in(dumpFile());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(SplashToPlayTest, TheSplashHoldsMainForSixSecondsThenTheFirstTouchStartsPlay) {
  const std::vector<scenario::TopicLine> topics = Run(R"([
    {"frame": 100, "type": "down", "x": 540, "y": 1500},
    {"frame": 104, "type": "up", "x": 540, "y": 1500},
    {"frame": 420, "type": "down", "x": 540, "y": 1500},
    {"frame": 423, "type": "drag", "x": 600, "y": 1350},
    {"frame": 426, "type": "up", "x": 600, "y": 1350}
  ])",
                                                      560, 1, "", "Preload");
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(SceneFrame("activated Preload"), 0);
  const int64_t requested = SceneFrame("load started Main");
  const int64_t activated = SceneFrame("activated Main");
  // 0.15 s after the splash's first frame, then the six seconds.
  EXPECT_EQ(requested, 10);
  EXPECT_GE(activated - requested, 360);
  EXPECT_LE(activated - requested, 361);
  EXPECT_EQ(SceneFrame("unloaded Preload"), activated);
  const std::vector<int64_t> clicks = FramesOf(topics, "CLICK_TO_PLAY");
  ASSERT_EQ(clicks.size(), 1u) << "the touch on the splash starts nothing";
  EXPECT_EQ(clicks[0], 420);
  const std::vector<int64_t> opens = FramesOf(topics, "OPEN_SELLECT_SKILL");
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0], 480);
  EXPECT_EQ(FramesOf(topics, "SELLECT_SKILL_COMPLETE").size(), 1u);
  EXPECT_NE(Dump().find(R"("name": "Level 1")"), std::string::npos);
}

// From the splash on level 1, the joystick held straight up: the parasite bites the thug
// from behind, walks on to the win point and then to the end point, which wins the level.
TEST_F(SplashToPlayTest, WalkingThroughLevelOneFromTheSplashWinsIt) {
  const std::vector<scenario::TopicLine> topics =
      Run(Script(kWalkUpToTheWin), 1100, 1, "", "Preload");
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  std::vector<std::string> order;
  for (const scenario::TopicLine& t : topics) order.push_back(t.name);
  EXPECT_EQ(order, (std::vector<std::string>{"CLICK_TO_PLAY", "OPEN_SELLECT_SKILL",
                                             "SELLECT_SKILL_COMPLETE", "ENEMY_DIE",
                                             "MOVE_TO_END_POINT", "KILL_HOST", "WIN"}));
  EXPECT_GT(FramesOf(topics, "CLICK_TO_PLAY")[0], SceneFrame("activated Main"));
}

// From the splash on level 1: up the right-hand side past the thug, then left across its
// front (the stealth scenario's walk, 370 frames later, once Main is up): the thug chases
// and kills the parasite. The level is not advanced, and the next start plays level 1.
TEST_F(SplashToPlayTest, LosingLevelOneLeavesItToBePlayedAgain) {
  const std::vector<scenario::TopicLine> topics =
      Run(Script(scenario::WalkIntoTheThug(370)), 1900, 1, "", "Preload");
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  ASSERT_EQ(FramesOf(topics, "CLICK_TO_PLAY").size(), 1u);
  const std::vector<int64_t> loses = FramesOf(topics, "LOSES");
  ASSERT_EQ(loses.size(), 1u) << "the thug never caught the parasite";
  EXPECT_TRUE(FramesOf(topics, "WIN").empty());
  EXPECT_EQ(ReadSaved().currentLevel, 1);
  EXPECT_EQ(ReadSaved().levelAmount, 1);
  Run("[]", 400, 0, "", "Preload");
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_NE(Dump().find(R"("name": "Level 1")"), std::string::npos) << "level 1 again";
}

// The two ends of an attempt from the splash, on through the end screens: the win's reward
// screen ("no thanks") loads level 2, and the lose popup's "no thanks" plays level 1 again;
// each next attempt starts at a touch.
TEST_F(SplashToPlayTest, WinningLevelOneFromTheSplashAndGoingOnPlaysLevelTwo) {
  const std::vector<scenario::TopicLine> topics = Run(Script(kWalkUpToTheWin, R"(
    {"frame": 1280, "type": "click", "path": "PopUpWin/Panel/NoThanks"},
    {"frame": 1560, "type": "down", "x": 540, "y": 1500},
    {"frame": 1562, "type": "up", "x": 540, "y": 1500})"),
                                                      1700, 1, "", "Preload");
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  std::vector<std::string> order;
  for (const scenario::TopicLine& t : topics) order.push_back(t.name);
  EXPECT_EQ(order, (std::vector<std::string>{
                       "CLICK_TO_PLAY", "OPEN_SELLECT_SKILL", "SELLECT_SKILL_COMPLETE", "ENEMY_DIE",
                       "MOVE_TO_END_POINT", "KILL_HOST", "WIN",
                       // level 2
                       "CLICK_TO_PLAY", "OPEN_SELLECT_SKILL", "SELLECT_SKILL_COMPLETE"}));
  int mainActivations = 0;
  for (const scenario::TopicLine& sc : scenes_)
    if (sc.name == "activated Main") ++mainActivations;
  EXPECT_EQ(mainActivations, 2) << "the splash's load, then the end screen's";
  EXPECT_LT(FramesOf(topics, "WIN")[0], 1280) << "won before the end screen's tap";
  EXPECT_NE(Dump().find(R"("name": "Level 2")"), std::string::npos);
  const Saved saved = ReadSaved();
  EXPECT_EQ(saved.currentLevel, 2);
  EXPECT_EQ(saved.levelAmount, 2);
  EXPECT_EQ(saved.gold, 10) << "the thug's ten coins, flown into the purse";
}

TEST_F(SplashToPlayTest, LosingLevelOneFromTheSplashAndSayingNoThanksPlaysItAgain) {
  const std::vector<scenario::TopicLine> topics = Run(Script(scenario::WalkIntoTheThug(370), R"(
    {"frame": 1830, "type": "click", "path": "PopUpLose/Panel/NoThanks"},
    {"frame": 1950, "type": "down", "x": 540, "y": 1500},
    {"frame": 1952, "type": "up", "x": 540, "y": 1500})"),
                                                      2050, 1, "", "Preload");
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  const std::vector<int64_t> loses = FramesOf(topics, "LOSES");
  ASSERT_EQ(loses.size(), 1u) << "the thug never caught the parasite";
  EXPECT_LT(loses[0] + 180, 1830) << "the lose popup (3 s after the death) was up for the tap";
  EXPECT_TRUE(FramesOf(topics, "WIN").empty());
  const std::vector<int64_t> clicks = FramesOf(topics, "CLICK_TO_PLAY");
  ASSERT_EQ(clicks.size(), 2u) << "the next attempt started at the touch";
  EXPECT_EQ(clicks[1], 1950);
  EXPECT_NE(Dump().find(R"("name": "Level 1")"), std::string::npos) << "level 1 again";
  EXPECT_EQ(ReadSaved().currentLevel, 1);
  EXPECT_EQ(ReadSaved().levelAmount, 1);
}

struct QuitCase {
  const char* name;
  int64_t quitFrame;
};

class QuitAndRestartTest : public SplashToPlayTest,
                           public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitAndRestartTest, StartingAgainResumesTheSavedLevelAndCoins) {
  Save(2, 40);
  Run(R"([
    {"frame": 400, "type": "down", "x": 540, "y": 1500},
    {"frame": 404, "type": "up", "x": 540, "y": 1500}
  ])",
      GetParam().quitFrame, 0, "", "Preload");
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  Saved saved = ReadSaved();
  EXPECT_EQ(saved.currentLevel, 2);
  EXPECT_EQ(saved.levelAmount, 2);
  EXPECT_EQ(saved.gold, 40);
  const std::vector<scenario::TopicLine> topics = Run(R"([
    {"frame": 400, "type": "down", "x": 540, "y": 1500},
    {"frame": 404, "type": "up", "x": 540, "y": 1500}
  ])",
                                                      420, 0, "", "Preload");
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_GT(SceneFrame("activated Main"), 0);
  EXPECT_NE(Dump().find(R"("name": "Level 2")"), std::string::npos) << "level 2 is played";
  EXPECT_EQ(FramesOf(topics, "CLICK_TO_PLAY").size(), 1u);
  saved = ReadSaved();
  EXPECT_EQ(saved.currentLevel, 2);
  EXPECT_EQ(saved.gold, 40);
}

INSTANTIATE_TEST_SUITE_P(Moments, QuitAndRestartTest,
                         ::testing::Values(QuitCase{"DuringTheSplash", 100},
                                           QuitCase{"AsMainComesUp", 371},
                                           QuitCase{"DuringPlay", 520}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
