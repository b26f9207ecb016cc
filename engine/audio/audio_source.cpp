/*
 * Keeps a source's playback state as start tick, length and pitch, and works out position and end
 * from the audio clock instead of asking the mixer. Play() copies the public fields into the
 * playing ones, and StartMain() hands the sound to AudioWorld, which picks a channel. The main
 * clip has a state here; one-shots exist just as channels owned by this source. The link to the
 * world is made on first use and cut by whichever of the two is destroyed first.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_world.h"
#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"

namespace engine {

float PlayablePitch(float pitch) {
  if (!std::isfinite(pitch)) return 1;
  // 1.234 becomes 123 hundredths and plays at 1.23; 0.05 is raised to 0.1.
  return std::clamp(float(std::lround(pitch * 100)) / 100.f, 0.1f, 3.f);
}

int64_t ClipTicks(int64_t frames, float pitch) {
  if (frames <= 0) return 0;
  double seconds = double(frames) / AudioClip::kFrequency / double(PlayablePitch(pitch));
  // The small subtraction keeps a floating-point error just above a whole tick from adding one
  // more. 44100 frames at pitch 2 last half of kTicksPerSecond.
  return int64_t(std::ceil(seconds * double(kTicksPerSecond) - 1e-6));
}

AudioSource::AudioSource() = default;

AudioSource::~AudioSource() {
  if (world_) world_->Forget(*this);
}

AudioWorld& AudioSource::World() {
  if (!world_) {
    world_ = &Runtime::Current().Global<AudioWorld>();
    // Registering lets the world clear world_ if it is destroyed before this source.
    world_->Register(*this);
  }
  return *world_;
}

int64_t AudioSource::ElapsedTicks() const {
  if (!world_) return 0;
  switch (state_) {
    case State::Stopped:
      return 0;
    case State::Paused:
      return pausedElapsed_;
    case State::Playing:
      break;
  }
  int64_t elapsed = world_->Now() - startTick_;
  // A loop's count grows without limit and time() wraps it.
  return playingLoop_ ? elapsed : std::min(elapsed, lengthTicks_);
}

bool AudioSource::isPlaying() const {
  if (!world_ || state_ != State::Playing) return false;
  // state_ stays Playing after a clip runs out, so the end has to be read from the clock.
  return playingLoop_ || world_->Now() - startTick_ < lengthTicks_;
}

float AudioSource::time() const {
  if (!world_ || state_ == State::Stopped || !playingClip_) return 0;
  if (state_ == State::Playing && !isPlaying()) return 0;  // played to the end
  // Clock time times pitch gives clip time: 1.5 s at pitch 2 is 3 s, which in a 2 s loop wraps to
  // 1 s.
  double seconds = TicksToSeconds(ElapsedTicks()) * playingPitch_;
  double length = playingClip_->length();
  if (playingLoop_ && length > 0) seconds = std::fmod(seconds, length);
  return float(std::min(seconds, length));
}

float AudioSource::EffectiveVolume() const {
  if (mute) return 0;
  float v = std::isfinite(volume) ? std::clamp(volume, 0.f, 1.f) : 0.f;
  if (outputAudioMixerGroup) v *= outputAudioMixerGroup->volume();
  return v;
}

void AudioSource::StartMain() {
  AudioWorld& w = World();
  startTick_ = w.Now();
  // The previous main sound goes first; false leaves one-shots playing. The result of Start is not
  // needed: with no free channel the source still counts as playing.
  w.StopOwner(*this, false);
  w.Start(*this, playingClip_, playingPitch_, playingLoop_, false, 1, startTick_ + lengthTicks_);
  state_ = State::Playing;
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    Log::Warning("AudioSource: cannot play a disabled audio source (" + gameObject().name() + ")");
    return;
  }
  if (!clip) return;
  if (state_ == State::Paused && playingClip_ == clip) {
    UnPause();
    return;
  }
  playingClip_ = clip;
  playingLoop_ = loop;
  playingPitch_ = PlayablePitch(pitch);
  lengthTicks_ = ClipTicks(clip->samples(), playingPitch_);
  StartMain();
}

void AudioSource::PlayOneShot(const AudioClipPtr& oneShotClip, float volumeScale) {
  if (!oneShotClip) return;
  if (!isActiveAndEnabled()) {
    Log::Warning("AudioSource: cannot play a disabled audio source (" + gameObject().name() + ")");
    return;
  }
  AudioWorld& w = World();
  float p = PlayablePitch(pitch);
  w.Start(*this, oneShotClip, p, false, true, volumeScale,
          w.Now() + ClipTicks(oneShotClip->samples(), p));
  if (state_ == State::Paused) w.PauseOwner(*this);  // joins its source's pause
}

void AudioSource::Stop() {
  if (world_) world_->StopOwner(*this, true);
  state_ = State::Stopped;
  playingClip_ = nullptr;
}

void AudioSource::Pause() {
  if (!world_) return;
  if (state_ == State::Playing) {
    if (!isPlaying()) {
      Stop();
      return;
    }
    pausedElapsed_ = ElapsedTicks();
    state_ = State::Paused;
  }
  world_->PauseOwner(*this);
}

void AudioSource::UnPause() {
  if (!world_) return;
  if (state_ == State::Paused) {
    // Shifts the start so that the elapsed time carries on: paused after 300 ticks and resumed at
    // 1000, the start becomes 700.
    startTick_ = world_->Now() - pausedElapsed_;
    state_ = State::Playing;
  }
  world_->ResumeOwner(*this);
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

ENGINE_REGISTER_COMPONENT(AudioSource) {
  t.Field("clip", &AudioSource::clip);
  t.Field("volume", &AudioSource::volume);
  t.Field("pitch", &AudioSource::pitch);
  t.Field("loop", &AudioSource::loop);
  t.Field("mute", &AudioSource::mute);
  t.Field("playOnAwake", &AudioSource::playOnAwake);
  t.Field("outputAudioMixerGroup", &AudioSource::outputAudioMixerGroup);
  t.Method("Play", &AudioSource::Play);
  t.Method("Stop", &AudioSource::Stop);
  t.Method("Pause", &AudioSource::Pause);
  t.Method("UnPause", &AudioSource::UnPause);
}

}  // namespace engine
