/*
 * Stress-tests the game by running this executable again and again on one shared data folder.
 * RunSoak is the parent: it starts a child, waits for it, then checks the exit status, trace
 * errors, memory growth and saved data before starting the next. RunSoakSession is the child: it
 * loads a few levels, plays them with the bot or with random input, and prints a one-line JSON
 * summary. That line and the trace file carry the results back, and the preferences store carries
 * the progress from one child to the next.
 */
#include "app/soak.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

#include "app/trace_file.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/prefs/preferences_store.h"
#include "engine/scene/scene_manager.h"
#include "game/bot/bot.h"
#include "game/bot/pending_levels.h"
#include "game/core/data/data_manager.h"
#include "game/core/spawn_level_manager.h"
#include "game/player/player_controller.h"

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr int kLevels = 30;

// The second field of statm is the resident size in pages: 25600 pages of 4096 bytes give 102400
// kB. An unreadable file gives 0.
int64_t ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * int64_t(sysconf(_SC_PAGESIZE)) / 1024;
}

// Adds the bytes in use in malloc's arenas to those in blocks mapped on their own. When this comes
// out as 0, MemoryGrowth compares resident memory instead.
int64_t HeapKb() {
  const struct mallinfo2 m = mallinfo2();
  return int64_t((m.uordblks + m.hblkhd) / 1024);
}

// Random play: touches and drags anywhere, the back key, pauses and focus changes, and
// stretches of nothing.
class RandomHands {
 public:
  explicit RandomHands(uint64_t seed) : rng_(seed) {}

  // Lifts the finger and ends a pause or a lost focus: what a player's hands do before
  // they tap a popup's button.
  void Release(engine::Runtime& rt) {
    engine::InputState& in = engine::Input::State();
    if (down_) Pointer(in, engine::InputEvent::Type::PointerUp);
    if (keyUpNext_) Key(in, false);
    down_ = keyUpNext_ = false;
    if (pausedFor_ > 0) rt.SendApplicationPause(false);
    if (unfocusedFor_ > 0) rt.SendApplicationFocus(true);
    pausedFor_ = unfocusedFor_ = 0;
  }

  // Call once before each frame. One roll of 0 to 999 picks at most one new action: with the
  // finger up, 40 in 1000 put it down; with it down, 400 in 1000 drag and 20 in 1000 lift it.
  // Pending key releases and the pause and focus countdowns are handled first, whatever the roll.
  void BeforeFrame(engine::Runtime& rt) {
    engine::InputState& in = engine::Input::State();
    if (keyUpNext_) {
      Key(in, false);
      keyUpNext_ = false;
    }
    if (pausedFor_ > 0 && --pausedFor_ == 0) rt.SendApplicationPause(false);
    if (unfocusedFor_ > 0 && --unfocusedFor_ == 0) rt.SendApplicationFocus(true);
    const int roll = int(rng_() % 1000);
    if (!down_ && roll < 40) {
      x_ = float(rng_() % 1080);
      y_ = float(rng_() % 1920);
      Pointer(in, engine::InputEvent::Type::PointerDown);
      down_ = true;
    } else if (down_ && roll < 400) {
      // The cast to int comes before the subtraction because the generator's result is unsigned
      // and would wrap below zero. The step is -80 to 80, and nothing clamps the sum, so a drag
      // may leave the screen.
      x_ += float(int(rng_() % 161) - 80);
      y_ += float(int(rng_() % 161) - 80);
      Pointer(in, engine::InputEvent::Type::PointerMove);
    } else if (down_ && roll < 420) {
      Pointer(in, engine::InputEvent::Type::PointerUp);
      down_ = false;
    } else if (roll >= 990 && roll < 993) {
      Key(in, true);
      // The release waits for the next call, so the key stays down for one frame.
      keyUpNext_ = true;
    } else if (roll == 994 && pausedFor_ == 0) {
      rt.SendApplicationPause(true);
      // Lasts 20 to 119 calls; the counter above 0 also keeps a second pause from starting inside
      // this one.
      pausedFor_ = 20 + int(rng_() % 100);
    } else if (roll == 995 && unfocusedFor_ == 0) {
      rt.SendApplicationFocus(false);
      unfocusedFor_ = 20 + int(rng_() % 100);
    }
  }

