#include "app/runner.h"

#include <unistd.h>

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/input_script.h"
#include "engine/content/resources.h"
#include "engine/content/settings.h"
#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/input/input.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_renderer.h"
#include "engine/ui/ui_system.h"
#include "engine/scene/scene_manager.h"
#include "game/core/data/data_manager.h"
#include "tools/levelcheck/level_check.h"
#include "tools/mapshot/map_shot.h"

namespace app {

namespace fs = std::filesystem;

std::string DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/parasite";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/parasite";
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

// Content compiled at build time sits in <build>/content, next to app/.
std::vector<std::string> GeneratedContentDirs() {
  fs::path exeDir = ExecutableDir();
  if (exeDir.empty()) return {};
  fs::path dir = exeDir.parent_path() / "content";
  if (fs::is_directory(dir)) return {dir.string()};
  return {};
}

bool HasDisplay() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && std::string(driver) == "offscreen") return true;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// Writes trace records as JSON Lines: frame, game time, kind, then the record's fields.
class TraceFile {
 public:
  bool Open(const std::string& path, std::string& error) {
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_) {
      error = "could not write the trace file '" + path + "'";
      return false;
    }
    return true;
  }
  void Write(const engine::TraceRecord& r) {
    engine::Runtime& rt = engine::Runtime::Current();
    std::string line = "{\"frame\":" + std::to_string(rt.time().frameCount) +
                       ",\"t\":" + engine::Trace::Number(engine::TicksToSeconds(rt.time().gameTicks)) +
                       ",\"kind\":" + engine::Trace::Quote(r.kind);
    for (auto& [k, v] : r.fields) line += "," + engine::Trace::Quote(k) + ":" + v;
    line += "}\n";
    out_ << line;
    ++count_;
  }
  size_t count() const { return count_; }
  void Close() { out_.close(); }

 private:
  std::ofstream out_;
  size_t count_ = 0;
};

void Feed(const ScriptEvent& e, engine::Runtime& rt) {
  engine::InputState& in = engine::Input::State();
  // Script positions: top-left origin on the 1080 x 1920 reference; screen: bottom-left.
  float sx = e.x * float(in.screenWidth) / 1080.0f;
  float sy = float(in.screenHeight) - e.y * float(in.screenHeight) / 1920.0f;
  engine::InputEvent ev;
  ev.position = {sx, sy};
  switch (e.type) {
    case ScriptEvent::Type::Down:
      ev.type = engine::InputEvent::Type::PointerDown;
      in.Queue(ev);
      break;
    case ScriptEvent::Type::Drag:
      ev.type = engine::InputEvent::Type::PointerMove;
      in.Queue(ev);
      break;
    case ScriptEvent::Type::Up:
      ev.type = engine::InputEvent::Type::PointerUp;
      in.Queue(ev);
      break;
    case ScriptEvent::Type::KeyDown:
    case ScriptEvent::Type::KeyUp:
      ev.type = e.type == ScriptEvent::Type::KeyDown ? engine::InputEvent::Type::KeyDown
                                                      : engine::InputEvent::Type::KeyUp;
      ev.key = engine::KeyCodeFromName(e.key);
      if (ev.key == engine::KeyCode::None)
        engine::Log::Warning("Input script: unknown key '" + e.key + "' ignored");
      else
        in.Queue(ev);
      break;
    case ScriptEvent::Type::Click: {
      // Routed through the UI event system once a window backend provides one.
      engine::GameObject* target = nullptr;
      for (engine::Scene* s : rt.scenes().LoadedScenes())
        for (engine::GameObject* root : s->GetRootGameObjects()) {
          if (target) break;
          if (root->name() == e.path) target = root;
          else if (e.path.rfind(root->name() + "/", 0) == 0)
            if (auto* t = root->transform().Find(e.path.substr(root->name().size() + 1))) target = &t->gameObject();
        }
      if (!target) {
        engine::Log::Warning("Input script: click on '" + e.path + "': no such object");
      } else if (engine::UISystem* ui = engine::UISystem::Find()) {
        ui->Click(*target);
      } else {
        engine::Log::Warning("Input script: click on '" + e.path + "' ignored: no UI event system");
      }
      break;
    }
    case ScriptEvent::Type::Quit:
      rt.RequestQuit();
      break;
  }
}

}  // namespace

