#pragma once
// Input: the pointer (mouse or the first touch; the finger of the phone game), the
// keyboard (Escape is the back key) and the screen size. Backends (the SDL window, the
// headless input script) queue events; the frame applies them at its input phase, so
// "went down this frame" reads the same way in every backend.
//
// Screen coordinates are pixels with the origin at the bottom-left, as the game's touch
// maths expects. Input scripts give positions with the origin top-left on the
// 1080 x 1920 reference screen; the runner converts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class KeyCode : int32_t {
  None = 0,
  Escape,
  Return,
  Space,
  Backspace,
  Tab,
  LeftArrow,
  RightArrow,
  UpArrow,
  DownArrow,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  // Gamepad buttons arrive as keys too.
  JoystickButtonA,
  JoystickButtonB,
  F3,
  Count,
};

// "escape", "space", "a", "1", "left", "gamepad_a"... ; KeyCode::None when unknown.
KeyCode KeyCodeFromName(std::string_view name);
std::string_view KeyCodeName(KeyCode key);

enum class TouchPhase : int32_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
  int fingerId = 0;
  Vector2 position;
  Vector2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
};

struct InputEvent {
  enum class Type : int32_t { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Axis };
  Type type = Type::PointerMove;
  Vector2 position;  // screen pixels, bottom-left origin (pointer events)
  KeyCode key = KeyCode::None;
  Vector2 axis;  // Axis: the left stick, each in [-1, 1]
};

// The state behind Input::*, owned by the runtime.
class InputState {
 public:
  void Queue(const InputEvent& e) { queue_.push_back(e); }
  // The events waiting for this frame's input phase (recorded play reads them).
  const std::vector<InputEvent>& queued() const { return queue_; }
  // At the frame's input phase: clears the "this frame" flags, applies queued events.
  void BeginFrame();

  bool pointerHeld = false;
  bool pointerDown = false;  // went down this frame
  bool pointerUp = false;    // went up this frame
  Vector2 pointerPosition;
  Vector2 pointerDelta;
  Vector2 stick;
  bool keyHeld[int(KeyCode::Count)] = {};
  bool keyDown[int(KeyCode::Count)] = {};
  bool keyUp[int(KeyCode::Count)] = {};
  int screenWidth = 1080;
  int screenHeight = 1920;
  float dpi = 440;

 private:
  std::vector<InputEvent> queue_;
};

namespace Input {
InputState& State();
bool GetMouseButton(int button);
bool GetMouseButtonDown(int button);
bool GetMouseButtonUp(int button);
Vector3 mousePosition();
bool GetKey(KeyCode key);
bool GetKeyDown(KeyCode key);
bool GetKeyUp(KeyCode key);
int touchCount();
Touch GetTouch(int index);
// The gamepad's left stick (x right, y up), zero without a pad.
Vector2 stick();
}  // namespace Input

namespace Screen {
int width();
int height();
float dpi();
void SetSize(int width, int height);
}  // namespace Screen

}  // namespace engine
