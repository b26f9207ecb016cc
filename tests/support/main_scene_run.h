#pragma once
// A headless run of the Main scene (or another first scene, such as the splash) from an
// input script, for the scenario tests: the trace's topics in order, its scene events,
// its log lines and its error log lines.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/runner.h"
#include "tests/support/test_runtime.h"

namespace scenario {

// Level 1 walked into a loss, as input lines without the brackets: the first touch at
// frame `start` + 30, the tutorial put away, then up the right-hand side past the thug and
// left across its front, where it sees the parasite, chases and strikes until it dies.
inline std::string WalkIntoTheThug(int64_t start = 0) {
  struct Step {
    int64_t frame;
    const char* type;
    int x, y;
  };
  static constexpr Step kSteps[] = {
      {30, "down", 540, 1500},  {32, "up", 540, 1500},    {280, "down", 540, 1500},
      {282, "up", 540, 1500},   {300, "down", 540, 1500}, {303, "drag", 700, 1350},
      {380, "drag", 540, 1300}, {470, "drag", 340, 1500}, {520, "up", 340, 1500}};
  std::string lines;
  for (const Step& step : kSteps)
    lines += std::string(lines.empty() ? "" : ",\n") + R"({"frame": )" +
             std::to_string(start + step.frame) + R"(, "type": ")" + step.type + R"(", "x": )" +
             std::to_string(step.x) + R"(, "y": )" + std::to_string(step.y) + "}";
  return lines;
}

struct TopicLine {
  std::string name;
  int64_t frame;
};

class MainSceneRun : public ::testing::Test {
 protected:
  explicit MainSceneRun(std::string tag) : tag_(std::move(tag)) {}
  void SetUp() override {
    dir_ = testing_support::MakeTempDir(tag_);
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs the Main scene on `level` with the script for `frames` frames, over `contentDir`
  // (the game's content when empty); the scene is dumped to dumpFile() at the end. A
  // level of 0 leaves the saved progress as it is; `scene` is the first scene.
  std::vector<TopicLine> Run(const std::string& script, int64_t frames, int level,
                             const std::string& contentDir = "",
                             const std::string& scene = "Main") {
    const std::string input = dir_ + "/input.json";
    std::ofstream(input) << script;
    app::RunOptions o;
    o.headless = true;
    o.frames = frames;
    o.contentDir = contentDir.empty() ? testing_support::ContentDir() : contentDir;
    o.dumpSceneFile = dumpFile();
    o.dataDir = dir_ + "/data";
    o.scene = scene;
    o.quiet = true;
    if (level > 0) o.level = level;
    o.inputFile = input;
    o.traceFile = dir_ + "/trace.jsonl";
    o.settings = settings_;
    EXPECT_EQ(app::Run(o), 0);
    std::vector<TopicLine> topics;
    logs_.clear();
    scenes_.clear();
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
      if (line.find(R"("kind":"scene")") != std::string::npos) {
        // {"frame":N,...,"kind":"scene","event":"activated","name":"Main"}
        const auto field = [&line](const std::string& key) {
          const size_t at = line.find(key) + key.size();
          return line.substr(at, line.find('"', at) - at);
        };
        scenes_.push_back({field(R"("event":")") + " " + field(R"("name":")"), frame});
      }
      if (line.find(R"("kind":"log")") != std::string::npos) {
        const std::string key = R"("text":")";
        const size_t at = line.find(key) + key.size();
        logs_.push_back({line.substr(at, line.rfind('"') - at), frame});
      }
    }
    return topics;
  }

  std::string dumpFile() const { return dir_ + "/scene.json"; }

  // The frames on which `name` was published.
  static std::vector<int64_t> FramesOf(const std::vector<TopicLine>& topics,
                                       const std::string& name) {
    std::vector<int64_t> frames;
    for (const TopicLine& t : topics)
      if (t.name == name) frames.push_back(t.frame);
    return frames;
  }

  std::string tag_;
  std::string dir_;
  // Content setting overrides for the next Run ("key=value").
  std::vector<std::string> settings_;
  std::vector<std::string> errors_;
  // The last run's log lines, their text (still JSON-escaped) as `name`.
  std::vector<TopicLine> logs_;
  // The last run's scene events as "event scene" ("activated Main").
  std::vector<TopicLine> scenes_;
};

}  // namespace scenario
