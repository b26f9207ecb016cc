/*
 * Turns argv into RunOptions. Most options are bound straight to their fields, with CLI11
 * converting and range-checking them during the parse. Those that need a stricter number format,
 * or must leave their field unset when absent, land in local variables first and are checked and
 * copied afterwards. Main goes on to Run only when no exit code comes back.
 */
#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdlib>
#include <iostream>

#include "app/input_script.h"
#include "app/runner.h"

namespace app {

namespace {
// Digits only, within 64 bits (no sign, no spaces, no fraction).
std::optional<uint64_t> WholeNumber(const std::string& text) {
  // The number must use up the whole text: "12.5" stops at the dot and "7x" at the x, so both give
  // nullopt. So does 18446744073709551616, one past the largest 64-bit value, which from_chars
  // reports as out of range.
  uint64_t n = 0;
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}
}  // namespace

// Returns nullopt when the run should go on, otherwise the process exit code, which is 2 for a bad
// argument. CLI11 writes into the bound fields as it parses, so o may be partly filled when a code
// is returned.
std::optional<int> ParseCommandLine(int argc, char** argv, RunOptions& o) {
  CLI::App cli{"Parasite: a stealth game about taking over your enemies."};
  cli.add_flag("--headless", o.headless, "Run without a window: fixed 1/60 s frames, no rendering");
  // Kept as text so that WholeNumber decides what is a number and the error can quote what was
  // typed.
  std::string frames, seed;
  auto* framesOpt =
      cli.add_option("--frames", frames, "Stop after N frames (headless default: 600)")
          ->type_name("N");
  auto* seedOpt =
      cli.add_option("--seed", seed,
                     "Seed of the random source (same seed, content and input: same run)")
          ->type_name("N");
  // The default named here is help text only; Run fills in an empty dataDir itself.
  cli.add_option("--data-dir", o.dataDir,
                 "Folder for saves and logs (default: " + DefaultDataDir() + ")");
  cli.add_option("--content", o.contentDir, "Content folder (default: the source tree's content/)")
      ->check(CLI::ExistingDirectory);
  // The default shown in the help is the value o.scene holds at this call, so it has to be set
  // before.
  cli.add_option("--scene", o.scene, "First scene to load")->capture_default_str();
  cli.add_option("--trace", o.traceFile, "Write a JSON Lines trace of the run to FILE");
  cli.add_option("--input", o.inputFile, "Play the input script FILE (JSON)")
      ->check(CLI::ExistingFile);
  cli.add_option("--record", o.recordFile,
                 "Write every input event of the run to FILE, an input script that replays it");
  cli.add_flag("--fixed-step", o.fixedStep,
               "Windowed: step exactly 1/60 s a frame, as a headless run does");
  cli.add_option("--dump-scene", o.dumpSceneFile,
                 "At the end, write every loaded scene's objects to FILE");
  // Repeated uses collect in o.settings in the order given. Their key=value form is checked after
  // the parse, and the keys themselves when Run applies them.
  cli.add_option("--set", o.settings, "Override a content setting: --set key=value (repeatable)");
  cli.add_option("--screenshot", o.screenshotFile,
                 "Write a PNG of the last frame to FILE (windowed)");
  cli.add_flag("--fullscreen", o.fullscreen, "Fill the screen");
  cli.add_option("--width", o.width, "Window width in pixels")->check(CLI::Range(64, 8192));
  cli.add_option("--height", o.height, "Window height in pixels")->check(CLI::Range(64, 8192));
  cli.add_flag("--debug-log", o.debugLog, "Log debug lines too");
  cli.add_flag("--debug-draw", o.debugDraw,
               "Show the debug overlay from the start: cones, noise, paths, the navigation mesh, "
               "enemy states (F3 toggles it)");
  cli.add_flag("--quiet", o.quiet, "Do not echo the log to the console");
  // Copied to o.level only if the option was given, because Run treats an unset level differently
  // from level 1: it then leaves the stored current level alone.
  int level = 0;
  auto* levelOpt =
      cli.add_option("--level", level, "Start at level N (stored as the current level)")
          ->check(CLI::PositiveNumber);
  cli.add_flag("--check-levels", o.checkLevels,
               "Check every level map and exit (status 1 on any problem)");
  cli.add_flag("--analytics-log", o.analyticsLog,
               "Print the analytics events stored in the data folder and exit");
  cli.add_flag("--notifications", o.listNotifications,
               "List the scheduled local notifications of the data folder and exit");
  cli.add_flag("--bot", o.bot,
               "The bot plays the level (--level N) through the touch input and exits 0 on a win; "
               "with --record, its winning input");
  cli.add_option("--bot-budget", o.botBudget, "Game seconds the bot has to win (default 150)")
      ->check(CLI::Range(1.0, 3600.0));
  cli.add_option("--bot-table", o.botTableFile,
                 "Run the bot on every level and refresh the bot table in FILE (docs/levels.md)");
  cli.add_option("--bot-report", o.botReportFile, "Write the bot's report to FILE (JSON)");
  // Fractions are allowed: 0.05 minutes is 3 seconds, and the upper bound is one day.
  double soak = 0;
  auto* soakOpt =
      cli.add_option("--soak", soak,
                     "Random play for MINUTES across level loads, wins, losses and restarts, "
                     "checking logs, memory and the saved data")
          ->check(CLI::Range(0.05, 24.0 * 60))
          ->type_name("MINUTES");
  std::string session;
  auto* sessionOpt =
      cli.add_option("--soak-session", session, "One process of a soak (the soak starts these)")
          ->type_name("SEED");
  std::vector<std::string> shot;
  // Exactly two values are required, so shot[0] and shot[1] both exist whenever shotOpt is set.
  auto* shotOpt =
      cli.add_option("--mapshot", shot, "Write a top-down PNG of level N's map to FILE and exit")
          ->expected(2)
          ->type_name("N FILE");
  try {
    // CallForHelp derives from ParseError, so its handler has to come first; otherwise --help
    // would be reported as an error with status 2.
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "parasite: " << e.what() << "\nRun with --help for the options.\n";
    return 2;
  }
  // An option tests true only if it appeared on the command line, so without --frames the field
  // stays as it was and Run picks the length.
  if (*framesOpt) {
    auto n = WholeNumber(frames);
    // The limit is compared as unsigned because n can exceed the int64_t range. Once it passes,
    // the conversion below cannot overflow.
    if (!n || *n < 1 || *n > uint64_t(kMaxRunFrames)) {
      std::cerr << "parasite: --frames expects a whole number of frames, at least 1 (at most "
                << kMaxRunFrames << "), got '" << frames << "'\n";
      return 2;
    }
    o.frames = int64_t(*n);
  }
  if (*seedOpt) {
    auto n = WholeNumber(seed);
    // Zero and the largest 64-bit value are both valid seeds, so only the form of the text can
    // fail.
    if (!n) {
      std::cerr << "parasite: --seed expects a whole number from 0 to " << UINT64_MAX << ", got '"
                << seed << "'\n";
      return 2;
    }
    o.seed = *n;
  }
  if (*levelOpt) o.level = level;
  if (*soakOpt) o.soakMinutes = soak;
  if (*sessionOpt) {
    auto n = WholeNumber(session);
    if (!n) {
      std::cerr << "parasite: --soak-session expects a whole number, got '" << session << "'\n";
      return 2;
    }
    o.soakSession = *n;
  }
  if (*shotOpt) {
    char* end = nullptr;
    // Empty text gives 0 and fails the lower bound, "3a" leaves end on the "a", and an overflowing
    // number is clamped to the limit of long and fails the range. The upper bound also keeps the
    // cast to int lossless.
    long n = std::strtol(shot[0].c_str(), &end, 10);
    if (*end != '\0' || n < 1 || n > 100000) {
      std::cerr << "parasite: --mapshot expects a level number from 1, got '" << shot[0] << "'\n";
      return 2;
    }
    o.mapshotLevel = int(n);
    o.mapshotFile = shot[1];
  }
  // The search comes first: an empty string has no '=' and is refused before front() is called on
  // it. "=5" is refused for its empty key, while "key=" passes.
  for (auto& s : o.settings)
    if (s.find('=') == std::string::npos || s.front() == '=') {
      std::cerr << "parasite: --set expects key=value, got '" << s << "'\n";
      return 2;
    }
  return std::nullopt;
}

}  // namespace app
