// A whole attempt at level 1 on the Main scene, headless, from the first touch to the next
// attempt, read back from the trace and the saved progress. The win: the skill offer opens
// (the remote configuration offers it from level 1 here), a 50-coin card is bought, the
// parasite sneaks up behind the thug, takes it, walks to the lift and wins; the end screen's
// button loads level 2, where a touch starts the next attempt. The loss: the parasite walks
// into the thug's view and dies; the lose popup's "no thanks" replays level 1 (a revive
// brings the parasite back instead).

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/prefs/preferences_store.h"
#include "tests/support/main_scene_run.h"

namespace {

using scenario::TopicLine;

// Start, choose the first card, put the tutorial away, then walk up behind the thug
// (taking it) and on up to the lift; at frame 1080 the reward screen's "no thanks" (the
// closing transition then loads level 2, about three seconds later), at 1320 a touch on
// level 2.
constexpr const char* kWinAndGoOn = R"([
    {"frame": 30, "type": "down", "x": 540, "y": 1500},
    {"frame": 32, "type": "up", "x": 540, "y": 1500},
    {"frame": 150, "type": "click", "path": "SelectSkillBox/Panel/Cards/Card1"},
    {"frame": 340, "type": "down", "x": 540, "y": 1500},
    {"frame": 342, "type": "up", "x": 540, "y": 1500},
    {"frame": 360, "type": "down", "x": 540, "y": 1500},
    {"frame": 363, "type": "drag", "x": 540, "y": 1300},
    {"frame": 540, "type": "up", "x": 540, "y": 1300},
    {"frame": 620, "type": "down", "x": 540, "y": 1500},
    {"frame": 623, "type": "drag", "x": 540, "y": 1300},
    {"frame": 820, "type": "up", "x": 540, "y": 1300},
    {"frame": 1080, "type": "click", "path": "PopUpWin/Panel/NoThanks"},
    {"frame": 1320, "type": "down", "x": 540, "y": 1500},
    {"frame": 1322, "type": "up", "x": 540, "y": 1500}
  ])";

// Start, put the tutorial away, walk up the side and across the thug's front; the thug
// kills the parasite (about frame 1230). Then one of the lose popup's buttons, and a touch.
std::string LoseThen(const std::string& button) {
  return "[" + scenario::WalkIntoTheThug() + R"(,
    {"frame": 1450, "type": "click", "path": "PopUpLose/Panel/)" +
         button + R"("},
    {"frame": 1510, "type": "down", "x": 540, "y": 1500},
    {"frame": 1512, "type": "up", "x": 540, "y": 1500}
  ])";
}

class LevelFlowScenarioTest : public scenario::MainSceneRun {
 protected:
  LevelFlowScenarioTest() : MainSceneRun("level-flow-scenario") {}

  void Prefs(const std::function<void(engine::PreferencesStore&)>& fn) {
    engine::PreferencesStore store;
    ASSERT_TRUE(store.Open(dir_ + "/data/prefs.sqlite"));
    fn(store);
    store.Close();
  }
  void OfferSkillsFromLevelOne() {
    const std::string file = dir_ + "/remote.json";
    std::ofstream(file) << R"({"config_start_select_skill": 1})";
    settings_.push_back("remoteConfig.file=" + file);
  }
  // The topics of `wanted` as they came, the others left out.
  static std::vector<std::string> Only(const std::vector<TopicLine>& topics,
                                       const std::vector<std::string>& wanted) {
    std::vector<std::string> out;
    for (const TopicLine& t : topics)
      for (const std::string& w : wanted)
        if (t.name == w) out.push_back(t.name);
    return out;
  }
  // How often the Main scene was loaded.
  int MainLoads() {
    std::ifstream trace(dir_ + "/trace.jsonl");
    int n = 0;
    for (std::string line; std::getline(trace, line);)
      n += line.find(R"("kind":"scene","event":"loaded","name":"Main")") != std::string::npos;
    return n;
  }
};

