/*
 * Tests the runner from the command line to the exit code, together with the input scripts that
 * drive it. Parsing tests stop at the options read or the message printed, while the others make
 * real runs in temporary folders and look at the exit status, the captured output and the files
 * left behind. Input scripts are first parsed on their own; the recording test then joins both
 * halves by playing a script, replaying its recording and reading that recording back with the
 * script loader. Folders are made per test and removed at its end, so one test's saved data does
 * not reach the next.
 */
#include "app/runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/input_script.h"
#include "app/script_player.h"
#include "engine/content/settings.h"
#include "sdk/notifications/local_notifications.h"
#include "tests/support/run_support.h"
#include "tests/support/test_runtime.h"

namespace {

using testing_support::HeadlessOptions;
using testing_support::ReadAll;
using testing_support::RecordAndReplay;

// Feeds the arguments to the real parser behind a made-up program name. No value back means the
// options were accepted; a value is the exit status. The pointers in argv are good only until this
// function returns.
std::optional<int> Parse(std::vector<std::string> args, app::RunOptions& o) {
  std::vector<char*> argv;
  static std::string prog = "parasite";
  argv.push_back(prog.data());
  for (auto& a : args) argv.push_back(a.data());
  return app::ParseCommandLine(int(argv.size()), argv.data(), o);
}

TEST(Runner_CommandLine, GoodOptionsAreRead) {
  app::RunOptions o;
  auto code = Parse(
      {"--headless", "--frames", "30", "--seed", "9", "--scene", "Main", "--set", "ads.fill=0.5"},
      o);
  EXPECT_FALSE(code.has_value());
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames.value_or(0), 30);
  EXPECT_EQ(o.seed, 9u);
  EXPECT_EQ(o.scene, "Main");
  ASSERT_EQ(o.settings.size(), 1u);
  EXPECT_EQ(o.settings[0], "ads.fill=0.5");
}

TEST(Runner_CommandLine, BadOptionsExitNonZero) {
  struct Case {
    std::vector<std::string> args;
    const char* message;  // part of what the user is told
  };
  // Kept in a named string because the cases hold bare character pointers, which have to stay
  // valid through the loop below.
  const std::string frames = "a whole number of frames, at least 1";
  // The numeric cases sit on or past a limit: 0 is one below the smallest frame count,
  // kMaxRunFrames + 1 one above the largest, and 18446744073709551616 is 2^64, one more than an
  // unsigned 64-bit seed can hold. The long row of nines fits no 64-bit integer, so it must fail
  // as a number rather than wrap to a small one.
  const Case cases[] = {
      {{"--frames", "-3"}, frames.c_str()},
      {{"--frames", "many"}, frames.c_str()},
      {{"--frames", "0"}, frames.c_str()},
      {{"--frames", "2.5"}, frames.c_str()},
      // Past the longest run the clock can count.
      {{"--frames", std::to_string(app::kMaxRunFrames + 1)}, frames.c_str()},
      {{"--frames", "99999999999999999999999"}, frames.c_str()},
      {{"--seed", "-1"}, "--seed expects a whole number"},
      {{"--seed", "18446744073709551616"}, "--seed expects a whole number"},
      {{"--no-such-option"}, "no-such-option"},
      {{"--set", "novalue"}, "key=value"},
      {{"--set", "=x"}, "key=value"},
      {{"--input", "/no/such/file.json"}, "/no/such/file.json"},
  };
  for (auto& c : cases) {
    app::RunOptions o;
    testing::internal::CaptureStderr();
    auto code = Parse(c.args, o);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(code.has_value()) << c.args[0] << " " << c.args.back();
    EXPECT_NE(*code, 0) << c.args[0];
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    // The upper bound fails an error that buries its message in pages of other text.
    EXPECT_LT(err.size(), 300u) << err;
  }
}

// The accepted side of the limits above: kMaxRunFrames itself, and 2^64 - 1 for the seed.
TEST(Runner_CommandLine, LargestFramesAndSeedAreTaken) {
  app::RunOptions o;
  EXPECT_FALSE(
      Parse({"--frames", std::to_string(app::kMaxRunFrames), "--seed", "18446744073709551615"}, o));
  EXPECT_EQ(o.frames.value_or(0), app::kMaxRunFrames);
  EXPECT_EQ(o.seed, UINT64_MAX);
}

// What a run printed on stdout (its summary line) and its exit code.
std::pair<int, std::string> RunCapturingStdout(const app::RunOptions& o) {
  // GoogleTest allows one stdout capture at a time, so a caller must not have its own open here.
  // Capturing stderr around this call is fine, as the two streams are separate.
  testing::internal::CaptureStdout();
  int code = app::Run(o);
  return {code, testing::internal::GetCapturedStdout()};
}