 private:
  void Pointer(engine::InputState& in, engine::InputEvent::Type type) {
    engine::InputEvent e;
    e.type = type;
    e.position = {x_ * float(in.screenWidth) / 1080.0f,
                  float(in.screenHeight) - y_ * float(in.screenHeight) / 1920.0f};
    in.Queue(e);
  }
  void Key(engine::InputState& in, bool down) {
    engine::InputEvent e;
    e.type = down ? engine::InputEvent::Type::KeyDown : engine::InputEvent::Type::KeyUp;
    e.key = engine::KeyCode::Escape;
    in.Queue(e);
  }

  std::mt19937_64 rng_;
  bool down_ = false, keyUpNext_ = false;
  float x_ = 0, y_ = 0;
  int pausedFor_ = 0, unfocusedFor_ = 0;
};

// A pointer-up wherever the pointer is (the bot's finger may still be on the stick).
void ReleasePointer() {
  engine::InputState& in = engine::Input::State();
  engine::InputEvent e;
  e.type = engine::InputEvent::Type::PointerUp;
  e.position = in.pointerPosition;
  in.Queue(e);
}

// False as well while there is no spawn manager or no player yet, so it can be asked on any frame.
bool PlayerDead() {
  SpawnLevelManager* spawn = SpawnLevelManager::Instance();
  PlayerController* p = spawn ? spawn->player.get() : nullptr;
  return p && p->isDead;
}

}  // namespace

namespace {
nlohmann::json Memory(const std::vector<LevelMemory>& memory) {
  nlohmann::json a = nlohmann::json::array();
  // The order level, resident, heap is what ParseSoakSessionJson reads back by index.
  for (const LevelMemory& m : memory) a.push_back({m.level, m.rssKb, m.heapKb});
  return a;
}
}  // namespace

std::string SoakSessionJson(const SoakSessionResult& r) {
  nlohmann::json j = {{"loads", r.loads},
                      {"wins", r.wins},
                      {"losses", r.losses},
                      {"retries", r.retries},
                      {"memory", Memory(r.memory)},
                      {"bootRssKb", r.bootRssKb},
                      {"levelAtStart", r.levelAtStart},
                      {"levelAtEnd", r.levelAtEnd},
                      {"goldAtStart", r.goldAtStart},
                      {"goldAtEnd", r.goldAtEnd}};
  return j.dump();
}

// The parse is told not to throw, so an empty or broken line yields a value that is no object and
// returns false. Missing keys and wrong types end in the catch; `out` may then be partly filled
// and must not be used.
bool ParseSoakSessionJson(const std::string& line, SoakSessionResult& out) {
  const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
  if (!j.is_object()) return false;
  try {
    out.loads = j.at("loads").get<int>();
    out.wins = j.at("wins").get<int>();
    out.losses = j.at("losses").get<int>();
    out.retries = j.at("retries").get<int>();
    out.memory.clear();
    for (const nlohmann::json& m : j.at("memory"))
      out.memory.push_back({m.at(0).get<int>(), m.at(1).get<int64_t>(), m.at(2).get<int64_t>()});
    out.bootRssKb = j.at("bootRssKb").get<int64_t>();
    out.levelAtStart = j.at("levelAtStart").get<int>();
    out.levelAtEnd = j.at("levelAtEnd").get<int>();
    out.goldAtStart = j.at("goldAtStart").get<int>();
    out.goldAtEnd = j.at("goldAtEnd").get<int>();
  } catch (const nlohmann::json::exception&) {
    return false;
  }
  return true;
}

// Compares each load with the first one of the same level in `firstSeen` and returns a message for
// the first that exceeds it, or an empty string. With a tolerance of 0.1 and a first load of
// 200000 kB, 221000 kB is reported and 219000 kB is not. The baseline is never moved, so slow
// growth adds up until it shows.
std::string MemoryGrowth(std::map<int, int64_t>& firstSeen, const std::vector<LevelMemory>& loads,
                         double tolerance) {
  for (const LevelMemory& m : loads) {
    const bool heap = m.heapKb > 0;
    const int64_t kb = heap ? m.heapKb : m.rssKb;
    auto [at, added] = firstSeen.emplace(m.level, kb);
    if (!added && double(kb) > double(at->second) * (1 + tolerance))
      return std::string(heap ? "the heap in use" : "resident memory") + " on a load of level " +
             std::to_string(m.level) + " is " + std::to_string(kb) + " kB, more than " +
             std::to_string(int(tolerance * 100 + 0.5)) + " % over the " +
             std::to_string(at->second) + " kB of its first load";
  }
  return "";
}