std::optional<int> ParseCommandLine(int argc, char** argv, RunOptions& o) {
  CLI::App cli{"Parasite: a stealth game about taking over your enemies."};
  cli.add_flag("--headless", o.headless, "Run without a window: fixed 1/60 s frames, no rendering");
  int64_t frames = 0;
  auto* framesOpt = cli.add_option("--frames", frames, "Stop after N frames (headless default: 600)")
                        ->check(CLI::PositiveNumber);
  cli.add_option("--seed", o.seed, "Seed of the random source (same seed, content and input: same run)");
  cli.add_option("--data-dir", o.dataDir, "Folder for saves and logs (default: " + DefaultDataDir() + ")");
  cli.add_option("--content", o.contentDir, "Content folder (default: the source tree's content/)")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--scene", o.scene, "First scene to load")->capture_default_str();
  cli.add_option("--trace", o.traceFile, "Write a JSON Lines trace of the run to FILE");
  cli.add_option("--input", o.inputFile, "Play the input script FILE (JSON)")->check(CLI::ExistingFile);
  cli.add_option("--dump-scene", o.dumpSceneFile, "At the end, write every loaded scene's objects to FILE");
  cli.add_option("--set", o.settings, "Override a content setting: --set key=value (repeatable)");
  cli.add_option("--screenshot", o.screenshotFile, "Write a PNG of the last frame to FILE (windowed)");
  cli.add_flag("--fullscreen", o.fullscreen, "Fill the screen");
  cli.add_option("--width", o.width, "Window width in pixels")->check(CLI::Range(64, 8192));
  cli.add_option("--height", o.height, "Window height in pixels")->check(CLI::Range(64, 8192));
  cli.add_flag("--debug-log", o.debugLog, "Log debug lines too");
  cli.add_flag("--quiet", o.quiet, "Do not echo the log to the console");
  int level = 0;
  auto* levelOpt =
      cli.add_option("--level", level, "Start at level N (stored as the current level)")
          ->check(CLI::PositiveNumber);
  cli.add_flag("--check-levels", o.checkLevels,
               "Check every level map and exit (status 1 on any problem)");
  std::vector<std::string> shot;
  auto* shotOpt =
      cli.add_option("--mapshot", shot, "Write a top-down PNG of level N's map to FILE and exit")
          ->expected(2)
          ->type_name("N FILE");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "parasite: " << e.what() << "\nRun with --help for the options.\n";
    return 2;
  }
  if (*framesOpt) o.frames = frames;
  if (*levelOpt) o.level = level;
  if (*shotOpt) {
    char* end = nullptr;
    long n = std::strtol(shot[0].c_str(), &end, 10);
    if (*end != '\0' || n < 1 || n > 100000) {
      std::cerr << "parasite: --mapshot expects a level number from 1, got '" << shot[0] << "'\n";
      return 2;
    }
    o.mapshotLevel = int(n);
    o.mapshotFile = shot[1];
  }
  for (auto& s : o.settings)
    if (s.find('=') == std::string::npos || s.front() == '=') {
      std::cerr << "parasite: --set expects key=value, got '" << s << "'\n";
      return 2;
    }
  return std::nullopt;
}

