// Stealth on the Main scene's level 1, headless, from an input script: the thug stands six
// cells up the screen from the start with its back to the player; a tap starts play and a
// drag of the floating joystick straight up walks the parasite into its back, where the bite
// takes it. Level 1 shows its tutorial when play starts: the stick answers again after
// 3 s, and a tap puts the tutorial away. Level 1 publishes no "NEW_HOST" (that is for
// levels above 1); a take shows as the thug's "ENEMY_DIE" (its gold and where it stood),
// the map's "Enemies left: 0", and the thug worn under the player in the scene dump.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/enemies/enemy.h"
#include "tests/support/main_scene_run.h"

namespace {

// Start, then hold the joystick up the screen for three seconds.
constexpr const char* kSneakUpBehind = R"([
    {"frame": 30, "type": "down", "x": 540, "y": 1500},
    {"frame": 32, "type": "up", "x": 540, "y": 1500},
    {"frame": 280, "type": "down", "x": 540, "y": 1500},
    {"frame": 282, "type": "up", "x": 540, "y": 1500},
    {"frame": 300, "type": "down", "x": 540, "y": 1500},
    {"frame": 303, "type": "drag", "x": 540, "y": 1300},
    {"frame": 480, "type": "up", "x": 540, "y": 1300}
  ])";

struct ThugInDump {
  std::string parent = "?";  // "" for a root
  int state = -1;            // the Enemy component's `state`
};

class StealthScenarioTest : public scenario::MainSceneRun {
 protected:
  StealthScenarioTest() : MainSceneRun("stealth-scenario") {}

  ThugInDump Thug() const {
    std::ifstream in(dumpFile());
    const nlohmann::json dump = nlohmann::json::parse(in, nullptr, false);
    ThugInDump found;
    std::function<void(const nlohmann::json&, const std::string&)> walk =
        [&](const nlohmann::json& objects, const std::string& parent) {
          if (!objects.is_array()) return;
          for (const nlohmann::json& o : objects) {
            if (o.value("name", "") == "Enemy B") {
              found.parent = parent;
              for (const nlohmann::json& c : o.value("components", nlohmann::json::array()))
                if (c.value("type", "") == "Enemy") found.state = c["fields"].value("state", -1);
            }
            if (o.contains("children")) walk(o["children"], o.value("name", ""));
          }
        };
    if (dump.is_object() && dump.contains("scenes"))
      for (const nlohmann::json& scene : dump["scenes"]) walk(scene["objects"], "");
    return found;
  }

  // The index of the first entry named `name` in `lines`, lines.size() when there is none.
  static size_t IndexOf(const std::vector<scenario::TopicLine>& lines, const std::string& name) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].name == name) return i;
    return lines.size();
  }
};

TEST_F(StealthScenarioTest, SneakingUpBehindTheThugAndBitingTakesItUnseen) {
  const std::vector<scenario::TopicLine> topics = Run(kSneakUpBehind, 540, 1);
  EXPECT_TRUE(errors_.empty()) << errors_.front();

  ASSERT_FALSE(topics.empty());
  EXPECT_EQ(topics.front().name, "CLICK_TO_PLAY");
  const std::vector<int64_t> deaths = FramesOf(topics, "ENEMY_DIE");
  ASSERT_EQ(deaths.size(), 1u) << "the one thug is taken, once";
  // Twelve units at full speed is two seconds; the bite is 0.75 s more.
  EXPECT_GT(deaths[0], 303 + 60);
  EXPECT_LT(deaths[0], 480 + 45);
  EXPECT_TRUE(FramesOf(topics, "NEW_HOST").empty()) << "level 1 takes a host without it";
  EXPECT_TRUE(FramesOf(topics, "LOSES").empty());

  // The guard never struck, and the map counted it gone on the frame it was taken.
  const size_t left = IndexOf(logs_, "Enemies left: 0");
  ASSERT_LT(left, logs_.size());
  EXPECT_EQ(logs_[left].frame, deaths[0]);
  EXPECT_EQ(IndexOf(logs_, "ATK"), logs_.size());
  EXPECT_EQ(IndexOf(logs_, "Die"), logs_.size()) << "the parasite is alive";

  const ThugInDump thug = Thug();
  EXPECT_EQ(thug.parent, "Player") << "the body is worn";
  EXPECT_EQ(thug.state, static_cast<int>(EnemyState::Parasitic));
}

TEST_F(StealthScenarioTest, WalkingIntoTheThugsViewGetsTheParasiteChasedStruckAndKilled) {
  // A blow a second of 25 against 300 hit points: twelve blows, some 12 s after the first.
  const std::vector<scenario::TopicLine> topics =
      Run("[" + scenario::WalkIntoTheThug() + "]", 1500, 1);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  // Unseen while it walks up the side; struck only once it stepped in front.
  const size_t firstStrike = IndexOf(logs_, "ATK");
  ASSERT_LT(firstStrike, logs_.size()) << "the thug never struck";
  EXPECT_GT(logs_[firstStrike].frame, 470);
  const size_t died = IndexOf(logs_, "Die");
  ASSERT_LT(died, logs_.size()) << "the parasite outlived the chase";
  EXPECT_GT(died, firstStrike);
  const std::vector<int64_t> loses = FramesOf(topics, "LOSES");
  ASSERT_EQ(loses.size(), 1u);
  EXPECT_EQ(loses[0], logs_[died].frame);
  EXPECT_TRUE(FramesOf(topics, "ENEMY_DIE").empty()) << "nothing was taken";
  // The thug is still a guard, hunting.
  EXPECT_EQ(Thug().state, static_cast<int>(EnemyState::Chase));
}

TEST_F(StealthScenarioTest, WithoutADragTheThugKeepsItsPostAndNothingIsTaken) {
  const std::vector<scenario::TopicLine> topics = Run(R"([
    {"frame": 30, "type": "down", "x": 540, "y": 1500},
    {"frame": 32, "type": "up", "x": 540, "y": 1500}
  ])",
                                                      360, 1);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_TRUE(FramesOf(topics, "ENEMY_DIE").empty());
  EXPECT_EQ(IndexOf(logs_, "ATK"), logs_.size());
  const ThugInDump thug = Thug();
  EXPECT_EQ(thug.parent, "Enemies");
  EXPECT_EQ(thug.state, static_cast<int>(EnemyState::Patrol));
}

}  // namespace