TEST_F(LevelFlowScenarioTest, WinningLevelOneThroughTheSkillOfferAdvancesTheCountersOnce) {
  Prefs([](engine::PreferencesStore& p) { p.SetInt("GOLD", 100); });
  OfferSkillsFromLevelOne();
  const std::vector<TopicLine> topics = Run(kWinAndGoOn, 1400, 1);
  // The chosen skill's idle and attack clips load: nothing is logged as an error.
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  const std::vector<std::string> flow =
      Only(topics, {"CLICK_TO_PLAY", "OPEN_SELLECT_SKILL", "SELLECT_SKILL",
                    "SELLECT_SKILL_COMPLETE", "ENEMY_DIE", "MOVE_TO_END_POINT", "WIN", "LOSES"});
  const std::vector<std::string> expected = {
      "CLICK_TO_PLAY", "OPEN_SELLECT_SKILL", "SELLECT_SKILL", "SELLECT_SKILL_COMPLETE", "ENEMY_DIE",
      "MOVE_TO_END_POINT", "WIN",
      // The next attempt, on level 2 (where the offer is open too).
      "CLICK_TO_PLAY"};
  ASSERT_GE(flow.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(flow.begin(), flow.begin() + std::ptrdiff_t(expected.size())),
            expected);
  const std::vector<int64_t> chosen = FramesOf(topics, "SELLECT_SKILL");
  ASSERT_EQ(chosen.size(), 1u);
  // A scripted tap lands between frames: the trace counts it on the frame before.
  EXPECT_EQ(chosen[0], 149) << "the card's tap";
  EXPECT_EQ(FramesOf(topics, "SELLECT_SKILL_COMPLETE")[0], 149) << "play starts with the choice";
  EXPECT_EQ(FramesOf(topics, "CLICK_TO_PLAY").back(), 1320);
  EXPECT_EQ(MainLoads(), 2) << "the end screen loaded the scene again";

  Prefs([](engine::PreferencesStore& p) {
    EXPECT_EQ(p.GetInt("CurrentLevel"), 2);
    EXPECT_EQ(p.GetInt("LevelAmountKey"), 2);
    EXPECT_EQ(p.GetInt("GOLD"), 100 - 50 + 10)
        << "the card cost 1 x 30 + 20; the thug's 10 coins flew in";
  });
}

TEST_F(LevelFlowScenarioTest, LosingLevelOneAndSayingNoThanksReplaysLevelOne) {
  const std::vector<TopicLine> topics = Run(LoseThen("NoThanks"), 1600, 1);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  const std::vector<std::string> flow = Only(
      topics,
      {"CLICK_TO_PLAY", "OPEN_SELLECT_SKILL", "SELLECT_SKILL_COMPLETE", "LOSES", "REVIVE", "WIN"});
  const std::vector<std::string> expected = {"CLICK_TO_PLAY", "OPEN_SELLECT_SKILL",
                                             "SELLECT_SKILL_COMPLETE", "LOSES",
                                             // The same level again: no offer below level 3.
                                             "CLICK_TO_PLAY"};
  ASSERT_GE(flow.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(flow.begin(), flow.begin() + std::ptrdiff_t(expected.size())),
            expected);
  const std::vector<int64_t> loses = FramesOf(topics, "LOSES");
  ASSERT_EQ(loses.size(), 1u);
  EXPECT_LT(loses[0] + 180, 1450) << "the popup was up (3 s after the death) before the tap";
  EXPECT_EQ(MainLoads(), 2);
  EXPECT_EQ(FramesOf(topics, "CLICK_TO_PLAY").back(), 1510);

  Prefs([](engine::PreferencesStore& p) {
    EXPECT_EQ(p.GetInt("CurrentLevel"), 1);
    EXPECT_EQ(p.GetInt("LevelAmountKey"), 1);
    EXPECT_EQ(p.GetInt("GOLD"), 0);
  });
}

TEST_F(LevelFlowScenarioTest, AReviveAfterTheLossBringsTheParasiteBackOnTheSameLoad) {
  const std::vector<TopicLine> topics = Run(LoseThen("Revive"), 1600, 1);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  const std::vector<int64_t> revives = FramesOf(topics, "REVIVE");
  ASSERT_EQ(revives.size(), 1u);
  EXPECT_EQ(revives[0], 1449) << "the tap, between frames 1449 and 1450";
  EXPECT_EQ(MainLoads(), 1) << "no reload";
  Prefs([](engine::PreferencesStore& p) { EXPECT_EQ(p.GetInt("CurrentLevel"), 1); });
}

}  // namespace
