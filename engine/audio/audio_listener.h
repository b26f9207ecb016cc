#pragma once
// AudioListener: the global volume and pause of the current runtime's sound. Scenes may
// carry one on the camera, as the engines the game was written for do; the static
// accessors work with or without it.
//
// The pause stops the audio clock: every sound, one-shots too, holds its place and goes on
// when the pause ends. Sources keep their isPlaying() (a playing source is still playing,
// only unheard); a source started during the pause starts when it ends.

#include "engine/core/component.h"

namespace engine {

class AudioListener : public Component {
 public:
  static float volume();  // [0, 1], 1 by default
  static void SetVolume(float volume);
  static bool pause();
  static void SetPause(bool paused);
};

}  // namespace engine