std::vector<std::string> TraceErrors(const std::string& traceFile) {
  std::vector<std::string> errors;
  std::ifstream in(traceFile);
  for (std::string line; std::getline(in, line);) {
    // A plain text search skips most of the parsing; it relies on the trace being written without
    // spaces around the colon. A matching line that does not parse is still reported, whole.
    if (line.find(R"("level":"error")") == std::string::npos) continue;
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    errors.push_back(j.is_object() ? j.value("text", line) : line);
  }
  return errors;
}

int RunSoakSession(const RunOptions& o) {
  const uint64_t seed = *o.soakSession;
  engine::RuntimeOptions ro;
  ro.contentDir = o.contentDir;
  ro.generatedContentDirs = GeneratedContentDirs();
  ro.dataDir = o.dataDir;
  ro.tempDataDirName = "parasite-soak";
  ro.seed = seed;
  ro.headless = true;
  ro.logToFile = true;
  ro.console = !o.quiet;
  SoakSessionResult result;
  {
    engine::Runtime rt(ro);
    TraceFile trace;
    std::string err;
    // Started before the boot hooks, so the trace covers them and the level loads.
    if (!o.traceFile.empty() && !trace.Start(o.traceFile, rt, err)) {
      std::cerr << "parasite: " << err << "\n";
      return 1;
    }
    engine::Screen::SetSize(1080, 1920);
    std::mt19937_64 rng(seed);
    // Its own seed gives the hands a separate random stream, so their draws do not shift the
    // choices made with `rng`.
    RandomHands hands(seed ^ 0x9E3779B97F4A7C15ull);
    // Read before the episodes overwrite the level: RunSoak compares these two with what the
    // previous process left.
    result.levelAtStart = DataManager::CurrentLevel();
    result.goldAtStart = DataManager::Gold();
    engine::RunBootHooks();
    result.bootRssKb = ResidentKb();
    int level = std::clamp(result.levelAtStart, 1, kLevels);
    // Three to five level loads, fixed by the seed: seed 7 gives 3 + 1 = 4.
    const int episodes = 3 + int(seed % 3);
    for (int episode = 0; episode < episodes && !rt.quitRequested(); ++episode) {
      DataManager::CurrentLevel(level);
      DataManager::LevelAmount(level);
      rt.scenes().LoadScene("Main");
      ++result.loads;
      // The bot plays the levels it wins; random hands play the rest, and some of those.
      const bool byBot = bot::PendingReason(level).empty() && rng() % 3 != 0;
      std::unique_ptr<bot::Bot> player;
      if (byBot) {
        bot::BotOptions bo;
        bo.level = level;
        player = std::make_unique<bot::Bot>(bo);
      }
      // At 60 frames a second the bot gets 9000 frames, or 150 seconds; random hands get 1200 to
      // 2399, or 20 to just under 40 seconds.
      const int64_t frames = byBot ? 150 * 60 : 20 * 60 + int64_t(rng() % (20 * 60));
      int64_t deadAt = -1;
      for (int64_t f = 1; f <= frames && !rt.quitRequested(); ++f) {
        if (player)
          player->BeforeFrame(f);
        else
          hands.BeforeFrame(rt);
        rt.Frame(engine::kTicksPerHeadlessFrame);
        // Sampled 1.5 seconds into the level, and not on the process's first load, so a level's
        // baseline comes from the second episode at the earliest. An episode that ends before
        // frame 90 adds no sample.
        if (f == 90 && episode > 0) result.memory.push_back({level, ResidentKb(), HeapKb()});
        if (player && player->finished()) break;
        if (deadAt < 0 && PlayerDead()) deadAt = f;
        if (deadAt >= 0 && f > deadAt + 180) break;  // the lose popup's three seconds
      }
      // The finger leaves the screen before the popup's button is tapped.
      hands.Release(rt);
      if (player) ReleasePointer();
      // One more frame lets the game take in the releases queued above before the next scene is
      // loaded.
      rt.Frame(engine::kTicksPerHeadlessFrame);
      if (player && player->report().won) {
        // The win popup's next level.
        ++result.wins;
        // Wraps around: 29 leads to 30, and 30 % 30 + 1 leads back to 1.
        level = level % kLevels + 1;
      } else if (deadAt >= 0 || (player && player->report().deaths > 0)) {
        ++result.losses;
        ++result.retries;  // the lose popup's retry: the same level again
      } else if (rng() % 2 == 0) {
        level = 1 + int(rng() % kLevels);  // a level picked anew
      }
    }
    // Taken before shutdown; RunSoak expects to find the same values in the store once the process
    // has ended.
    result.levelAtEnd = DataManager::CurrentLevel();
    result.goldAtEnd = DataManager::Gold();
    rt.Shutdown();
    if (!trace.Finish(err)) {
      std::cerr << "parasite: " << err << "\n";
      return 1;
    }
  }
  // Printed after the runtime is gone, so a session that crashes while shutting down leaves no
  // summary. SessionLine searches for this prefix.
  std::printf("soak-session %s\n", SoakSessionJson(result).c_str());
  return 0;
}