int Run(const RunOptions& opts) {
  RunOptions o = opts;
  if (o.contentDir.empty()) o.contentDir = DefaultContentDir();
  if (o.dataDir.empty()) o.dataDir = DefaultDataDir();
  if (!fs::is_directory(o.contentDir + "/Scenes")) {
    std::cerr << "parasite: '" << o.contentDir << "' is not a content folder (it has no Scenes/)\n";
    return 1;
  }
  if (o.checkLevels)
    return levelcheck::RunLevelCheck({o.contentDir, GeneratedContentDirs(), {}}, std::cout);
  if (o.mapshotLevel) {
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
  bool headless = o.headless;
  std::unique_ptr<engine::Window> window;
  if (!headless) {
    std::string err;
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
    if (!window) {
      // Without a screen a headless run still shows what the game does.
      std::cerr << "parasite: " << err << "; running headless for " << o.frames.value_or(600) << " frames\n";
      headless = true;
    }
  }
  if (headless && !o.screenshotFile.empty()) {
    std::cerr << "parasite: --screenshot needs a window (try SDL_VIDEODRIVER=offscreen)\n";
    return 1;
  }
  // Windowed runs go on until the window closes unless --frames says otherwise.
  int64_t frames = o.frames.value_or(headless ? 600 : INT64_MAX);

  std::vector<ScriptEvent> script;
  if (!o.inputFile.empty()) {
    std::string err;
    if (!LoadInputScript(o.inputFile, script, err)) {
      std::cerr << "parasite: " << err << "\n";
      return 1;
    }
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
    if (!o.traceFile.empty()) {
      std::string err;
      if (!trace.Open(o.traceFile, err)) {
        std::cerr << "parasite: " << err << "\n";
        return 1;
      }
      engine::Trace::SetWriter([&trace](const engine::TraceRecord& r) { trace.Write(r); });
      rt.logger().AddListener([](engine::LogLevel level, const std::string& text) {
        engine::Trace::Write({"log", {{"level", engine::Trace::Quote(engine::LogLevelName(level))},
                                      {"text", engine::Trace::Quote(text)}}});
      });
      rt.scenes().onSceneEvent = [](const std::string& event, const std::string& name) {
        engine::Trace::Write({"scene", {{"event", engine::Trace::Quote(event)}, {"name", engine::Trace::Quote(name)}}});
      };
    }
    for (auto& s : o.settings) {
      std::string err;
      engine::Settings::Current().Override(s, err);
    }
    engine::Screen::SetSize(1080, 1920);
    engine::Renderer renderer;
    engine::UIRenderer uiRenderer;
    std::vector<uint8_t> shot;
    int shotW = 0, shotH = 0;
    bool wantShot = false;
    if (window) {
      std::string err;
      if (!renderer.Init(err)) {
        std::cerr << "parasite: renderer: " << err << "\n";
        return 1;
      }
      if (!uiRenderer.Init(err)) {
        std::cerr << "parasite: UI renderer: " << err << "\n";
        return 1;
      }
      renderer.overlay = [&](int w, int h) { uiRenderer.Draw(rt, w, h); };
      engine::Screen::SetSize(window->width(), window->height());
      rt.TakeFrameStep(engine::FrameStep::PlatformEvents, "Window",
                       [&] { window->PumpEvents(rt); });
      rt.TakeFrameStep(engine::FrameStep::Render, "Renderer", [&] {
        renderer.Render(rt, window->width(), window->height());
        if (wantShot) window->ReadPixels(shot, shotW, shotH);
      });
    }

    if (o.level) {
      DataManager::CurrentLevel(*o.level);
      DataManager::LevelAmount(*o.level);
    }
    engine::RunBootHooks();
    if (!rt.resources().Exists("Scenes/" + o.scene)) {
      std::cerr << "parasite: no scene '" << o.scene << "' in " << o.contentDir << "/Scenes\n";
      return 1;
    }
    rt.scenes().LoadScene(o.scene);

    size_t next = 0;
    if (window) window->TakeFrameSeconds();
    for (int64_t f = 1; f <= frames && !rt.quitRequested(); ++f) {
      while (next < script.size() && script[next].frame <= f) Feed(script[next++], rt);
      if (rt.quitRequested()) break;
      if (window) {
        wantShot = !o.screenshotFile.empty() && f == frames;
        rt.Frame(engine::SecondsToTicks(window->TakeFrameSeconds()));
        window->SwapBuffers();
        window->ApplySleepTimeout(rt.sleepTimeout);
        window->PaceFrame(rt.targetFrameRate);
      } else {
        rt.Frame();
      }
      ran = f;
    }
    if (!o.screenshotFile.empty()) {
      std::string err;
      if (shot.empty() || !engine::WritePng(o.screenshotFile, shot, shotW, shotH, err)) {
        std::cerr << "parasite: screenshot: " << (err.empty() ? "no frame was drawn" : err) << "\n";
        exitCode = 1;
      }
    }

    if (!o.dumpSceneFile.empty()) {
      std::ofstream dump(o.dumpSceneFile, std::ios::binary | std::ios::trunc);
      if (!dump) {
        std::cerr << "parasite: could not write the scene dump '" << o.dumpSceneFile << "'\n";
        exitCode = 1;
      } else {
        dump << engine::DumpScenes() << "\n";
      }
    }
    rt.Shutdown();
    traceRecords = trace.count();
    trace.Close();
    engine::Trace::SetWriter(nullptr);
  }
  std::printf("parasite: ran %lld %s frames from scene '%s', seed %llu", static_cast<long long>(ran),
              headless ? "headless" : "windowed", o.scene.c_str(),
              static_cast<unsigned long long>(o.seed));
  if (!o.traceFile.empty()) std::printf("; %zu trace records in %s", traceRecords, o.traceFile.c_str());
  std::printf("\n");
  return exitCode;
}

int Main(int argc, char** argv) {
  RunOptions o;
  if (auto code = ParseCommandLine(argc, argv, o)) return *code;
  return Run(o);
}

}  // namespace app
