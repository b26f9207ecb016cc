// Start of play on the Main scene, headless, from an input script: the first touch on
// the floating joystick publishes "CLICK_TO_PLAY", and the camera rig publishes
// "OPEN_SELLECT_SKILL" 60 frames (one second) later. Below level 3 play starts on it
// ("SELLECT_SKILL_COMPLETE"); from level 3 the skill box opens and play waits for the
// player's choice. A second touch publishes nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/main_scene_run.h"

namespace {

class StartOfPlayTest : public scenario::MainSceneRun {
 protected:
  StartOfPlayTest() : MainSceneRun("start-of-play") {}
};

TEST_F(StartOfPlayTest, FirstTouchClicksToPlayAndTheSkillBoxOpensSixtyFramesLater) {
  for (int level : {2, 3}) {
    SCOPED_TRACE(level);
    errors_.clear();
    const std::vector<scenario::TopicLine> topics = Run(R"([
    {"frame": 30, "type": "down", "x": 540, "y": 1500},
    {"frame": 33, "type": "drag", "x": 600, "y": 1350},
    {"frame": 36, "type": "up", "x": 600, "y": 1350},
    {"frame": 120, "type": "down", "x": 300, "y": 1200},
    {"frame": 124, "type": "up", "x": 300, "y": 1200}
  ])",
                                                        200, level);
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    const std::vector<int64_t> clicks = FramesOf(topics, "CLICK_TO_PLAY");
    const std::vector<int64_t> opens = FramesOf(topics, "OPEN_SELLECT_SKILL");
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], 30);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0], clicks[0] + 60);
    const std::vector<int64_t> starts = FramesOf(topics, "SELLECT_SKILL_COMPLETE");
    if (level < 3) {
      ASSERT_EQ(starts.size(), 1u) << "play starts once";
      EXPECT_EQ(starts[0], opens[0]);
    } else {
      EXPECT_TRUE(starts.empty()) << "the skill box waits for the player's choice";
    }
  }
}

}  // namespace
