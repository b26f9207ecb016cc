/*
 * Owns an SDL window with its OpenGL 3.3 core context, a game controller and a haptic device, and
 * turns SDL's events into the engine's input. Create builds all of it or returns null with an
 * error text. PumpEvents merges mouse and touch into one pointer, measured in drawable pixels from
 * the bottom left, and queues it with keys and stick moves on the runtime's InputState; quit,
 * focus and pause go straight to the runtime. ReadPixels takes the back buffer, so it has to run
 * after drawing and before SwapBuffers.
 */
#include <SDL.h>
#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include <chrono>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/platform/window.h"

namespace engine {

// A null handle means not acquired, which the destructor relies on. mouseDown and fingerDown are
// never both true, because each press is refused while the other is held.
struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  SDL_GameController* pad = nullptr;
  SDL_Haptic* haptic = nullptr;
  bool mouseDown = false;
  // Meaningful only while fingerDown is true.
  SDL_FingerID finger = -1;
  bool fingerDown = false;
  int sleepTimeoutApplied = 0;
  // Two separate clocks: TakeFrameSeconds restarts this one, PaceFrame the other.
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point frameStart = std::chrono::steady_clock::now();
};

Window::Window() : impl_(std::make_unique<Impl>()) {}

// Also cleans up after a Create that failed halfway, hence the null checks. The context goes
// before the window it was made for.
Window::~Window() {
  if (impl_->haptic) SDL_HapticClose(impl_->haptic);
  if (impl_->pad) SDL_GameControllerClose(impl_->pad);
  if (impl_->gl) SDL_GL_DeleteContext(impl_->gl);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  // SDL's video subsystem stays up until the process ends: quitting it unloads the GL
  // driver, whose few process-lifetime allocations then read as leaks of an unknown module
  // that no suppression can name.
}

std::unique_ptr<Window> Window::Create(const WindowOptions& o, std::string& error) {
  std::unique_ptr<Window> w(new Window());
  // The phone game needs touch and mouse to act as one pointer: keep SDL from synthesising
  // mouse events from touches (and the reverse), we merge them ourselves.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
    error = std::string("SDL video: ") + SDL_GetError();
    return nullptr;
  }
  // The result is ignored because vibration is optional: the window works without it.
  SDL_InitSubSystem(SDL_INIT_HAPTIC);
  // These attributes must be set before the window is created, since they decide its pixel format
  // and the context made from it.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  // With high DPI allowed, the drawable can have more pixels than the window has units, which is
  // why PumpEvents scales mouse positions.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w->impl_->window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      o.width, o.height, flags);
  if (!w->impl_->window) {
    error = std::string("SDL window: ") + SDL_GetError();
    return nullptr;
  }
  w->impl_->gl = SDL_GL_CreateContext(w->impl_->window);
  if (!w->impl_->gl) {
    error = std::string("OpenGL 3.3 core context: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->impl_->window, w->impl_->gl);
  // The query needs a current context. The version is ten times the major plus the minor number,
  // so 3.3 reads as 33.
  if (epoxy_gl_version() < 33) {
    error = "OpenGL 3.3 is needed, the driver offers " + std::to_string(epoxy_gl_version());
    return nullptr;
  }
  // A driver may refuse vsync; the swap interval is then set to 0 explicitly.
  if (SDL_GL_SetSwapInterval(o.vsync ? 1 : 0) != 0 && o.vsync) SDL_GL_SetSwapInterval(0);
  // Opens the first controller found and ignores the rest. One plugged in later is taken by
  // PumpEvents if none is open.
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i)) {
      w->impl_->pad = SDL_GameControllerOpen(i);
      break;
    }
  return w;
}

// Drawable pixels, not window units: a window 800 units wide on a double-density screen gives
// 1600.
int Window::width() const {
  int ww = 0, hh = 0;
  SDL_GL_GetDrawableSize(impl_->window, &ww, &hh);
  return ww;
}

int Window::height() const {
  int ww = 0, hh = 0;
  SDL_GL_GetDrawableSize(impl_->window, &ww, &hh);
  return hh;
}