TEST(Runner_Headless, FailedWritesAreErrors) {
  std::string dir = testing_support::MakeTempDir("runner");
  // Pointers to members let the same body run once for the trace, the scene dump and the
  // recording.
  for (auto field : {&app::RunOptions::traceFile, &app::RunOptions::dumpSceneFile,
                     &app::RunOptions::recordFile}) {
    app::RunOptions o = HeadlessOptions(dir);
    o.frames = 2;
    // On Linux this device can be opened for writing but refuses the data as if the disk were
    // full. The error may therefore appear only when buffered output is flushed, so a check of the
    // open alone would miss it.
    o.*field = "/dev/full";
    testing::internal::CaptureStderr();
    auto [code, out] = RunCapturingStdout(o);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(code, 0) << err;
    EXPECT_NE(err.find("could not write"), std::string::npos) << err;
    EXPECT_EQ(out.find("in /dev/full"), std::string::npos)
        << "no claim that it was written: " << out;
  }
  std::filesystem::remove_all(dir);
}

TEST(Runner_Headless, SettingsThatDoNotExistAreRefused) {
  std::string dir = testing_support::MakeTempDir("runner");
  app::RunOptions o = HeadlessOptions(dir);
  o.frames = 1;
  // The text is well-formed key=value, so it is the unknown key that Run itself has to refuse,
  // with status 2.
  o.settings = {"no.such.setting=1"};
  testing::internal::CaptureStderr();
  EXPECT_EQ(app::Run(o), 2);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("no setting 'no.such.setting'"), std::string::npos) << err;
  std::filesystem::remove_all(dir);
}

TEST(Runner_Headless, AQuitEndsTheRunAfterItsFrame) {
  std::string dir = testing_support::MakeTempDir("runner");
  // The frame of the quit still runs and is counted. At 60 frames a second, t = 0.5 gives 0.5 * 60
  // = 30 frames, while t = 0 lands on frame 1 and so gives one frame, not none.
  const std::pair<const char*, const char*> cases[] = {
      {R"([{"frame": 1, "type": "quit"}])", "ran 1 headless frames"},
      {R"([{"t": 0, "type": "quit"}])", "ran 1 headless frames"},
      {R"([{"t": 0.5, "type": "quit"}])", "ran 30 headless frames"},
      // Past the headless default of 600 frames: the script's quit ends the run.
      {R"([{"frame": 700, "type": "quit"}])", "ran 700 headless frames"},
  };
  for (auto& [script, ran] : cases) {
    std::ofstream(dir + "/quit.json") << script;
    app::RunOptions o = HeadlessOptions(dir);
    // Clears any frame count set by the helper, so that the script decides where the run ends.
    o.frames.reset();
    o.inputFile = dir + "/quit.json";
    auto [code, out] = RunCapturingStdout(o);
    EXPECT_EQ(code, 0);
    EXPECT_NE(out.find(ran), std::string::npos) << script << " -> " << out;
  }
  std::filesystem::remove_all(dir);
}

TEST(Runner_Headless, ASceneNameNoFileCanHaveIsReported) {
  std::string dir = testing_support::MakeTempDir("runner");
  // 255 bytes is the usual limit for one file name, so the name with anything added, such as an
  // extension, is too long. Looking for it can then fail with a file system error instead of a
  // plain "not found", and both must end in the same message.
  std::string name(255, 'a');
  std::vector<std::string> args = {
      "--headless", "--quiet",     "--frames",  "1",
      "--data-dir", dir + "/data", "--content", testing_support::ContentDir(),
      "--scene",    name};
  std::vector<char*> argv;
  static std::string prog = "parasite";
  argv.push_back(prog.data());
  for (auto& a : args) argv.push_back(a.data());
  testing::internal::CaptureStderr();
  // Goes through Main, not Run, so parsing, running and reporting are covered in one call. The
  // status here is 1, unlike the 2 for a refused setting.
  int code = app::Main(int(argv.size()), argv.data());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_NE(err.find("no scene '" + name + "'"), std::string::npos) << err;
  std::filesystem::remove_all(dir);
}

TEST(Runner_Headless, SameSeedGivesIdenticalTraces) {
  std::string dir = testing_support::MakeTempDir("runner");
  // Each run starts from an empty data folder of its own: the splash starts the services,
  // and a second launch from the same folder (the second of a day) logs differently.
  for (const char* name : {"a", "b"}) {
    app::RunOptions o = HeadlessOptions(dir);
    o.dataDir = dir + "/" + name + "-data";
    o.traceFile = dir + "/" + name + ".jsonl";
    ASSERT_EQ(app::Run(o), 0);
  }
  std::string a = ReadAll(dir + "/a.jsonl"), b = ReadAll(dir + "/b.jsonl");
  // Two empty traces would also be equal, so this has to hold for the comparison below to mean
  // anything. The search for the Preload scene then shows that the trace has real content.
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_NE(a.find("\"kind\":\"scene\",\"event\":\"activated\",\"name\":\"Preload\""),
            std::string::npos)
      << a;
  std::filesystem::remove_all(dir);
}

