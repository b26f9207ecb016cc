#pragma once
// Input scripts: a JSON array of timed events that drive a run (docs/trace.md).
//   [{"t": 1.0, "type": "down", "x": 540, "y": 1500},
//    {"t": 1.2, "type": "drag", "x": 600, "y": 1400},
//    {"t": 1.5, "type": "up", "x": 600, "y": 1400},
//    {"frame": 200, "type": "key_down", "key": "escape"},
//    {"t": 3, "type": "click", "path": "Canvas/PlayButton"},
//    {"t": 9, "type": "quit"}]
// "t" is unscaled seconds since start (the event lands on the first frame at or after
// it), "frame" a frame number; positions are pixels of the 1080 x 1920 reference screen,
// origin top-left. Recorded play (--record) adds "axis" (the gamepad stick), "screen"
// (the screen size in pixels) and "step" (the unscaled seconds of this and later frames).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/time.h"

namespace app {

// The longest run, in frames: a frame may step the clock by up to a second, and the clock
// counts ticks in 64 bits.
inline constexpr int64_t kMaxRunFrames = INT64_MAX / engine::kTicksPerSecond;

struct ScriptEvent {
  enum class Type { Down, Drag, Up, KeyDown, KeyUp, Click, Quit, Axis, Screen, Step };
  Type type;
  int64_t frame = 0;          // the frame (1-based) it is applied before
  float x = 0, y = 0;         // pointer: reference pixels; axis: the stick in [-1, 1]
  int width = 0, height = 0;  // screen
  int64_t stepTicks = 0;      // step
  std::string key;
  std::string path;
};

// The script name of an event type ("down", "key_up", ...).
const char* ScriptTypeName(ScriptEvent::Type type);

// False with a message naming the file and the entry when the script is bad.
bool LoadInputScript(const std::string& file, std::vector<ScriptEvent>& out, std::string& error);
bool ParseInputScript(const std::string& text, const std::string& sourceName,
                      std::vector<ScriptEvent>& out, std::string& error);

}  // namespace app
