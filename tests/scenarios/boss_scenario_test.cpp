// The boss fight of level 5 on the Main scene, headless, played with the mouse: a tap starts
// play; once the tutorial lets the stick answer again (3 s after play starts), a drag up and
// to the left walks the parasite to the thug on the left, whose bite turns it into an ally;
// a drag up and to the right then takes the parasite to the Butcher, which it bites while
// its ally hits it too and the Butcher strikes back. Biting all four thugs first wins the
// fight: with one blow a second from each ally and the parasite's bites the Butcher falls
// after some fifteen seconds of fighting, before it has worn the parasite down.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/main_scene_run.h"

namespace {

// A tap starts play (the skill offer that opens before play is skipped at 2.2 s); then a
// drag walks the parasite to the thug on the left.
constexpr const char* kBiteTheLeftThug = R"(
    {"t": 1.0, "type": "down", "x": 540, "y": 1500},
    {"t": 1.1, "type": "up", "x": 540, "y": 1500},
    {"t": 2.2, "type": "click", "path": "SelectSkillBox/Panel/Primary"},
    {"t": 5.2, "type": "down", "x": 540, "y": 1100},
    {"t": 5.3, "type": "drag", "x": 370, "y": 1000},
    {"t": 6.9, "type": "up", "x": 370, "y": 1000})";

const std::string kBiteAThugThenTheButcher = std::string("[") + kBiteTheLeftThug + R"(,
    {"t": 8.5, "type": "down", "x": 540, "y": 1100},
    {"t": 8.6, "type": "drag", "x": 620, "y": 940},
    {"t": 10.3, "type": "up", "x": 620, "y": 940}
  ])";

// The other thugs in turn, anticlockwise, then the Butcher.
const std::string kBiteEveryThugThenTheButcher = std::string("[") + kBiteTheLeftThug + R"(,
    {"t": 8.5, "type": "down", "x": 540, "y": 1100},
    {"t": 8.6, "type": "drag", "x": 558, "y": 900},
    {"t": 9.9, "type": "up", "x": 558, "y": 900},
    {"t": 11.0, "type": "down", "x": 540, "y": 1100},
    {"t": 11.1, "type": "drag", "x": 740, "y": 1100},
    {"t": 12.9, "type": "up", "x": 740, "y": 1100},
    {"t": 13.8, "type": "down", "x": 540, "y": 1100},
    {"t": 13.9, "type": "drag", "x": 590, "y": 1300},
    {"t": 15.0, "type": "up", "x": 590, "y": 1300},
    {"t": 16.0, "type": "down", "x": 540, "y": 1100},
    {"t": 16.1, "type": "drag", "x": 390, "y": 900},
    {"t": 18.0, "type": "up", "x": 390, "y": 900}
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

TEST_F(BossScenarioTest, FourAlliesAndTheParasiteBeatTheButcher) {
  const std::vector<scenario::TopicLine> topics = Run(kBiteEveryThugThenTheButcher, 60 * 40, 5);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_TRUE(FramesOf(topics, "LOSES").empty()) << "the parasite survives";
  const std::vector<int64_t> won = FramesOf(topics, "BOSS_DIE");
  ASSERT_EQ(won.size(), 1u);
  const std::vector<int64_t> deaths = FramesOf(topics, "ENEMY_DIE");
  ASSERT_EQ(deaths.size(), 5u) << "four thugs bitten, then the Butcher";
  EXPECT_EQ(deaths.back(), won[0]);
  EXPECT_EQ(FramesOf(topics, "WIN"), won);
  // 600 hit points: with allies that each strike once a cooldown (1 s, 25 a blow) and bites
  // of 40 at least 1.75 s apart, no fewer than 15 blows and bites and some seconds of fight.
  const std::vector<int64_t> wounds = LogFrames("Take Damage");
  ASSERT_FALSE(wounds.empty());
  EXPECT_GE(wounds.size(), 15u);
  EXPECT_GT(won[0] - wounds.front(), 60 * 8) << "the Butcher does not fall within seconds";
}

}  // namespace