TEST(Runner_Headless, UnknownSceneAndBadScriptFail) {
  std::string dir = testing_support::MakeTempDir("runner");
  app::RunOptions o = HeadlessOptions(dir);
  o.scene = "NoSuchScene";
  EXPECT_NE(app::Run(o), 0);

  std::ofstream(dir + "/bad.json") << "[{\"t\": 1, \"type\": \"jump\"}]";
  // Fresh options drop the unknown scene, so the second failure comes from the script, whose
  // "jump" is no event type.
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
  // The dump has a space after the colon and the trace has none, so the search texts of the two
  // are not interchangeable.
  EXPECT_NE(dump.find("\"name\": \"Preload\""), std::string::npos) << dump;
  std::filesystem::remove_all(dir);
}

TEST(InputScript, EventsLandOnTheirFrames) {
  // The script lists its events out of order and mixes times with frame numbers, so the parser has
  // to convert times to frames before it can sort.
  std::vector<app::ScriptEvent> events;
  std::string err;
  ASSERT_TRUE(app::ParseInputScript(R"([
      {"t": 0.5, "type": "up", "x": 1, "y": 2},
      {"t": 0, "type": "down", "x": 540, "y": 1500},
      {"frame": 10, "type": "key_down", "key": "escape"},
      {"t": 1.0, "type": "quit"}])",
                                    "s.json", events, err))
      << err;
  // Fatal, because the checks below index the events directly.
  ASSERT_EQ(events.size(), 4u);
  // Sorted by frame; t = 0.5 s is the end of frame 30; t = 0 lands before frame 1.
  EXPECT_EQ(events[0].type, app::ScriptEvent::Type::Down);
  EXPECT_EQ(events[0].frame, 1);
  EXPECT_EQ(events[1].frame, 10);
  EXPECT_EQ(events[2].frame, 30);
  // 1.0 s * 60 frames a second = frame 60.
  EXPECT_EQ(events[3].frame, 60);
}

TEST(InputScript, BadScriptsNameTheEvent) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Each case pairs a script with a part of its error. For the overflow cases, 1.6e17 s * 60 is
  // 9.6e18 frames, above the signed 64-bit maximum of about 9.22e18, and 9223372036854775807 is
  // that maximum itself, where adding one would overflow. The coordinate 1e300 is far beyond the
  // range of a float. In the two-event script the first event is valid, so the message must count
  // from 0 and name event 1.
  const Case cases[] = {
      {"{}", "a JSON array"},
      {"[{\"type\": \"down\"}]", "event 0: needs \"t\""},
      {"[{\"t\": 1, \"type\": \"down\", \"x\": 1}]", "event 0: pointer events need"},
      {"[{\"t\": 1, \"type\": \"quit\"}, {\"t\": 1, \"type\": \"key_up\"}]",
       "event 1: key events need"},
      {"[{\"t\": -1, \"type\": \"quit\"}]", "\"t\" must be"},
      {"[{\"frame\": 0, \"type\": \"quit\"}]", "\"frame\" must be"},
      {"[{\"t\": 1, \"type\": \"click\"}]", "click events need a \"path\""},
      // Times and frames past the longest run, which would overflow the frame number.
      {"[{\"t\": 1.6e17, \"type\": \"quit\"}]", "event 0: \"t\" must be"},
      {"[{\"frame\": 9223372036854775807, \"type\": \"quit\"}]", "event 0: \"frame\" must be"},
      {"[{\"t\": 1, \"type\": \"down\", \"x\": 1e300, \"y\": 0}]", "pointer events need"},
      {"[{\"t\": 1, \"type\": \"axis\", \"x\": 2, \"y\": 0}]", "axis events need"},
      {"[{\"t\": 1, \"type\": \"screen\", \"width\": 0, \"height\": 10}]", "screen events need"},
      {"[{\"t\": 1, \"type\": \"step\", \"dt\": -1}]", "step events need"},
  };
  for (auto& c : cases) {
    std::vector<app::ScriptEvent> events;
    std::string err;
    EXPECT_FALSE(app::ParseInputScript(c.text, "s.json", events, err)) << c.text;
    EXPECT_NE(err.find(c.error), std::string::npos) << c.text << " -> " << err;
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the script's name.
    EXPECT_EQ(err.rfind("s.json", 0), 0u) << err;
  }
}

