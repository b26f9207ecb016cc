// Possession on the Main scene, headless, from an input script: the first touch starts
// play, a drag up the screen walks the parasite to the body ahead, the bite takes it
// ("NEW_HOST", level 2 being above 1) and the kill-host key pops it out ("KILL_HOST").
// Once on a small test map with one enemy body six units ahead (a copy of the game's
// content with its own "Maps/Level 2"), once on the game's level 2, which starts the
// parasite three cells below a thug (its guard is out of reach, round a corner).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/main_scene_run.h"

namespace {

constexpr const char* kScript = R"([
    {"frame": 30, "type": "down", "x": 540, "y": 1500},
    {"frame": 32, "type": "up", "x": 540, "y": 1500},
    {"frame": 120, "type": "down", "x": 540, "y": 1500},
    {"frame": 123, "type": "drag", "x": 540, "y": 1300},
    {"frame": 200, "type": "up", "x": 540, "y": 1300},
    {"frame": 300, "type": "key_down", "key": "k"},
    {"frame": 302, "type": "key_up", "key": "k"}
  ])";

// A floor, the start, and one thug six units up the screen.
constexpr const char* kSmallMap = R"({"name": "Level 2", "children": [
  {"name": "Floor", "layer": "Ground", "position": [0, -0.25, 5], "components": [
    {"type": "BoxCollider", "size": [8, 0.5, 14]},
    {"type": "MeshFilter", "primitive": "box", "size": [8, 0.5, 14]},
    {"type": "MeshRenderer", "color": "#D8D2C4"}]},
  {"name": "PlayerStart", "position": [0, 0, 0]},
  {"name": "Enemies", "children": [
    {"name": "Enemy B", "tag": "Enemy", "layer": "Enemy", "position": [0, 0, 6],
     "rotation": [0, 180, 0], "components": [
      {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.45, "height": 1.8},
      {"type": "EnemyBody", "characterType": "B"}]}]}
]})";

class PossessionScenarioTest : public scenario::MainSceneRun {
 protected:
  PossessionScenarioTest() : MainSceneRun("possession-scenario") {}

  // The game's content with the small map as level 2.
  std::string SmallMapContent() {
    const std::string content = dir_ + "/content";
    std::filesystem::copy(testing_support::ContentDir(), content,
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(content + "/Maps");
    std::ofstream(content + "/Maps/Level 2.json") << kSmallMap;
    return content;
  }

  // The name of the dumped scene object that holds "Enemy B" as a direct child, "" for a
  // root, "?" when it is nowhere.
  std::string ParentOfThug() const {
    std::ifstream in(dumpFile());
    const nlohmann::json dump = nlohmann::json::parse(in, nullptr, false);
    std::string found = "?";
    std::function<void(const nlohmann::json&, const std::string&)> walk =
        [&](const nlohmann::json& objects, const std::string& parent) {
          if (!objects.is_array()) return;
          for (const nlohmann::json& o : objects) {
            if (o.value("name", "") == "Enemy B") found = parent;
            if (o.contains("children")) walk(o["children"], o.value("name", ""));
          }
        };
    if (dump.is_object() && dump.contains("scenes"))
      for (const nlohmann::json& scene : dump["scenes"]) walk(scene["objects"], "");
    return found;
  }
};

TEST_F(PossessionScenarioTest, OnASmallMapTheDragWalksToTheBodyTheBiteTakesItKillHostDropsIt) {
  const std::string content = SmallMapContent();
  const std::vector<scenario::TopicLine> taken = Run(kScript, 260, 2, content);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  const std::vector<int64_t> newHosts = FramesOf(taken, "NEW_HOST");
  ASSERT_EQ(newHosts.size(), 1u);
  EXPECT_GT(newHosts[0], 123 + 45);
  EXPECT_LT(newHosts[0], 200 + 45);
  EXPECT_EQ(ParentOfThug(), "Player") << "the body is worn";

  const std::vector<scenario::TopicLine> dropped = Run(kScript, 360, 2, content);
  ASSERT_EQ(FramesOf(dropped, "KILL_HOST").size(), 1u);
  EXPECT_EQ(FramesOf(dropped, "KILL_HOST")[0], 300);
  EXPECT_EQ(ParentOfThug(), "") << "dropped where it was";
}

TEST_F(PossessionScenarioTest, OnLevelTwoTheDragWalksToTheThugTheBiteTakesItKillHostPopsOut) {
  const std::vector<scenario::TopicLine> topics = Run(kScript, 360, 2);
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
