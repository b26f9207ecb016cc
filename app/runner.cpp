#include "app/runner.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/bot_table.h"
#include "app/input_script.h"
#include "app/recorder.h"
#include "app/script_player.h"
#include "app/soak.h"
#include "app/trace_file.h"
#include "engine/content/resources.h"
#include "engine/content/settings.h"
#include "engine/content/template.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_renderer.h"
#include "game/bot/bot.h"
#include "game/core/data/data_manager.h"
#include "game/ui/debug_overlay.h"
#include "sdk/analytics/event_store.h"
#include "sdk/notifications/local_notifications.h"
#include "tools/levelcheck/level_check.h"
#include "tools/mapshot/map_shot.h"

namespace app {

namespace fs = std::filesystem;

std::string DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::string(xdg) + "/parasite";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/parasite";
  return "parasite-data";
}

namespace {

// The folder of the running executable (empty when the system cannot say).
fs::path ExecutableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

std::string DefaultContentDir() {
  if (const char* env = std::getenv("PARASITE_CONTENT"); env && *env) return env;
  // build/<preset>/app/parasite -> <root>/content
  for (fs::path p = ExecutableDir(); !p.empty() && p != p.root_path(); p = p.parent_path())
    if (fs::is_directory(p / "content" / "Scenes")) return (p / "content").string();
  return "content";
}


bool HasDisplay() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && std::string(driver) == "offscreen") return true;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// Every row of the data folder's analytics event store, oldest first.
int PrintAnalyticsLog(const std::string& dataDir) {
  const std::string path = dataDir + "/analytics.sqlite";
  if (!fs::exists(path)) {
    std::cout << "parasite: no analytics events in " << dataDir << "\n";
    return 0;
  }
  sdk::EventStore store;
  if (!store.Open(path)) {
    std::cerr << "parasite: cannot read the analytics event store " << path << "\n";
    return 1;
  }
  const std::vector<sdk::StoredEvent> rows = store.All();
  for (const sdk::StoredEvent& e : rows) std::cout << sdk::FormatEvent(e) << "\n";
  std::cout << "parasite: " << rows.size() << " analytics event(s), " << store.PendingCount()
            << " not uploaded, in " << path << "\n";
  return 0;
}

// The tools the executable also is (--check-levels, --mapshot); nullopt when the run is a game.
std::optional<int> RunTool(const RunOptions& o) {
  if (o.analyticsLog) return PrintAnalyticsLog(o.dataDir);
  if (o.listNotifications) {
    std::cout << sdk::LocalNotifications::Describe(
        sdk::LocalNotifications::Read(sdk::LocalNotifications::SchedulePath(o.dataDir)));
    return 0;
  }
  if (o.checkLevels)
    return levelcheck::RunLevelCheck({o.contentDir, GeneratedContentDirs(), {}}, std::cout);
  if (!o.mapshotLevel) return std::nullopt;
  mapshot::ShotOptions shot;
  shot.contentDir = o.contentDir;
  shot.generatedContentDirs = GeneratedContentDirs();
  shot.level = *o.mapshotLevel;
  shot.outFile = o.mapshotFile;
  std::string err;
  if (!mapshot::WriteMapShot(shot, err)) {
    std::cerr << "parasite: mapshot: " << err << "\n";
    return 1;
  }
  return 0;
}

// The window, or nullptr for a headless run (asked for, or no display to be had).
std::unique_ptr<engine::Window> OpenWindow(const RunOptions& o) {
  if (o.headless) return nullptr;
  std::string err;
  std::unique_ptr<engine::Window> window;
  if (HasDisplay()) {
    engine::WindowOptions wo;
    wo.title = "Parasite";
    wo.width = o.width;
    wo.height = o.height;
    wo.fullscreen = o.fullscreen;
    window = engine::Window::Create(wo, err);
  } else {
    err = "no display found";
  }
  // Without a screen a headless run still shows what the game does.
  if (!window)
    std::cerr << "parasite: " << err << "; running headless for " << o.frames.value_or(600)
              << " frames\n";
  return window;
}

// The 3D and UI renderers of a windowed run, drawing at the frame's render phase.
struct Renderers {
  engine::Renderer renderer;
  engine::UIRenderer ui;
  bool wantShot = false;  // read the frame back for the screenshot
  std::vector<uint8_t> shot;
  int shotW = 0, shotH = 0;

  bool Init(engine::Runtime& rt, engine::Window& window) {
    std::string err;
    if (!renderer.Init(err)) {
      std::cerr << "parasite: renderer: " << err << "\n";
      return false;
    }
    if (!ui.Init(err)) {
      std::cerr << "parasite: UI renderer: " << err << "\n";
      return false;
    }
    renderer.overlay = [this, &rt](int w, int h) { ui.Draw(rt, w, h); };
    renderer.overlayLayer = [this, &rt](int w, int h) { return ui.DrawToTexture(rt, w, h); };
    rt.TakeFrameStep(engine::FrameStep::Render, "Renderer", [this, &rt, &window] {
      renderer.Render(rt, window.width(), window.height());
      if (wantShot) window.ReadPixels(shot, shotW, shotH);
    });
    return true;
  }
};