namespace {

// `status` is the raw wait status, to be read with the WIFEXITED family of macros; `peakKb` is the
// child's largest resident size.
struct Child {
  int status = 0;
  int64_t peakKb = 0;
};

// Runs this executable again with `args`, its output to `outFile`.
bool RunChild(const std::vector<std::string>& args, const std::string& outFile, Child& out) {
  // Text still buffered at the fork would exist in both processes and could be written twice.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (!std::freopen(outFile.c_str(), "w", stdout)) _exit(127);
    // Both streams share one file, so error output such as a sanitizer report lands beside the
    // summary.
    dup2(fileno(stdout), fileno(stderr));
    std::vector<char*> argv;
    static const char kSelf[] = "/proc/self/exe";
    argv.push_back(const_cast<char*>(kSelf));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(kSelf, argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffers copied from the
    // parent, and RunSoak sees status 127.
    _exit(127);
  }
  struct rusage ru {};
  if (wait4(pid, &out.status, 0, &ru) != pid) return false;
  out.peakKb = ru.ru_maxrss;
  return true;
}

// The last matching line wins, and 13 is the length of the prefix. No match gives an empty string,
// which ParseSoakSessionJson rejects.
std::string SessionLine(const std::string& outFile) {
  std::ifstream in(outFile);
  std::string found;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("soak-session ", 0) == 0) found = line.substr(13);
  return found;
}

}  // namespace

