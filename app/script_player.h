#pragma once
// Plays an input script into a run: before each frame, the events of that frame go to the
// input state (pointer, keys, stick, screen size), the UI event system (clicks) or the
// runtime (quit); "step" events set the frame's unscaled step.

#include <cstdint>
#include <vector>

#include "app/input_script.h"
#include "engine/core/time.h"

namespace engine {
class Runtime;
}

namespace app {

// Reference-screen positions (1080 x 1920, origin top-left) to screen pixels (origin
// bottom-left) for a screen of the given size, and back. The recorder picks reference
// values that come back to the very same pixels.
float ScreenXFromReference(float x, int screenWidth);
float ScreenYFromReference(float y, int screenHeight);
float ReferenceXFromScreen(float sx, int screenWidth);
float ReferenceYFromScreen(float sy, int screenHeight);

class ScriptPlayer {
 public:
  explicit ScriptPlayer(std::vector<ScriptEvent> events);
  // Applies every event due before `frame`. The events that reach no input queue (clicks,
  // unknown keys) are added to `unqueued` too, for a recording.
  void ApplyUpTo(int64_t frame, engine::Runtime& rt, std::vector<ScriptEvent>* unqueued = nullptr);
  // The unscaled step the script sets (1/60 s until a "step" says otherwise).
  int64_t stepTicks() const { return stepTicks_; }
  bool hasSteps() const { return hasSteps_; }
  // The script ends the run itself (a recording always does).
  bool hasQuit() const { return hasQuit_; }

 private:
  std::vector<ScriptEvent> events_;
  size_t next_ = 0;
  int64_t stepTicks_ = engine::kTicksPerHeadlessFrame;
  bool hasSteps_ = false;
  bool hasQuit_ = false;
};

}  // namespace app
