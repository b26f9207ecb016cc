/*
 * Writes a run's input to disk as it happens, in the format the input script reader takes. Open
 * starts a JSON array, Capture adds the entries of one frame, and Finish adds the quit and closes
 * the array. If Open was not called, Capture and Finish do nothing, so the run loop can call them
 * regardless. Screen size and step are remembered between frames and written only when they
 * change.
 */
#include "app/recorder.h"

#include <charconv>

#include "app/script_player.h"
#include "engine/core/trace.h"
#include "engine/input/input.h"

namespace app {

namespace {
// The shortest text that reads back as the same double (so a float comes back exactly).
std::string Exact(double v) {
  // The shortest form of a double takes at most 24 characters, so the buffer is large enough.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : "0";
}
}  // namespace

bool InputRecorder::Open(const std::string& path, std::string& error) {
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) {
    error = "could not write the recording '" + path + "'";
    return false;
  }
  path_ = path;
  out_ << "[";
  return true;
}

void InputRecorder::Line(int64_t frame, ScriptEvent::Type type, const std::string& fields) {
  // The comma goes before every entry but the first, as JSON allows none after the last. For the
  // same reason fields is either empty or starts with its own comma.
  out_ << (first_ ? "\n" : ",\n") << "{\"frame\":" << frame << ",\"type\":\""
       << ScriptTypeName(type) << "\"" << fields << "}";
  first_ = false;
}

void InputRecorder::Capture(int64_t frame, const engine::InputState& in, int64_t stepTicks,
                            const std::vector<ScriptEvent>& unqueued) {
  if (!out_.is_open()) return;
  // Comes before the pointer events, because position() below divides by the size stored here and
  // a replay has to know that size first.
  if (in.screenWidth != screenWidth_ || in.screenHeight != screenHeight_) {
    screenWidth_ = in.screenWidth;
    screenHeight_ = in.screenHeight;
    Line(frame, ScriptEvent::Type::Screen,
         ",\"width\":" + std::to_string(screenWidth_) +
             ",\"height\":" + std::to_string(screenHeight_));
  }
  if (stepTicks != stepTicks_) {
    stepTicks_ = stepTicks;
    Line(frame, ScriptEvent::Type::Step, ",\"dt\":" + Exact(engine::TicksToSeconds(stepTicks)));
  }
  // Only clicks and keys are taken from this list; other types in it are skipped.
  for (const ScriptEvent& e : unqueued) {
    if (e.type == ScriptEvent::Type::Click)
      Line(frame, e.type, ",\"path\":" + engine::Trace::Quote(e.path));
    if (e.type == ScriptEvent::Type::KeyDown || e.type == ScriptEvent::Type::KeyUp)
      Line(frame, e.type, ",\"key\":" + engine::Trace::Quote(e.key));
  }
  for (const engine::InputEvent& e : in.queued()) {
    using T = engine::InputEvent::Type;
    // Scripts hold reference pixels, so window positions are converted back with the current
    // screen size.
    auto position = [&] {
      return ",\"x\":" + Exact(ReferenceXFromScreen(e.position.x, screenWidth_)) +
             ",\"y\":" + Exact(ReferenceYFromScreen(e.position.y, screenHeight_));
    };
    switch (e.type) {
      case T::PointerDown:
        Line(frame, ScriptEvent::Type::Down, position());
        break;
      case T::PointerMove:
        Line(frame, ScriptEvent::Type::Drag, position());
        break;
      case T::PointerUp:
        Line(frame, ScriptEvent::Type::Up, position());
        break;
      case T::KeyDown:
      case T::KeyUp:
        Line(frame, e.type == T::KeyDown ? ScriptEvent::Type::KeyDown : ScriptEvent::Type::KeyUp,
             ",\"key\":" + engine::Trace::Quote(std::string(engine::KeyCodeName(e.key))));
        break;
      case T::Axis:
        Line(frame, ScriptEvent::Type::Axis,
             ",\"x\":" + Exact(e.axis.x) + ",\"y\":" + Exact(e.axis.y));
        break;
    }
  }
}

bool InputRecorder::Finish(int64_t lastFrame, std::string& error) {
  if (!out_.is_open()) return true;
  // With no frame run, lastFrame is 0, a frame number the reader refuses, so the quit is left out
  // and the array stays valid.
  if (lastFrame >= 1) Line(lastFrame, ScriptEvent::Type::Quit, "");
  out_ << "\n]\n";
  out_.close();
  // A failed write leaves its mark on the stream, so this one test after the final flush covers
  // every entry since Open.
  if (out_.fail()) {
    error = "could not write the recording '" + path_ + "'";
    return false;
  }
  return true;
}

}  // namespace app
