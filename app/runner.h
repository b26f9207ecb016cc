#pragma once
// The parasite executable: command line, boot, and the run loop (windowed or headless).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct RunOptions {
  bool headless = false;
  std::optional<int64_t> frames;  // headless default: 600
  uint64_t seed = 0;
  std::string dataDir;     // default: the XDG data folder of the game
  std::string contentDir;  // default: next to the executable's source tree
  std::string scene = "Preload";
  std::string traceFile;
  std::string inputFile;
  std::string recordFile;  // every input event of the run, as an input script
  bool fixedStep = false;  // windowed: exactly 1/60 s a frame
  std::string dumpSceneFile;
  std::vector<std::string> settings;  // key=value overrides
  std::string screenshotFile;         // PNG of the last frame (windowed runs)
  bool fullscreen = false;
  int width = 540, height = 960;  // window size
  bool debugLog = false;
  bool debugDraw = false;  // the debug overlay shown from the start (F3 toggles it)
  bool quiet = false;               // no console log echo
  std::optional<int> level;         // stored as CurrentLevel and LevelAmount before the first scene
  bool checkLevels = false;         // check every level map, then exit with the result
  bool listNotifications = false;   // print the scheduled local notifications, then exit
  std::optional<int> mapshotLevel;  // write that level's map picture to mapshotFile, then exit
  std::string mapshotFile;
  bool analyticsLog = false;  // print the data folder's analytics event store, then exit
  bool bot = false;           // the bot plays the level (game/bot/bot.h)
  double botBudget = 150;     // game seconds the bot has to win
  std::string botTableFile;   // run the bot on every level and refresh the table in FILE
  std::string botReportFile;  // the bot's report, as JSON
  std::optional<double> soakMinutes;  // random play for that long (app/soak.h)
  std::optional<uint64_t> soakSession;  // one process of a soak, with this seed
};

// Parses the command line. Returns an exit code when the program should stop (help: 0,
// bad options: 2), nullopt to go on.
std::optional<int> ParseCommandLine(int argc, char** argv, RunOptions& out);

// Runs the game with the options; returns the process exit code.
int Run(const RunOptions& options);

int Main(int argc, char** argv);

// The folders of content compiled at build time (the level maps), next to the executable.
std::vector<std::string> GeneratedContentDirs();

// The XDG data folder of the game ($XDG_DATA_HOME/parasite or ~/.local/share/parasite).
std::string DefaultDataDir();

}  // namespace app