namespace {
// Keys without a counterpart give None, which PumpEvents drops. Android's back key acts as Escape.
KeyCode FromSdl(SDL_Keycode k) {
  switch (k) {
    case SDLK_ESCAPE: case SDLK_AC_BACK: return KeyCode::Escape;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_F3: return KeyCode::F3;
    default: break;
  }
  // Counts on letters and digits being consecutive in both enums: c is 2 past a, so it becomes A +
  // 2.
  if (k >= SDLK_a && k <= SDLK_z) return KeyCode(int(KeyCode::A) + int(k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return KeyCode(int(KeyCode::Alpha0) + int(k - SDLK_0));
  return KeyCode::None;
}
}  // namespace

void Window::PumpEvents(Runtime& rt) {
  InputState& in = rt.Global<InputState>();
  const int w = width(), h = height();
  int winW = 0, winH = 0;
  SDL_GetWindowSize(impl_->window, &winW, &winH);
  // Mouse positions come in window units: with 800 units over 1600 pixels sx is 2, and x = 100
  // becomes 200. A zero window size falls back to 1 instead of dividing by zero.
  const float sx = winW > 0 ? float(w) / float(winW) : 1.0f, sy = winH > 0 ? float(h) / float(winH) : 1.0f;
  // The size is read once per call, so a resize handled in the loop below counts from the next
  // call.
  in.screenWidth = w;
  in.screenHeight = h;
  auto pointer = [&](InputEvent::Type type, float x, float y) {
    InputEvent e;
    e.type = type;
    e.position = {x, float(h) - y};  // the engine's screen origin is bottom-left
    in.Queue(e);
  };
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT: rt.RequestQuit(); break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) rt.SendApplicationFocus(true);
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) rt.SendApplicationFocus(false);
        if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED) rt.SendApplicationPause(true);
        if (ev.window.event == SDL_WINDOWEVENT_RESTORED) rt.SendApplicationPause(false);
        break;
      case SDL_APP_WILLENTERBACKGROUND: rt.SendApplicationPause(true); break;
      case SDL_APP_DIDENTERFOREGROUND: rt.SendApplicationPause(false); break;
      case SDL_MOUSEBUTTONDOWN:
        // A press during a touch is dropped, so the pointer never goes down twice.
        if (ev.button.button == SDL_BUTTON_LEFT && !impl_->fingerDown) {
          impl_->mouseDown = true;
          pointer(InputEvent::Type::PointerDown, float(ev.button.x) * sx, float(ev.button.y) * sy);
        }
        break;
      case SDL_MOUSEMOTION:
        // Moves are sent with no button held as well.
        if (!impl_->fingerDown)
          pointer(InputEvent::Type::PointerMove, float(ev.motion.x) * sx, float(ev.motion.y) * sy);
        break;
      case SDL_MOUSEBUTTONUP:
        // Tests mouseDown, so the release of a dropped press is dropped too and each queued
        // release has its press.
        if (ev.button.button == SDL_BUTTON_LEFT && impl_->mouseDown) {
          impl_->mouseDown = false;
          pointer(InputEvent::Type::PointerUp, float(ev.button.x) * sx, float(ev.button.y) * sy);
        }
        break;
      // The first finger is the pointer; others are ignored, as the game needs one.
      case SDL_FINGERDOWN:
        // Finger positions are fractions of the window, so they are multiplied by the pixel size
        // and not by sx and sy: 0.5 across 1600 pixels is 800.
        if (!impl_->fingerDown && !impl_->mouseDown) {
          impl_->fingerDown = true;
          impl_->finger = ev.tfinger.fingerId;
          pointer(InputEvent::Type::PointerDown, ev.tfinger.x * float(w), ev.tfinger.y * float(h));
        }
        break;
      case SDL_FINGERMOTION:
        if (impl_->fingerDown && ev.tfinger.fingerId == impl_->finger)
          pointer(InputEvent::Type::PointerMove, ev.tfinger.x * float(w), ev.tfinger.y * float(h));
        break;
      case SDL_FINGERUP:
        if (impl_->fingerDown && ev.tfinger.fingerId == impl_->finger) {
          impl_->fingerDown = false;
          pointer(InputEvent::Type::PointerUp, ev.tfinger.x * float(w), ev.tfinger.y * float(h));
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        // Auto-repeat is dropped, so holding a key queues a single KeyDown.
        if (ev.key.repeat) break;
        KeyCode k = FromSdl(ev.key.keysym.sym);
        if (k == KeyCode::None) break;
        InputEvent e;
        e.type = ev.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
        e.key = k;
        in.Queue(e);
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        // For this event, which is a device index, the kind of number SDL_GameControllerOpen
        // expects. A controller already open is kept.
        if (!impl_->pad) impl_->pad = SDL_GameControllerOpen(ev.cdevice.which);
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        KeyCode k = KeyCode::None;
        if (ev.cbutton.button == SDL_CONTROLLER_BUTTON_A) k = KeyCode::JoystickButtonA;
        if (ev.cbutton.button == SDL_CONTROLLER_BUTTON_B) k = KeyCode::Escape;  // B is back
        if (k == KeyCode::None) break;
        InputEvent e;
        e.type = ev.type == SDL_CONTROLLERBUTTONDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
        e.key = k;
        in.Queue(e);
        break;
      }
      case SDL_CONTROLLERAXISMOTION: {
        // A change on either left stick axis reads both, so each queued event carries the whole
        // stick position.
        if (ev.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX && ev.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) break;
        auto axis = [&](SDL_GameControllerAxis a) {
          // SDL reports -32768 to 32767, so the lowest value lands just below -1 and is clamped.
          // Each axis has its own dead zone: 3000 / 32767 is about 0.09 and becomes 0.
          float v = float(SDL_GameControllerGetAxis(impl_->pad, a)) / 32767.0f;
          return std::abs(v) < 0.15f ? 0.0f : std::max(-1.0f, std::min(1.0f, v));
        };
        InputEvent e;
        e.type = InputEvent::Type::Axis;
        // SDL's y grows downward, so it is negated to make up positive.
        if (impl_->pad) e.axis = {axis(SDL_CONTROLLER_AXIS_LEFTX), -axis(SDL_CONTROLLER_AXIS_LEFTY)};
        in.Queue(e);
        break;
      }
      default: break;
    }
  }
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(impl_->window); }