TEST(InputScript, ReferencePositionsComeBackToTheSamePixels) {
  // Sizes such as 777 by 1333 do not scale by a simple fraction, so rounding errors would show
  // there. On the screen 64 wide, 63 is the last whole pixel and 333.25 lies outside, so the
  // conversion must not clamp either.
  const std::pair<int, int> screens[] = {{1080, 1920}, {540, 960}, {777, 1333}, {64, 8191}};
  for (auto [w, h] : screens)
    for (float px : {0.0f, 1.0f, 17.5f, 333.25f, 63.0f, 0.125f}) {
      // Exact equality is intended: a result that is merely close fails.
      EXPECT_EQ(app::ScreenXFromReference(app::ReferenceXFromScreen(px, w), w), px)
          << w << " " << px;
      EXPECT_EQ(app::ScreenYFromReference(app::ReferenceYFromScreen(px, h), h), px)
          << h << " " << px;
    }
}

TEST(Runner_Record, AHeadlessRecordingReplaysToTheSameTrace) {
  std::string dir = testing_support::MakeTempDir("runner");
  // The script has no quit, so the frame count set below ends the run. It also presses a key name
  // that does not exist, which must be recorded like the others.
  std::ofstream(dir + "/play.json") << R"([
      {"t": 0.1, "type": "down", "x": 540, "y": 1500},
      {"t": 0.2, "type": "drag", "x": 600.5, "y": 1400.25},
      {"t": 0.3, "type": "up", "x": 610, "y": 1390},
      {"frame": 20, "type": "key_down", "key": "escape"},
      {"frame": 21, "type": "key_up", "key": "escape"},
      {"frame": 22, "type": "key_down", "key": "no_such_key"},
      {"frame": 25, "type": "axis", "x": 0.5, "y": -1}])";
  app::RunOptions o = HeadlessOptions(dir);
  o.scene = "Main";
  o.frames = 90;
  o.inputFile = dir + "/play.json";
  auto [recorded, replayed] = RecordAndReplay(o, dir, "headless");
  EXPECT_FALSE(recorded.empty());
  EXPECT_EQ(recorded, replayed);

  std::vector<app::ScriptEvent> events;
  std::string err;
  // A recording is itself an input script, so the ordinary loader reads it.
  ASSERT_TRUE(app::LoadInputScript(dir + "/headless.record.json", events, err)) << err;
  using T = app::ScriptEvent::Type;
  std::vector<std::pair<T, int64_t>> got;
  for (auto& e : events) got.emplace_back(e.type, e.frame);
  // The times come back as frames: 0.1, 0.2 and 0.3 s become 6, 12 and 18. The quit at 90 was not
  // in the script; the recording adds it at the run's last frame, so a replay has the same length.
  const std::vector<std::pair<T, int64_t>> want = {
      {T::Down, 6},   {T::Drag, 12},    {T::Up, 18},   {T::KeyDown, 20},
      {T::KeyUp, 21}, {T::KeyDown, 22}, {T::Axis, 25}, {T::Quit, 90}};
  EXPECT_EQ(got, want);
  // Fatal, unlike the comparison above, because the next lines index the events.
  ASSERT_EQ(events.size(), want.size());
  // Both coordinates are exact in binary, so they can be compared without a tolerance, and they
  // show that fractions of a unit survive recording.
  EXPECT_EQ(events[1].x, 600.5f);
  EXPECT_EQ(events[1].y, 1400.25f);
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

TEST(Runner_Tools, NotificationsListsTheScheduleOfTheDataFolder) {
  std::string dir = testing_support::MakeTempDir("runner");
  // No run has happened yet to create the data folder, so the test makes it before the service
  // writes its schedule there.
  std::filesystem::create_directories(dir + "/data");
  {
    // The service goes out of scope before the run, so the listing has to come from the schedule
    // file and not from this object.
    sdk::LocalNotifications service(sdk::LocalNotifications::SchedulePath(dir + "/data"));
    sdk::ScheduledNotification n;
    n.title = "Night shift";
    n.body = "The lab is dark.";
    n.group = "reminders";
    // The listing must give back the same date and hour, so the conversion to seconds and the one
    // used for printing have to agree; the seconds are not printed.
    n.fireTime = sdk::ToSeconds({2026, 6, 30, 21, 0, 0});
    service.Schedule(n);
  }
  app::RunOptions o = HeadlessOptions(dir);
  o.listNotifications = true;
  auto [code, out] = RunCapturingStdout(o);
  EXPECT_EQ(code, 0);
  EXPECT_NE(out.find("1 scheduled notification(s)"), std::string::npos) << out;
  EXPECT_NE(out.find("2026-06-30 21:00  #1  [reminders] Night shift | The lab is dark."),
            std::string::npos)
      << out;
  std::filesystem::remove_all(dir);
}

}  // namespace
