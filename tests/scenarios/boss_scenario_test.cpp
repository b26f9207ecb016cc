// The boss fight of level 5 on the Main scene, headless, played with the mouse: a tap starts
// play; once the tutorial lets the stick answer again (3 s after play starts), a drag up and
// to the left walks the parasite to the thug on the left, whose bite turns it into an ally;
// a drag up and to the right then takes the parasite to the Butcher, which it bites while
// its ally hits it too and the Butcher strikes back.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/main_scene_run.h"

namespace {

// (The skill offer that opens before play is skipped at 2.2 s.)
constexpr const char* kBiteAThugThenTheButcher = R"([
    {"t": 1.0, "type": "down", "x": 540, "y": 1500},
    {"t": 1.1, "type": "up", "x": 540, "y": 1500},
    {"t": 2.2, "type": "click", "path": "SelectSkillBox/Panel/Primary"},
    {"t": 5.2, "type": "down", "x": 540, "y": 1100},
    {"t": 5.3, "type": "drag", "x": 370, "y": 1000},
    {"t": 6.9, "type": "up", "x": 370, "y": 1000},
    {"t": 8.5, "type": "down", "x": 540, "y": 1100},
    {"t": 8.6, "type": "drag", "x": 620, "y": 940},
    {"t": 10.3, "type": "up", "x": 620, "y": 940}
  ])";

class BossScenarioTest : public scenario::MainSceneRun {
 protected:
  BossScenarioTest() : MainSceneRun("boss-scenario") {}

  std::vector<int64_t> LogFrames(const std::string& text) const {
    std::vector<int64_t> frames;
    for (const scenario::TopicLine& l : logs_)
      if (l.name == text) frames.push_back(l.frame);
    return frames;
  }
};

TEST_F(BossScenarioTest, BitingAThugIntoAnAllyAndThenTheButcherWoundsIt) {
  const std::vector<scenario::TopicLine> topics = Run(kBiteAThugThenTheButcher, 690, 5);
  EXPECT_TRUE(errors_.empty()) << errors_.front();

  // The thug is bitten into an ally: its one "ENEMY_DIE", before the Butcher is reached.
  const std::vector<int64_t> deaths = FramesOf(topics, "ENEMY_DIE");
  ASSERT_EQ(deaths.size(), 1u) << "the thug, and no boss death yet";
  EXPECT_GT(deaths[0], 318) << "after the drag starts (5.3 s)";
  EXPECT_LT(deaths[0], 510) << "before the second drag (8.5 s)";

  const std::vector<int64_t> wounds = LogFrames("Take Damage");
  ASSERT_GE(wounds.size(), 3u) << "the parasite's bites and its ally's blows";
  EXPECT_GT(wounds.front(), deaths[0]);
  EXPECT_FALSE(LogFrames("Boss Atk").empty()) << "the Butcher fights back";
  EXPECT_TRUE(FramesOf(topics, "WIN").empty());
  EXPECT_TRUE(FramesOf(topics, "BOSS_DIE").empty());
}

}  // namespace
