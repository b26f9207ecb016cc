#include "app/runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/input_script.h"
#include "tests/support/test_runtime.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

app::RunOptions HeadlessOptions(const std::string& dir) {
  app::RunOptions o;
  o.headless = true;
  o.frames = 120;
  o.seed = 7;
  o.contentDir = testing_support::ContentDir();
  o.dataDir = dir + "/data";
  o.quiet = true;
  return o;
}

std::optional<int> Parse(std::vector<std::string> args, app::RunOptions& o) {
  std::vector<char*> argv;
  static std::string prog = "parasite";
  argv.push_back(prog.data());
  for (auto& a : args) argv.push_back(a.data());
  return app::ParseCommandLine(int(argv.size()), argv.data(), o);
}

TEST(Runner_CommandLine, GoodOptionsAreRead) {
  app::RunOptions o;
  auto code = Parse({"--headless", "--frames", "30", "--seed", "9", "--scene", "Main", "--set", "ads.fill=0.5"}, o);
  EXPECT_FALSE(code.has_value());
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames.value_or(0), 30);
  EXPECT_EQ(o.seed, 9u);
  EXPECT_EQ(o.scene, "Main");
  ASSERT_EQ(o.settings.size(), 1u);
  EXPECT_EQ(o.settings[0], "ads.fill=0.5");
}

TEST(Runner_CommandLine, BadOptionsExitNonZero) {
  const std::vector<std::vector<std::string>> bad = {
      {"--frames", "-3"}, {"--frames", "many"}, {"--no-such-option"}, {"--set", "novalue"},
      {"--set", "=x"},    {"--input", "/no/such/file.json"}};
  for (auto& args : bad) {
    app::RunOptions o;
    auto code = Parse(args, o);
    ASSERT_TRUE(code.has_value()) << args[0];
    EXPECT_NE(*code, 0) << args[0];
  }
}

TEST(Runner_Headless, SameSeedGivesIdenticalTraces) {
  std::string dir = testing_support::MakeTempDir("runner");
  for (const char* name : {"a", "b"}) {
    app::RunOptions o = HeadlessOptions(dir);
    o.traceFile = dir + "/" + name + ".jsonl";
    ASSERT_EQ(app::Run(o), 0);
  }
  std::string a = ReadAll(dir + "/a.jsonl"), b = ReadAll(dir + "/b.jsonl");
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_NE(a.find("\"kind\":\"scene\",\"event\":\"activated\",\"name\":\"Preload\""), std::string::npos) << a;
  std::filesystem::remove_all(dir);
}

TEST(Runner_Headless, UnknownSceneAndBadScriptFail) {
  std::string dir = testing_support::MakeTempDir("runner");
  app::RunOptions o = HeadlessOptions(dir);
  o.scene = "NoSuchScene";
  EXPECT_NE(app::Run(o), 0);

  std::ofstream(dir + "/bad.json") << "[{\"t\": 1, \"type\": \"jump\"}]";
  o = HeadlessOptions(dir);
  o.inputFile = dir + "/bad.json";
  EXPECT_NE(app::Run(o), 0);
  std::filesystem::remove_all(dir);
}

TEST(Runner_Headless, DumpSceneWritesTheLoadedScenes) {
  std::string dir = testing_support::MakeTempDir("runner");
  app::RunOptions o = HeadlessOptions(dir);
  o.frames = 2;
  o.dumpSceneFile = dir + "/scene.json";
  ASSERT_EQ(app::Run(o), 0);
  std::string dump = ReadAll(o.dumpSceneFile);
  EXPECT_NE(dump.find("\"name\": \"Preload\""), std::string::npos) << dump;
  std::filesystem::remove_all(dir);
}

TEST(InputScript, EventsLandOnTheirFrames) {
  std::vector<app::ScriptEvent> events;
  std::string err;
  ASSERT_TRUE(app::ParseInputScript(R"([
      {"t": 0.5, "type": "up", "x": 1, "y": 2},
      {"t": 0, "type": "down", "x": 540, "y": 1500},
      {"frame": 10, "type": "key_down", "key": "escape"},
      {"t": 1.0, "type": "quit"}])",
                                    "s.json", events, err))
      << err;
  ASSERT_EQ(events.size(), 4u);
  // Sorted by frame; t = 0.5 s is the end of frame 30; t = 0 lands before frame 1.
  EXPECT_EQ(events[0].type, app::ScriptEvent::Type::Down);
  EXPECT_EQ(events[0].frame, 1);
  EXPECT_EQ(events[1].frame, 10);
  EXPECT_EQ(events[2].frame, 30);
  EXPECT_EQ(events[3].frame, 60);
}

TEST(InputScript, BadScriptsNameTheEvent) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"{}", "a JSON array"},
      {"[{\"type\": \"down\"}]", "event 0: needs \"t\""},
      {"[{\"t\": 1, \"type\": \"down\", \"x\": 1}]", "event 0: pointer events need"},
      {"[{\"t\": 1, \"type\": \"quit\"}, {\"t\": 1, \"type\": \"key_up\"}]", "event 1: key events need"},
      {"[{\"t\": -1, \"type\": \"quit\"}]", "\"t\" must be"},
      {"[{\"frame\": 0, \"type\": \"quit\"}]", "\"frame\" must be"},
      {"[{\"t\": 1, \"type\": \"click\"}]", "click events need a \"path\""},
  };
  for (auto& c : cases) {
    std::vector<app::ScriptEvent> events;
    std::string err;
    EXPECT_FALSE(app::ParseInputScript(c.text, "s.json", events, err)) << c.text;
    EXPECT_NE(err.find(c.error), std::string::npos) << c.text << " -> " << err;
    EXPECT_EQ(err.rfind("s.json", 0), 0u) << err;
  }
}

}  // namespace