bool Window::ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) const {
  w = width();
  h = height();
  // A window without pixels returns false with rgba untouched, though w and h have been set.
  if (w <= 0 || h <= 0) return false;
  std::vector<uint8_t> raw(size_t(w) * size_t(h) * 4);
  // Rows are packed without padding, matching the size of raw.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  // GL rows start at the bottom; images start at the top.
  rgba.resize(raw.size());
  const size_t row = size_t(w) * 4;
  // With three rows, output row 0 takes raw row 2, row 1 stays in place and row 2 takes raw row 0.
  for (int y = 0; y < h; ++y)
    std::copy_n(raw.data() + size_t(h - 1 - y) * row, row, rgba.data() + size_t(y) * row);
  return glGetError() == GL_NO_ERROR;
}

void Window::PaceFrame(int targetFrameRate) {
  using clock = std::chrono::steady_clock;
  // At 60 frames per second the budget is about 16.7 ms, so a frame that took 10 ms sleeps for
  // about 6.7. Zero or less means no waiting.
  if (targetFrameRate > 0) {
    auto budget = std::chrono::duration<double>(1.0 / targetFrameRate);
    auto next = impl_->frameStart + std::chrono::duration_cast<clock::duration>(budget);
    if (clock::now() < next) std::this_thread::sleep_until(next);
  }
  // Measured from now and not from the planned time, so a late frame is not made up for by
  // shortening the next ones.
  impl_->frameStart = clock::now();
}

void Window::ApplySleepTimeout(int sleepTimeout) {
  // Called again with the same value, this does nothing, so SDL is asked only on a change.
  if (sleepTimeout == impl_->sleepTimeoutApplied) return;
  impl_->sleepTimeoutApplied = sleepTimeout;
  // -1 keeps the screen on; other values allow the screen saver, and their length is not used.
  if (sleepTimeout == -1)
    SDL_DisableScreenSaver();
  else
    SDL_EnableScreenSaver();
}

void Window::Vibrate(int milliseconds) {
  // SDL returns 0 on success, so a controller that rumbles ends the call; otherwise the haptic
  // device is tried. 0xC000 of 0xFFFF is about 0.75, the strength used below.
  if (impl_->pad && SDL_GameControllerRumble(impl_->pad, 0xC000, 0xC000, Uint32(milliseconds)) == 0) return;
  // Opened on first need and kept until the window is destroyed.
  if (!impl_->haptic && SDL_NumHaptics() > 0) {
    impl_->haptic = SDL_HapticOpen(0);
    if (impl_->haptic) SDL_HapticRumbleInit(impl_->haptic);
  }
  if (impl_->haptic) SDL_HapticRumblePlay(impl_->haptic, 0.75f, Uint32(milliseconds));
}

bool Window::OpenURL(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  Log::Warning("Could not open '" + url + "': " + SDL_GetError());
  return false;
}

// Each call restarts the interval, so a second call in the same frame returns just the time since
// the first. The steady clock is unaffected by changes to the system time.
double Window::TakeFrameSeconds() {
  auto now = std::chrono::steady_clock::now();
  double s = std::chrono::duration<double>(now - impl_->last).count();
  impl_->last = now;
  return s;
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h, std::string& error) {
  // The size is checked first because the writer reads w * h * 4 bytes: a 2 by 2 image needs 16.
  // Extra bytes are ignored.
  if (w <= 0 || h <= 0 || rgba.size() < size_t(w) * size_t(h) * 4) {
    error = "no pixels to write";
    return false;
  }
  // The last argument is the row length in bytes. Rows are written top first, the order ReadPixels
  // produces.
  if (!stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4)) {
    error = "could not write '" + path + "'";
    return false;
  }
  return true;
}

}  // namespace engine
