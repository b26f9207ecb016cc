// Start of play on the Main scene, headless, from an input script: the first touch on
// the floating joystick publishes "CLICK_TO_PLAY", and the camera rig publishes
// "OPEN_SELLECT_SKILL" 60 frames (one second) later; a second touch publishes nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/runner.h"
#include "tests/support/test_runtime.h"

namespace {

struct TopicLine {
  std::string name;
  int64_t frame;
};

class StartOfPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::MakeTempDir("start-of-play");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs the Main scene on level 3 with the script; returns the trace's topics and
  // collects its error logs.
  std::vector<TopicLine> Run(const std::string& script, int64_t frames) {
    const std::string input = dir_ + "/input.json";
    std::ofstream(input) << script;
    app::RunOptions o;
    o.headless = true;
    o.frames = frames;
    o.contentDir = testing_support::ContentDir();
    o.dataDir = dir_ + "/data";
    o.scene = "Main";
    o.quiet = true;
    o.level = 3;
    o.inputFile = input;
    o.traceFile = dir_ + "/trace.jsonl";
    EXPECT_EQ(app::Run(o), 0);
    std::vector<TopicLine> topics;
    std::ifstream trace(o.traceFile);
    for (std::string line; std::getline(trace, line);) {
      // Lines start {"frame":N,"t":...,"kind":"..." (docs/trace.md).
      const int64_t frame = std::stoll(line.substr(line.find(':') + 1));
      if (line.find(R"("kind":"topic")") != std::string::npos) {
        const std::string key = R"("name":")";
        const size_t at = line.find(key) + key.size();
        topics.push_back({line.substr(at, line.find('"', at) - at), frame});
      }
      if (line.find(R"("level":"error")") != std::string::npos) errors_.push_back(line);
    }
    return topics;
  }

  std::string dir_;
  std::vector<std::string> errors_;
};

TEST_F(StartOfPlayTest, FirstTouchClicksToPlayAndTheSkillBoxOpensSixtyFramesLater) {
  const std::vector<TopicLine> topics = Run(R"([
    {"frame": 30, "type": "down", "x": 540, "y": 1500},
    {"frame": 33, "type": "drag", "x": 600, "y": 1350},
    {"frame": 36, "type": "up", "x": 600, "y": 1350},
    {"frame": 120, "type": "down", "x": 300, "y": 1200},
    {"frame": 124, "type": "up", "x": 300, "y": 1200}
  ])",
                                            200);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  std::vector<int64_t> clicks, opens;
  for (const TopicLine& t : topics) {
    if (t.name == "CLICK_TO_PLAY") clicks.push_back(t.frame);
    if (t.name == "OPEN_SELLECT_SKILL") opens.push_back(t.frame);
  }
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], 30);
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0], clicks[0] + 60);
}

}  // namespace
