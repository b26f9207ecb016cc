#pragma once
// Recorded play (--record FILE): every input event of a run, written as an input script
// (docs/trace.md) that a headless run replays exactly: the events of each frame by frame
// number, the screen size when it changes, the frame's unscaled step when it changes, and
// a quit on the last frame.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "app/input_script.h"
#include "engine/core/time.h"

namespace engine {
class InputState;
}

namespace app {

class InputRecorder {
 public:
  bool Open(const std::string& path, std::string& error);
  bool open() const { return out_.is_open(); }
  // At frame `frame`'s input phase, before the input state applies its queue: the queued
  // events, the script's events that reached no queue (clicks, unknown keys) and the
  // frame's unscaled step.
  void Capture(int64_t frame, const engine::InputState& in, int64_t stepTicks,
               const std::vector<ScriptEvent>& unqueued);
  // Ends the script with a quit on the last frame run; false when the file could not be written.
  bool Finish(int64_t lastFrame, std::string& error);

 private:
  void Line(int64_t frame, ScriptEvent::Type type, const std::string& fields);

  std::ofstream out_;
  std::string path_;
  bool first_ = true;
  int screenWidth_ = 1080, screenHeight_ = 1920;  // what a replay starts with
  int64_t stepTicks_ = engine::kTicksPerHeadlessFrame;
};

}  // namespace app
