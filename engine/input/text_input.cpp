/*
 * Collects text typed through SDL and hands it out a frame at a time. Between Start and Stop an
 * event watch appends to the pending text, which BeginFrame turns into the frame's text.
 */
#include "engine/input/text_input.h"

#include <SDL.h>

#include "engine/core/runtime.h"

namespace engine {

TextInputState::~TextInputState() { Stop(); }

void TextInputState::BeginFrame() {
  frame_.swap(pending_);
  pending_.clear();
}

namespace {
// Only copies the text: no game code runs inside SDL's call.
int WatchText(void* self, SDL_Event* ev) {
  if (ev->type == SDL_TEXTINPUT) static_cast<TextInputState*>(self)->Queue(ev->text.text);
  return 0;
}
}  // namespace

void TextInputState::Start() {
  if (active_) return;
  active_ = true;
  // Text queued before editing began must not reach the field.
  pending_.clear();
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_AddEventWatch(&WatchText, this);
    watching_ = true;
    SDL_StartTextInput();
  }
}

void TextInputState::Stop() {
  if (!active_) return;
  active_ = false;
  if (watching_) {
    SDL_DelEventWatch(&WatchText, this);
    watching_ = false;
    // Video may have shut down since Start, so it is checked again.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
  }
}

namespace TextInput {
TextInputState& State() { return Runtime::Current().Global<TextInputState>(); }
}  // namespace TextInput

}  // namespace engine
