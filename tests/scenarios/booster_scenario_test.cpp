// The booster offer in play, headless on the game's level 3 (two guards on patrol): the
// parasite walks up and round to the thug and takes it, which is one of the level's two
// enemies, and the booster button comes up; tapping it (adverts are off in a bare Main
// scene, so the reward comes at once) gives the host the booster and leaves the item at its
// feet. This is the offer a player sees in every attempt, retries included.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/main_scene_run.h"

namespace {

// Start play, skip the skill offer (open from level 3), walk up, left below the thug's
// beat, then up into it.
constexpr const char* kWalkToTheThug = R"([
    {"frame": 30, "type": "down", "x": 540, "y": 1500},
    {"frame": 32, "type": "up", "x": 540, "y": 1500},
    {"frame": 100, "type": "click", "path": "SelectSkillBox/Panel/Primary"},
    {"frame": 120, "type": "down", "x": 540, "y": 1500},
    {"frame": 123, "type": "drag", "x": 540, "y": 1300},
    {"frame": 200, "type": "drag", "x": 340, "y": 1500},
    {"frame": 255, "type": "drag", "x": 580, "y": 1300},
    {"frame": 285, "type": "up", "x": 580, "y": 1300})";

class BoosterScenarioTest : public scenario::MainSceneRun {
 protected:
  BoosterScenarioTest() : MainSceneRun("booster-scenario") {}

  // Every dumped object by its path ("HUD/Booster/ButtonPickBooster").
  std::vector<std::pair<std::string, nlohmann::json>> Objects() const {
    std::ifstream in(dumpFile());
    const nlohmann::json dump = nlohmann::json::parse(in, nullptr, false);
    std::vector<std::pair<std::string, nlohmann::json>> out;
    std::function<void(const nlohmann::json&, const std::string&)> walk =
        [&](const nlohmann::json& objects, const std::string& parent) {
          if (!objects.is_array()) return;
          for (const nlohmann::json& o : objects) {
            const std::string path =
                (parent.empty() ? "" : parent + "/") + o.value("name", std::string());
            out.emplace_back(path, o);
            if (o.contains("children")) walk(o["children"], path);
          }
        };
    if (dump.is_object() && dump.contains("scenes"))
      for (const nlohmann::json& scene : dump["scenes"]) walk(scene["objects"], "");
    return out;
  }
  // The object at `path`, or null.
  nlohmann::json Find(const std::string& path) const {
    for (const auto& [p, o] : Objects())
      if (p == path) return o;
    return nullptr;
  }
  static bool HasComponent(const nlohmann::json& o, const std::string& type) {
    if (!o.is_object() || !o.contains("components")) return false;
    for (const nlohmann::json& c : o["components"])
      if (c.value("type", std::string()) == type) return true;
    return false;
  }
};

TEST_F(BoosterScenarioTest, TakingOneOfTheTwoGuardsBringsUpTheBoosterButton) {
  const std::vector<scenario::TopicLine> topics = Run(std::string(kWalkToTheThug) + "]", 340, 3);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  const std::vector<int64_t> deaths = FramesOf(topics, "ENEMY_DIE");
  ASSERT_EQ(deaths.size(), 1u) << "the thug taken as a host";
  const nlohmann::json button = Find("HUD/Booster/ButtonPickBooster");
  ASSERT_TRUE(button.is_object());
  EXPECT_TRUE(button.value("active", false)) << "offered at the death of half the enemies";
}

TEST_F(BoosterScenarioTest, TappingTheButtonGivesTheBoosterAndEndsTheOffer) {
  Run(std::string(kWalkToTheThug) +
          R"(, {"frame": 350, "type": "click", "path": "HUD/Booster/ButtonPickBooster"}])",
      400, 3);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  const nlohmann::json button = Find("HUD/Booster/ButtonPickBooster");
  ASSERT_TRUE(button.is_object());
  EXPECT_FALSE(button.value("active", true));
  const nlohmann::json player = Find("Player");
  const int effects = int(HasComponent(player, "ItemEffectHP")) +
                      int(HasComponent(player, "ItemEffectSpeed")) +
                      int(HasComponent(player, "ItemArmorEffect"));
  EXPECT_EQ(effects, 1) << "one booster on the player";
  const nlohmann::json item = Find("BoostItem");
  ASSERT_TRUE(item.is_object()) << "the item is left where it was taken";
  EXPECT_TRUE(HasComponent(item, "ItemHP") || HasComponent(item, "ItemSpeed") ||
              HasComponent(item, "ItemArmor"));
}

TEST_F(BoosterScenarioTest, OnLevelTwoBelowTheRemoteLevelNoBoosterIsOffered) {
  // Level 2 is below the remote "config_start_select_skill" of 3: the thug taken there
  // (the possession walk) does not bring up the button.
  const std::vector<scenario::TopicLine> topics = Run(R"([
    {"frame": 30, "type": "down", "x": 540, "y": 1500},
    {"frame": 32, "type": "up", "x": 540, "y": 1500},
    {"frame": 120, "type": "down", "x": 540, "y": 1500},
    {"frame": 123, "type": "drag", "x": 540, "y": 1300},
    {"frame": 200, "type": "up", "x": 540, "y": 1300}])",
                                                      280, 2);
  ASSERT_EQ(FramesOf(topics, "ENEMY_DIE").size(), 1u);
  const nlohmann::json button = Find("HUD/Booster/ButtonPickBooster");
  ASSERT_TRUE(button.is_object());
  EXPECT_FALSE(button.value("active", true));
}

}  // namespace