// The frames of the run; returns how many ran. A quit (from the script, the window or the
// game) ends the run after the frame it came in.
int64_t RunLoop(const RunOptions& o, int64_t frames, engine::Runtime& rt, engine::Window* window,
                Renderers* renderers, ScriptPlayer& player, InputRecorder& recorder,
                bot::Bot* bot) {
  std::vector<ScriptEvent> unqueued;
  int64_t stepTicks = engine::kTicksPerHeadlessFrame;
  // A windowed run keeps the wall clock unless told to step like a headless run or
  // replaying recorded steps.
  const bool wallClock = window && !o.fixedStep && !player.hasSteps();
  rt.TakeFrameStep(engine::FrameStep::PlatformEvents, window ? "Window" : "Recorder", [&] {
    if (window) window->PumpEvents(rt);
    recorder.Capture(rt.time().frameCount, engine::Input::State(), stepTicks, unqueued);
    // The debug overlay joins the run at the first F3 (headless replays too).
    if (!DebugOverlay::Instance() && engine::Input::GetKeyDown(engine::KeyCode::F3))
      DebugOverlay::Install(true);
  });
  if (window) window->TakeFrameSeconds();
  int64_t ran = 0;
  for (int64_t f = 1; f <= frames && !rt.quitRequested(); ++f) {
    unqueued.clear();
    player.ApplyUpTo(f, rt, &unqueued);
    if (bot) bot->BeforeFrame(f);
    stepTicks = wallClock ? engine::SecondsToTicks(window->TakeFrameSeconds()) : player.stepTicks();
    if (renderers) renderers->wantShot = !o.screenshotFile.empty() && f == frames;
    rt.Frame(stepTicks);
    if (window) {
      window->SwapBuffers();
      window->ApplySleepTimeout(rt.sleepTimeout);
      window->PaceFrame(rt.targetFrameRate);
    }
    ran = f;
    if (bot && bot->finished()) rt.RequestQuit();
  }
  rt.ReleaseFrameStep(engine::FrameStep::PlatformEvents);
  return ran;
}

// What the run writes at its end: the screenshot and the scene dump. False on any failure.
bool WriteOutputs(const RunOptions& o, const Renderers* renderers) {
  bool ok = true;
  if (!o.screenshotFile.empty()) {
    std::string err;
    if (!renderers || renderers->shot.empty() ||
        !engine::WritePng(o.screenshotFile, renderers->shot, renderers->shotW, renderers->shotH,
                          err)) {
      std::cerr << "parasite: screenshot: " << (err.empty() ? "no frame was drawn" : err) << "\n";
      ok = false;
    }
  }
  if (!o.dumpSceneFile.empty()) {
    std::ofstream dump(o.dumpSceneFile, std::ios::binary | std::ios::trunc);
    if (dump) {
      dump << engine::DumpScenes() << "\n";
      dump.close();
    }
    if (!dump) {
      std::cerr << "parasite: could not write the scene dump '" << o.dumpSceneFile << "'\n";
      ok = false;
    }
  }
  return ok;
}

// The settings the command line overrides; false (with the message printed) on a bad one.
bool ApplySettings(const RunOptions& o) {
  for (auto& s : o.settings) {
    std::string err;
    if (!engine::Settings::Current().Override(s, err)) {
      std::cerr << "parasite: --set: " << err << "\n";
      return false;
    }
  }
  return true;
}

// False (with the message printed) when the content has no such scene or the name is no
// name a scene can have.
bool SceneExists(engine::Runtime& rt, const RunOptions& o) {
  std::string problem;
  try {
    if (rt.resources().Exists("Scenes/" + o.scene)) return true;
  } catch (const std::exception& e) {
    problem = std::string(": ") + e.what();
  }
  std::cerr << "parasite: no scene '" << o.scene << "' in " << o.contentDir << "/Scenes" << problem
            << "\n";
  return false;
}

}  // namespace

// Content compiled at build time sits in <build>/content, next to app/.
std::vector<std::string> GeneratedContentDirs() {
  fs::path exeDir = ExecutableDir();
  if (exeDir.empty()) return {};
  fs::path dir = exeDir.parent_path() / "content";
  if (fs::is_directory(dir)) return {dir.string()};
  return {};
}

