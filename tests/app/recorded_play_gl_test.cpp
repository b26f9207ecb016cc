// Recorded play of a windowed run: the recording replays headless to the very same trace,
// with the wall clock's steps recorded or with --fixed-step.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/run_support.h"

namespace {

using testing_support::HeadlessOptions;
using testing_support::ReadAll;
using testing_support::RecordAndReplay;

TEST(Runner_Record, AWindowedRecordingReplaysHeadlessToTheSameTrace) {
  std::string dir = testing_support::MakeTempDir("runner");
  std::ofstream(dir + "/play.json") << R"([
      {"frame": 3, "type": "down", "x": 540, "y": 1500},
      {"frame": 5, "type": "drag", "x": 333, "y": 777},
      {"frame": 6, "type": "up", "x": 333, "y": 777}])";
  for (bool fixedStep : {false, true}) {
    app::RunOptions o = HeadlessOptions(dir);
    o.headless = false;
    o.width = 270;
    o.height = 480;
    o.frames = 12;
    o.fixedStep = fixedStep;
    o.inputFile = dir + "/play.json";
    auto [recorded, replayed] = RecordAndReplay(o, dir, fixedStep ? "fixed" : "wall");
    EXPECT_FALSE(recorded.empty());
    EXPECT_EQ(recorded, replayed) << (fixedStep ? "--fixed-step" : "wall clock");
    // Stepping like a headless run, the window's 12th frame ends at exactly 12/60 s.
    if (fixedStep) {
      EXPECT_NE(recorded.find(R"("frame":12,"t":0.2,)"), std::string::npos) << recorded;
    }
    std::string recording = ReadAll(dir + (fixedStep ? "/fixed" : "/wall") + ".record.json");
    EXPECT_NE(recording.find(R"("type":"screen","width":270,"height":480)"), std::string::npos)
        << recording;
    EXPECT_EQ(recording.find(R"("type":"step")") != std::string::npos, !fixedStep) << recording;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
