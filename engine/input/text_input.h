#pragma once
// Typed text for UI input fields. Text arrives as UTF-8 pieces: from SDL's text input
// events while a field is being edited (watched here, so the window's event loop needs no
// change), or queued directly by tests and tools. Each frame the UI takes what arrived
// since the last frame (BeginFrame) and hands it to the focused field; editing keys
// (Backspace, Return, Escape) come through the ordinary key state.

#include <string>

namespace engine {

class TextInputState {
 public:
  TextInputState() = default;
  ~TextInputState();
  TextInputState(const TextInputState&) = delete;
  TextInputState& operator=(const TextInputState&) = delete;

  // Appends typed text (UTF-8).
  void Queue(const std::string& utf8) { pending_ += utf8; }
  // Moves what arrived since the last call into frameText().
  void BeginFrame();
  const std::string& frameText() const { return frame_; }

  // A field began or ended editing: turns the platform's text input (on-screen keyboard
  // on phones) on or off. Without a video device only the flag changes.
  void Start();
  void Stop();
  bool active() const { return active_; }

 private:
  std::string pending_;
  std::string frame_;
  bool active_ = false;
  bool watching_ = false;
};

namespace TextInput {
TextInputState& State();
}  // namespace TextInput

}  // namespace engine