int Run(const RunOptions& opts) {
  RunOptions o = opts;
  if (o.contentDir.empty()) o.contentDir = DefaultContentDir();
  if (o.dataDir.empty()) o.dataDir = DefaultDataDir();
  if (!fs::is_directory(o.contentDir + "/Scenes")) {
    std::cerr << "parasite: '" << o.contentDir << "' is not a content folder (it has no Scenes/)\n";
    return 1;
  }
  if (auto code = RunTool(o)) return *code;
  if (!o.botTableFile.empty()) return RunBotTable(o);
  if (o.soakMinutes) return RunSoak(o);
  if (o.soakSession) return RunSoakSession(o);
  if (o.bot && o.scene == "Preload") o.scene = "Main";  // the bot plays a level, not the splash
  std::unique_ptr<engine::Window> window = OpenWindow(o);
  const bool headless = !window;
  if (headless && !o.screenshotFile.empty()) {
    std::cerr << "parasite: --screenshot needs a window (try SDL_VIDEODRIVER=offscreen)\n";
    return 1;
  }
  std::vector<ScriptEvent> script;
  if (!o.inputFile.empty()) {
    std::string err;
    if (!LoadInputScript(o.inputFile, script, err)) {
      std::cerr << "parasite: " << err << "\n";
      return 1;
    }
  }
  ScriptPlayer player(std::move(script));
  // Windowed runs go on until the window closes, and runs of a script with a quit (a
  // recording) until it, unless --frames says otherwise.
  const int64_t frames =
      o.frames.value_or(headless && !player.hasQuit() && !o.bot ? 600 : kMaxRunFrames);
  std::unique_ptr<bot::Bot> bot;
  if (o.bot) {
    bot::BotOptions bo;
    bo.level = o.level.value_or(1);
    bo.budgetSeconds = o.botBudget;
    bot = std::make_unique<bot::Bot>(bo);
  }

  engine::RuntimeOptions ro;
  ro.contentDir = o.contentDir;
  ro.generatedContentDirs = GeneratedContentDirs();
  ro.dataDir = o.dataDir;
  ro.tempDataDirName = "parasite-run";
  ro.seed = o.seed;
  ro.headless = headless;
  ro.logToFile = true;
  ro.debugLog = o.debugLog;
  ro.console = !o.quiet;
  int exitCode = 0;
  size_t traceRecords = 0;
  int64_t ran = 0;
  {
    engine::Runtime rt(ro);
    TraceFile trace;
    std::string err;
    if (!o.traceFile.empty() && !trace.Start(o.traceFile, rt, err)) {
      std::cerr << "parasite: " << err << "\n";
      return 1;
    }
    InputRecorder recorder;
    if (!o.recordFile.empty() && !recorder.Open(o.recordFile, err)) {
      std::cerr << "parasite: " << err << "\n";
      return 1;
    }
    if (!ApplySettings(o)) return 2;
    engine::Screen::SetSize(1080, 1920);
    std::unique_ptr<Renderers> renderers;
    if (window) {
      renderers = std::make_unique<Renderers>();
      if (!renderers->Init(rt, *window)) return 1;
      engine::Screen::SetSize(window->width(), window->height());
    }

    if (o.level) {
      DataManager::CurrentLevel(*o.level);
      DataManager::LevelAmount(*o.level);
    }
    engine::RunBootHooks();
    if (!SceneExists(rt, o)) return 1;
    rt.scenes().LoadScene(o.scene);
    if (o.debugDraw) DebugOverlay::Install(true);

    ran = RunLoop(o, frames, rt, window.get(), renderers.get(), player, recorder, bot.get());
    if (bot) {
      std::printf("parasite: bot: %s\n", bot->report().Summary().c_str());
      std::printf("bot-result %s\n", bot->report().Json().c_str());
      if (!bot->report().won) exitCode = 1;
      if (!o.botReportFile.empty()) {
        std::ofstream(o.botReportFile, std::ios::binary | std::ios::trunc)
            << bot->report().Json() << "\n";
      }
      bot.reset();  // its topic subscription goes before the runtime
    }
    if (!WriteOutputs(o, renderers.get())) exitCode = 1;
    if (!recorder.Finish(ran, err)) {
      std::cerr << "parasite: " << err << "\n";
      exitCode = 1;
    }
    rt.Shutdown();
    if (renderers) rt.ReleaseFrameStep(engine::FrameStep::Render);
    traceRecords = trace.count();
    if (!trace.Finish(err)) {
      std::cerr << "parasite: " << err << "\n";
      exitCode = 1;
    }
  }
  std::printf("parasite: ran %lld %s frames from scene '%s', seed %llu",
              static_cast<long long>(ran), headless ? "headless" : "windowed", o.scene.c_str(),
              static_cast<unsigned long long>(o.seed));
  if (!o.traceFile.empty() && exitCode == 0)
    std::printf("; %zu trace records in %s", traceRecords, o.traceFile.c_str());
  if (!o.recordFile.empty() && exitCode == 0)
    std::printf("; input recorded in %s", o.recordFile.c_str());
  std::printf("\n");
  return exitCode;
}

int Main(int argc, char** argv) {
  RunOptions o;
  if (auto code = ParseCommandLine(argc, argv, o)) return *code;
  return Run(o);
}

}  // namespace app
