/*
 * Static calls that pass volume and pause straight to the AudioWorld of the current runtime; a
 * listener in a scene holds no state, so its registration lists no fields.
 */
#include "engine/audio/audio_listener.h"

#include "engine/audio/audio_world.h"
#include "engine/content/type_registry.h"
#include "engine/core/runtime.h"

namespace engine {

float AudioListener::volume() { return Runtime::Current().Global<AudioWorld>().volume(); }
void AudioListener::SetVolume(float volume) {
  Runtime::Current().Global<AudioWorld>().SetVolume(volume);
}
bool AudioListener::pause() { return Runtime::Current().Global<AudioWorld>().paused(); }
void AudioListener::SetPause(bool paused) {
  Runtime::Current().Global<AudioWorld>().SetPaused(paused);
}

ENGINE_REGISTER_COMPONENT(AudioListener) {}

}  // namespace engine
