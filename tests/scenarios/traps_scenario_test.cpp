// Level pieces on the Main scene's own maps, headless, from input scripts. On level 6 the
// key lies straight up the screen from the start: walking up picks it up ("PICK_UP_KEY",
// the key switched off in the scene dump) and no door is opened yet. On level 13 the
// guards behind the lowest windows see the parasite walk into the hall and shoot at it
// through the glass: their shots break the pane, which lies in pieces (bodies of their own
// named like the wall) afterwards. On level 6 the key room holds a line of coins just past
// the key: walking on up into the room's far wall takes the coin in the middle, which is
// gone from the scene three seconds later.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/main_scene_run.h"

namespace {

// The shop's unlock notice (these levels come after the first boss) is put away, a tap
// starts play, the skill offer is skipped once it is up, and the up arrow walks the
// parasite up the screen for `seconds`. The keys steer only once the offer is gone.
std::string WalkUp(double seconds) {
  return R"([
    {"t": 1.2, "type": "click", "path": "UnlockShopBox/Panel/Primary"},
    {"t": 1.6, "type": "down", "x": 540, "y": 1500},
    {"t": 1.7, "type": "up", "x": 540, "y": 1500},
    {"t": 3.5, "type": "click", "path": "SelectSkillBox/Panel/Primary"},
    {"t": 3.8, "type": "key_down", "key": "up"},
    {"t": )" +
         std::to_string(3.8 + seconds) + R"(, "type": "key_up", "key": "up"}
  ])";
}

class TrapsScenarioTest : public scenario::MainSceneRun {
 protected:
  TrapsScenarioTest() : MainSceneRun("traps-scenario") {}

  // Calls `fn` with every object of the dump (and the names of the components it has).
  void EachObject(const std::function<void(const nlohmann::json&)>& fn) const {
    std::ifstream in(dumpFile());
    const nlohmann::json dump = nlohmann::json::parse(in, nullptr, false);
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& objects) {
      if (!objects.is_array()) return;
      for (const nlohmann::json& o : objects) {
        fn(o);
        if (o.contains("children")) walk(o["children"]);
      }
    };
    ASSERT_TRUE(dump.is_object() && dump.contains("scenes"));
    for (const nlohmann::json& scene : dump["scenes"]) walk(scene["objects"]);
  }
  static bool HasComponent(const nlohmann::json& o, const std::string& type) {
    for (const nlohmann::json& c : o.value("components", nlohmann::json::array()))
      if (c.value("type", "") == type) return true;
    return false;
  }
};

TEST_F(TrapsScenarioTest, WalkingUpOnLevelSixPicksUpTheKey) {
  const auto topics = Run(WalkUp(2), 420, 6);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(FramesOf(topics, "PICK_UP_KEY").size(), 1u);
  EXPECT_TRUE(FramesOf(topics, "USE_KEY").empty()) << "the locked door is further on";
  int keys = 0, active = 0;
  EachObject([&](const nlohmann::json& o) {
    if (!HasComponent(o, "KeyObject")) return;
    ++keys;
    active += o.value("active", true) ? 1 : 0;
  });
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(active, 0) << "the key is taken";
}

TEST_F(TrapsScenarioTest, TheGuardsShotsBreakTheWindowsOnLevelThirteen) {
  Run(WalkUp(1.6), 600, 13);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  int walls = 0, pieces = 0;
  EachObject([&](const nlohmann::json& o) {
    if (o.value("name", "") != "GlassWall") return;
    if (HasComponent(o, "GlassWall")) ++walls;
    if (HasComponent(o, "engine::MeshCollider") && HasComponent(o, "engine::Rigidbody")) ++pieces;
  });
  EXPECT_LT(walls, 4) << "a window is broken";
  EXPECT_GE(pieces, 2) << "and lies in pieces";
}

TEST_F(TrapsScenarioTest, WalkingOnPastTheKeyOnLevelSixTakesACoin) {
  auto coins = [&] {
    int n = 0;
    EachObject([&](const nlohmann::json& o) { n += HasComponent(o, "Coin") ? 1 : 0; });
    return n;
  };
  Run(WalkUp(0), 120, 6);
  const int placed = coins();
  ASSERT_GE(placed, 3) << "level 6 places its coins";
  Run(WalkUp(4), 720, 6);
  // The coin credits the purse through the HUD; a Main scene without one logs that it has
  // none, which is the HUD's business, not the coin's.
  for (const std::string& e : errors_)
    if (e.find("UIManager == null") == std::string::npos) ADD_FAILURE() << e;
  const int left = coins();
  EXPECT_LT(left, placed) << "the coin the player walked into is collected and removed";
  EXPECT_GE(left, placed - 2) << "only the coins on the way are taken";
}

}  // namespace
