#pragma once
// AudioSource: plays clips on its object. Sound is not positional (a phone game heard
// through one speaker): every source plays at its own volume, through its mixer group.
//
// Timing: isPlaying() and time() follow the audio clock (the unscaled clock minus the
// global pause, see AudioWorld), not the game clock, so a time scale of 0 does not stop the
// music. A clip played without loop plays for its length divided by the pitch; isPlaying()
// turns false on the first frame at which that much time has passed, whether or not a
// device is there to hear it.
//
// Rules callers rely on:
// - PlayOneShot() sounds do not change isPlaying() or time(); they follow the source's
//   volume, mute and group (also while playing), and Stop() and Pause() act on them too.
// - Play() restarts the clip from its start; on a source paused with the same clip it
//   resumes instead. isPlaying() is false while paused; mute leaves it true.
// - `loop`, `pitch` and `clip` are read by Play(); changing them affects the next Play().
//   `volume`, `mute` and `outputAudioMixerGroup` reach playing sounds within a frame.
// - Disabling the source (or its object) stops it; enabling it plays the clip when
//   playOnAwake is set.

#include <cstdint>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer_group.h"
#include "engine/core/component.h"

namespace engine {

class AudioWorld;

class AudioSource : public Component {
 public:
  AudioSource();
  ~AudioSource() override;

  // Declared fields.
  AudioClipPtr clip;
  float volume = 1;  // [0, 1]
  float pitch = 1;   // playback rate, [0.1, 3] in steps of 0.01
  bool loop = false;
  bool mute = false;
  bool playOnAwake = true;
  AudioMixerGroupPtr outputAudioMixerGroup;  // none: straight to the global volume

  void Play();
  void PlayOneShot(const AudioClipPtr& oneShotClip, float volumeScale = 1);
  void Stop();
  void Pause();
  void UnPause();
  bool isPlaying() const;
  // Seconds into the clip (of the clip's own time, so pitch 2 moves it twice as fast);
  // wraps for loops; 0 when stopped; the paused position while paused.
  float time() const;

  // The volume its sounds play at before the global volume: 0 when muted, otherwise the
  // source's volume times its group's.
  float EffectiveVolume() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AudioWorld;
  enum class State { Stopped, Playing, Paused };

  AudioWorld& World();
  int64_t ElapsedTicks() const;
  void StartMain();

  AudioWorld* world_ = nullptr;  // set on first play; cleared if the world goes first
  State state_ = State::Stopped;
  AudioClipPtr playingClip_;
  bool playingLoop_ = false;
  float playingPitch_ = 1;
  int64_t startTick_ = 0;      // audio clock at which the clip's start played
  int64_t lengthTicks_ = 0;    // the clip's length at the playing pitch
  int64_t pausedElapsed_ = 0;  // ticks played when paused
};

// Pitch as played: clamped to [0.1, 3] and rounded to hundredths.
float PlayablePitch(float pitch);
// Ticks (rounded up) that `frames` samples at 44.1 kHz last at `pitch`.
int64_t ClipTicks(int64_t frames, float pitch);

}  // namespace engine
