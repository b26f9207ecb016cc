#pragma once
// Helpers of the tests that run the whole game through app::Run.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "app/runner.h"
#include "tests/support/test_runtime.h"

namespace testing_support {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A quiet headless run of 120 frames, seed 7, with its data under <dir>/data.
inline app::RunOptions HeadlessOptions(const std::string& dir) {
  app::RunOptions o;
  o.headless = true;
  o.frames = 120;
  o.seed = 7;
  o.contentDir = ContentDir();
  o.dataDir = dir + "/data";
  o.quiet = true;
  return o;
}

// Records a run into <dir>/<name>.record.json with its trace in <dir>/<name>.jsonl, then
// replays the recording headless and returns both traces. Each run starts from an empty
// data folder of its own: a replay reproduces a run from the saved state the run began
// with (the second run of a day, say, counts no new day played).
inline std::pair<std::string, std::string> RecordAndReplay(app::RunOptions o,
                                                           const std::string& dir,
                                                           const char* name) {
  o.recordFile = dir + "/" + name + ".record.json";
  o.traceFile = dir + "/" + name + ".jsonl";
  o.dataDir = dir + "/" + name + ".data";
  EXPECT_EQ(app::Run(o), 0);
  app::RunOptions replay = HeadlessOptions(dir);
  replay.dataDir = dir + "/" + name + ".replay-data";
  replay.seed = o.seed;
  replay.scene = o.scene;
  replay.frames.reset();  // the recording ends the run itself
  replay.inputFile = o.recordFile;
  replay.traceFile = dir + "/" + name + ".replay.jsonl";
  EXPECT_EQ(app::Run(replay), 0);
  return {ReadAll(o.traceFile), ReadAll(replay.traceFile)};
}

}  // namespace testing_support
