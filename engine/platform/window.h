#pragma once
// The platform window: an SDL2 window with an OpenGL 3.3 core context (shaders kept to
// the OpenGL ES 3.0 subset), portrait by default. It turns SDL's events into the engine's
// input events and lifecycle calls, paces frames, and reads back the last frame for
// screenshots. With SDL_VIDEODRIVER=offscreen it renders without a display.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Runtime;

struct WindowOptions {
  std::string title;  // the app names its window
  int width = 540;
  int height = 960;
  bool fullscreen = false;
  bool resizable = true;
  bool vsync = true;
};

class Window {
 public:
  // nullptr with the reason in `error` when there is no video device or no GL 3.3.
  static std::unique_ptr<Window> Create(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Polls events into the runtime's input state; delivers focus, pause and quit.
  void PumpEvents(Runtime& runtime);
  void SwapBuffers();
  // Size of the drawable in pixels.
  int width() const;
  int height() const;
  // RGBA rows of the current back buffer, top row first. Call before SwapBuffers.
  bool ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) const;
  // Applies the runtime's target frame rate: sleeps the rest of the frame's budget.
  void PaceFrame(int targetFrameRate);
  // Screen sleep: -1 never sleeps, anything else lets the system decide.
  void ApplySleepTimeout(int sleepTimeout);
  // Haptics and links (the sdk stand-ins use these).
  void Vibrate(int milliseconds);
  bool OpenURL(const std::string& url);
  // Seconds since the previous call (wall clock), for the windowed frame step.
  double TakeFrameSeconds();

 private:
  Window();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Writes RGBA pixels (top row first) as a PNG. False with the reason on failure.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h,
              std::string& error);

}  // namespace engine