int RunSoak(const RunOptions& o) {
  const fs::path dir = fs::temp_directory_path() / ("parasite-soak-" + std::to_string(getpid()));
  const fs::path data = dir / "data";
  fs::create_directories(data);
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::duration<double>(*o.soakMinutes * 60);
  std::vector<std::string> problems;
  int processes = 0, loads = 0, wins = 0, losses = 0, retries = 0, storeReads = 0;
  int64_t firstRss = 0, lastRss = 0, firstPeak = 0, lastPeak = 0;
  std::optional<SoakSessionResult> previous;
  int64_t firstBoot = 0, lastBoot = 0;
  std::printf("parasite: soak for %.1f min on the data folder %s\n", *o.soakMinutes, data.c_str());
  // The time is checked between processes, so the last one may run past the end. One process can
  // add several problems, so the list may pass 20 before the loop stops.
  while (std::chrono::steady_clock::now() < end && problems.size() < 20) {
    // Consecutive seeds make each process differ yet repeatable: with a base seed of 40, process 3
    // runs with seed 42.
    const uint64_t seed = o.seed + uint64_t(processes);
    const std::string name =
        "process " + std::to_string(processes + 1) + " (seed " + std::to_string(seed) + ")";
    const std::string trace =
        (dir / ("trace-" + std::to_string(processes + 1) + ".jsonl")).string();
    const std::string out = (dir / ("out-" + std::to_string(processes + 1) + ".txt")).string();
    Child child;
    if (!RunChild({"--soak-session", std::to_string(seed), "--data-dir", data.string(), "--content",
                   o.contentDir, "--trace", trace, "--quiet"},
                  out, child)) {
      problems.push_back(name + ": could not be started");
      break;
    }
    ++processes;
    bool kept = false;
    if (!WIFEXITED(child.status) || WEXITSTATUS(child.status) != 0) {
      problems.push_back(name + " ended with " +
                         (WIFSIGNALED(child.status)
                              ? "signal " + std::to_string(WTERMSIG(child.status))
                              : "status " + std::to_string(WEXITSTATUS(child.status))) +
                         " (a sanitizer report?); its output: " + out);
      kept = true;
    }
    for (const std::string& e : TraceErrors(trace)) {
      problems.push_back(name + ": error logged: " + e + " (trace kept: " + trace + ")");
      kept = true;
    }
    SoakSessionResult r;
    if (!ParseSoakSessionJson(SessionLine(out), r)) {
      problems.push_back(name + ": no session summary in " + out);
      // Also skips the removal at the end of the loop, so the output named in the message stays on
      // disk.
      continue;
    }
    loads += r.loads;
    wins += r.wins;
    losses += r.losses;
    retries += r.retries;
    // A leak shows as a level that holds more each time it is loaded again in one process
    // (the heap keeps what bigger levels before it took, so only a level against itself).
    std::map<int, int64_t> firstSeen;
    if (std::string growth = MemoryGrowth(firstSeen, r.memory); !growth.empty())
      problems.push_back(name + ": " + growth);
    if (!r.memory.empty()) {
      if (firstRss == 0) firstRss = r.memory.front().rssKb;
      lastRss = r.memory.back().rssKb;
    }
    // Zero stands for "not set yet" in this and the other first values.
    if (firstPeak == 0) firstPeak = child.peakKb;
    lastPeak = child.peakKb;
    // Restarts on the same data folder: booting on what the last process left takes no
    // more memory than the first boot did (a store that grows would show here).
    if (firstBoot == 0) firstBoot = r.bootRssKb;
    lastBoot = r.bootRssKb;
    // A first boot of 100000 kB allows up to 110000 kB. The first process is compared with itself
    // and passes.
    if (double(r.bootRssKb) > double(firstBoot) * 1.10)
      problems.push_back(name + ": resident memory after boot " + std::to_string(r.bootRssKb) +
                         " kB, more than 10 % over the first process's " +
                         std::to_string(firstBoot) + " kB");
    // The store: readable, and holding what the process left, which the next one starts from.
    engine::PreferencesStore store;
    // Opened after the child has exited and closed before the next starts, so the parent's handle
    // never overlaps a running session. A missing level reads as -1 and a missing gold value as 0.
    if (!store.Open((data / "prefs.sqlite").string())) {
      problems.push_back(name + ": the saved data cannot be opened");
    } else {
      ++storeReads;
      const int level = store.GetInt(DataManager::kCurrentLevelKey, -1);
      const int gold = store.GetInt(DataManager::kGoldKey, 0);
      if (level != r.levelAtEnd || gold != r.goldAtEnd)
        problems.push_back(name + ": the store reads level " + std::to_string(level) + ", gold " +
                           std::to_string(gold) + "; the process left level " +
                           std::to_string(r.levelAtEnd) + ", gold " + std::to_string(r.goldAtEnd));
      store.Close();
    }
    // Catches progress lost between two processes, which the store check above cannot see because
    // it looks at one process's end.
    if (previous &&
        (r.levelAtStart != previous->levelAtEnd || r.goldAtStart != previous->goldAtEnd))
      problems.push_back(name + ": started from level " + std::to_string(r.levelAtStart) +
                         ", gold " + std::to_string(r.goldAtStart) + ", not where the last left");
    previous = r;
    if (!kept) {
      std::error_code ec;
      fs::remove(trace, ec);
      fs::remove(out, ec);
    }
  }
  const double minutes =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 60;
  std::printf(
      "parasite: soak: %.1f min, %d processes (%d restarts), %d level loads, %d wins, %d losses, "
      "%d retries; resident memory after boot first %lld kB, last %lld kB; at the first settled "
      "load %lld kB, at the last %lld kB; peak per process first %lld kB, last %lld kB; store "
      "read back %d times; %zu problems\n",
      minutes, processes, std::max(0, processes - 1), loads, wins, losses, retries,
      static_cast<long long>(firstBoot), static_cast<long long>(lastBoot),
      static_cast<long long>(firstRss), static_cast<long long>(lastRss),
      static_cast<long long>(firstPeak), static_cast<long long>(lastPeak), storeReads,
      problems.size());
  for (const std::string& p : problems) std::printf("  %s\n", p.c_str());
  // With any problem the whole folder stays, including the data folder and the kept traces that
  // the messages point to.
  if (problems.empty()) {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  return problems.empty() ? 0 : 1;
}

}  // namespace app
