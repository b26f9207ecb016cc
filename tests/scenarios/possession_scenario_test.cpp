// Possession on the Main scene, headless, from an input script. Level 2 starts the
// parasite three cells below a thug (the level's guard is out of reach, round a corner):
// the first touch starts play, a drag up the screen walks the parasite to the thug, the
// bite takes it ("NEW_HOST", level 2 being above 1) and the kill-host key pops it out
// ("KILL_HOST").

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/scenarios/main_scene_run.h"

namespace {

class PossessionScenarioTest : public scenario::MainSceneRun {
 protected:
  PossessionScenarioTest() : MainSceneRun("possession-scenario") {}
};

TEST_F(PossessionScenarioTest, ADragWalksTheParasiteToTheThugTheBiteTakesItAndKillHostPopsItOut) {
  const std::vector<scenario::TopicLine> topics = Run(R"([
    {"frame": 30, "type": "down", "x": 540, "y": 1500},
    {"frame": 32, "type": "up", "x": 540, "y": 1500},
    {"frame": 120, "type": "down", "x": 540, "y": 1500},
    {"frame": 123, "type": "drag", "x": 540, "y": 1300},
    {"frame": 200, "type": "up", "x": 540, "y": 1300},
    {"frame": 300, "type": "key_down", "key": "k"},
    {"frame": 302, "type": "key_up", "key": "k"}
  ])",
                                                      360, 2);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  const std::vector<int64_t> newHosts = FramesOf(topics, "NEW_HOST");
  const std::vector<int64_t> killHosts = FramesOf(topics, "KILL_HOST");
  ASSERT_EQ(newHosts.size(), 1u);
  // Six units at full speed is a second; the bite itself is 0.75 s more.
  EXPECT_GT(newHosts[0], 123 + 45);
  EXPECT_LT(newHosts[0], 200 + 45);
  ASSERT_EQ(killHosts.size(), 1u);
  EXPECT_EQ(killHosts[0], 300);
}

TEST_F(PossessionScenarioTest, WithoutADragNoBodyIsTaken) {
  const std::vector<scenario::TopicLine> topics = Run(R"([
    {"frame": 30, "type": "down", "x": 540, "y": 1500},
    {"frame": 32, "type": "up", "x": 540, "y": 1500}
  ])",
                                                      240, 2);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  ASSERT_FALSE(topics.empty());
  EXPECT_EQ(topics.front().name, "CLICK_TO_PLAY");
  EXPECT_TRUE(FramesOf(topics, "NEW_HOST").empty());
}

}  // namespace
