/*
 * Turns queued input events into per-frame state and answers the game's queries from it.
 * BeginFrame clears the one-frame flags, then replays the queue in arrival order; held keys,
 * pointer position and stick carry over between frames. The Input and Screen functions work on the
 * InputState of the current Runtime, so a queued event stays invisible to them until BeginFrame
 * has run.
 */
#include "engine/input/input.h"

#include <cctype>

#include "engine/core/runtime.h"

namespace engine {

namespace {
struct KeyName {
  KeyCode key;
  const char* name;
};
// Names must be lower case here, because KeyCodeFromName lowers its argument before comparing.
const KeyName kNames[] = {
    {KeyCode::Escape, "escape"},       {KeyCode::Return, "return"},     {KeyCode::Space, "space"},
    {KeyCode::Backspace, "backspace"}, {KeyCode::Tab, "tab"},           {KeyCode::LeftArrow, "left"},
    {KeyCode::RightArrow, "right"},    {KeyCode::UpArrow, "up"},        {KeyCode::DownArrow, "down"},
    {KeyCode::JoystickButtonA, "gamepad_a"}, {KeyCode::JoystickButtonB, "gamepad_b"},
    {KeyCode::F3, "f3"},
};
}  // namespace

KeyCode KeyCodeFromName(std::string_view name) {
  std::string lower;
  for (char c : name) lower += char(std::tolower(static_cast<unsigned char>(c)));
  for (auto& k : kNames)
    if (lower == k.name) return k.key;
  // Aliases work one way: "enter" gives Return, but KeyCodeName turns Return back into "return".
  if (lower == "enter") return KeyCode::Return;
  if (lower == "back") return KeyCode::Escape;
  // Relies on A to Z being consecutive in KeyCode: "c" gives A + 2, which is C. The digits below
  // need the same.
  if (lower.size() == 1 && lower[0] >= 'a' && lower[0] <= 'z')
    return KeyCode(int(KeyCode::A) + (lower[0] - 'a'));
  if (lower.size() == 1 && lower[0] >= '0' && lower[0] <= '9')
    return KeyCode(int(KeyCode::Alpha0) + (lower[0] - '0'));
  return KeyCode::None;
}

std::string_view KeyCodeName(KeyCode key) {
  for (auto& k : kNames)
    if (k.key == key) return k.name;
  static const char* letters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                  "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
  static const char* digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  int k = int(key);
  if (k >= int(KeyCode::A) && k <= int(KeyCode::Z)) return letters[k - int(KeyCode::A)];
  if (k >= int(KeyCode::Alpha0) && k <= int(KeyCode::Alpha9)) return digits[k - int(KeyCode::Alpha0)];
  return "none";
}

// A press and release queued for the same frame leave pointerDown and pointerUp both set and
// pointerHeld false, so a quick tap is not lost.
void InputState::BeginFrame() {
  pointerDown = pointerUp = false;
  pointerDelta = {};
  for (int i = 0; i < int(KeyCode::Count); ++i) keyDown[i] = keyUp[i] = false;
  for (const InputEvent& e : queue_) {
    switch (e.type) {
      case InputEvent::Type::PointerDown:
        pointerHeld = true;
        pointerDown = true;
        // Drops motion from before the press. With a press at x = 130 and then a move to 150, the
        // delta is 20, wherever the pointer was earlier.
        pointerDelta = {};
        pointerPosition = e.position;
        break;
      case InputEvent::Type::PointerMove:
        pointerDelta += e.position - pointerPosition;
        pointerPosition = e.position;
        break;
      case InputEvent::Type::PointerUp:
        pointerDelta += e.position - pointerPosition;
        pointerPosition = e.position;
        pointerHeld = false;
        pointerUp = true;
        break;
      case InputEvent::Type::KeyDown:
        // Tested before keyHeld is set, so a repeated KeyDown for a key already held does not
        // count as a new press.
        if (!keyHeld[int(e.key)]) keyDown[int(e.key)] = true;
        keyHeld[int(e.key)] = true;
        break;
      case InputEvent::Type::KeyUp:
        keyHeld[int(e.key)] = false;
        keyUp[int(e.key)] = true;
        break;
      case InputEvent::Type::Axis:
        stick = e.axis;
        break;
    }
  }
  queue_.clear();
}

namespace Input {
InputState& State() { return Runtime::Current().Global<InputState>(); }
bool GetMouseButton(int button) { return button == 0 && State().pointerHeld; }
bool GetMouseButtonDown(int button) { return button == 0 && State().pointerDown; }
bool GetMouseButtonUp(int button) { return button == 0 && State().pointerUp; }
Vector3 mousePosition() {
  auto p = State().pointerPosition;
  return {p.x, p.y, 0};
}
bool GetKey(KeyCode key) { return State().keyHeld[int(key)]; }
bool GetKeyDown(KeyCode key) { return State().keyDown[int(key)]; }
bool GetKeyUp(KeyCode key) { return State().keyUp[int(key)]; }
int touchCount() {
  auto& s = State();
  // The touch still counts in its release frame so that callers can see Ended; the next BeginFrame
  // clears pointerUp.
  return (s.pointerHeld || s.pointerUp) ? 1 : 0;
}
Touch GetTouch(int index) {
  auto& s = State();
  Touch t;
  if (index != 0) return t;
  t.position = s.pointerPosition;
  t.deltaPosition = s.pointerDelta;
  // Began wins over motion: a finger that lands and moves 20 pixels in one frame reads as Began,
  // with the 20 in deltaPosition.
  if (s.pointerDown) t.phase = TouchPhase::Began;
  else if (s.pointerUp) t.phase = TouchPhase::Ended;
  else if (s.pointerDelta.sqrMagnitude() > 0) t.phase = TouchPhase::Moved;
  else t.phase = TouchPhase::Stationary;
  return t;
}
Vector2 stick() { return State().stick; }
}  // namespace Input

namespace Screen {
int width() { return Input::State().screenWidth; }
int height() { return Input::State().screenHeight; }
float dpi() { return Input::State().dpi; }
void SetSize(int w, int h) {
  Input::State().screenWidth = w;
  Input::State().screenHeight = h;
}
}  // namespace Screen

}  // namespace engine
