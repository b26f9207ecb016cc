#pragma once
// AudioWorld: the sound of one runtime (Runtime::Current().Global<AudioWorld>()). It owns
// the audio device and the mixer (SDL_mixer), the clip cache, the mixer groups, the global
// volume and pause (what AudioListener exposes), and the mixer's channels.
//
// Device: a windowed runtime opens the system's default audio device and falls back to
// SDL's dummy driver when that fails; a headless runtime, whose clock is virtual, always
// uses the dummy driver. With no device at all the world still keeps every channel's
// bookkeeping, so sources behave the same, only silently.
//
// Timing: sources follow the audio clock, which is the unscaled clock with the time spent
// in the global pause taken out. Sound does not slow down with Time.timeScale, so game
// code can freeze the game behind a popup while the music plays on.
//
// Once a frame (from the runtime's animation hook, chained after whatever was there) the
// world frees channels whose sounds have ended and passes volume and mute changes of
// playing sources to the mixer.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer_group.h"

namespace engine {

class AudioSource;

class AudioWorld {
 public:
  static constexpr int kInitialChannels = 32;
  static constexpr int kMaxChannels = 256;

  AudioWorld();
  ~AudioWorld();
  AudioWorld(const AudioWorld&) = delete;
  AudioWorld& operator=(const AudioWorld&) = delete;

  // A clip by content path ("Sounds/Bite"), cached for the run. nullptr, with the error
  // logged, when no file backs the path (retried on the next call); a silent clip, with
  // the errors logged, when the file is broken (cached like a good one).
  AudioClipPtr LoadClip(const std::string& path);

  // Whether SDL_mixer plays through a device (the dummy driver counts), and which driver.
  bool hasDevice() const;
  const std::string& driver() const;

  AudioMixerGroupPtr FindGroup(std::string_view name) const;
  // The group of that name, made with `volume` when it does not exist yet.
  AudioMixerGroupPtr AddGroup(const std::string& name, float volume = 1);
  const std::vector<AudioMixerGroupPtr>& groups() const;

  // Global volume in [0, 1] and global pause, applied at once.
  float volume() const;
  void SetVolume(float volume);
  bool paused() const;
  void SetPaused(bool paused);

  // The audio clock in ticks (engine/core/time.h).
  int64_t Now() const;

  // What the channels play, in channel order (for tests, tools and the trace).
  struct ChannelInfo {
    int channel = -1;
    std::string clip;    // clip name
    std::string source;  // the playing source's object name
    bool oneShot = false;
    bool loop = false;
    bool paused = false;   // by the source or the global pause
    float volume = 0;      // what the sound plays at, after mute, groups and global volume
    int mixerVolume = -1;  // what the mixer reports for the channel (0..128); -1 without device
  };
  std::vector<ChannelInfo> Channels() const;
  int channelCount() const;

  // The per-frame step (see above). Runs from the frame; tools may call it too.
  void Sync();

  // ---- for AudioSource -------------------------------------------------------------------
  // A source that is about to play; the world tells it if it goes away first.
  void Register(AudioSource& source);
  // Starts a sound on a free channel; returns the channel (-1 when every channel is taken,
  // with a warning). `endTick` on the audio clock, ignored for loops.
  int Start(AudioSource& owner, const AudioClipPtr& clip, float pitch, bool loop, bool oneShot,
            float volumeScale, int64_t endTick);
  void StopOwner(const AudioSource& owner, bool oneShotsToo);
  void PauseOwner(const AudioSource& owner);
  void ResumeOwner(const AudioSource& owner);
  // Passes a source's volume, mute and group to the mixer now.
  void ApplyVolumes(const AudioSource* onlyOwner = nullptr);
  // A source being destroyed: its channels stop and the world forgets it.
  void Forget(const AudioSource& owner);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
