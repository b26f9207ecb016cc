/*
 * Maps each sound to a slot whose index is also its SDL_mixer channel, and keeps those slots
 * whether or not a device is open. AudioSource calls Start, which takes a slot, converts the clip
 * to the device's format at the wanted pitch and plays it; Sync later releases ended slots and
 * updates volumes. Whether a sound has ended is decided by the audio clock and not by the mixer,
 * so timing is the same in silence. Slots point at their sources without owning them, so a source
 * has to call Forget before it dies.
 */
#include "engine/audio/audio_world.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/internal/clip_files.h"
#include "engine/content/resources.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine {

namespace {

constexpr int kDeviceFrequency = AudioClip::kFrequency;
constexpr int kDeviceChannels = 2;
constexpr int kDeviceBufferFrames = 1024;  // about 23 ms: short enough for hits to feel direct

// A clip in the device's format. Mix_QuickLoad_RAW leaves the bytes to us, so they live
// here and go with the chunk.
struct ChunkHolder {
  std::vector<uint8_t> bytes;
  Mix_Chunk* chunk = nullptr;
  ChunkHolder() = default;
  // A copy would free the same chunk twice.
  ChunkHolder(const ChunkHolder&) = delete;
  ChunkHolder& operator=(const ChunkHolder&) = delete;
  // The body runs before bytes is destroyed, so the mixer has let go of the samples by the time
  // their memory is released.
  ~ChunkHolder() {
    if (chunk) Mix_FreeChunk(chunk);  // halts any channel still playing it
  }
};

struct ChunkEntry {
  // Weak, so that a cached conversion does not keep its clip alive; ChunkFor drops the entry once
  // the clip has gone.
  std::weak_ptr<const AudioClip> clip;
  int pitchKey;
  std::shared_ptr<ChunkHolder> holder;
};

// One mixer channel's bookkeeping. It is kept with or without a device, so that sources
// behave the same when nothing can be heard.
struct Slot {
  const AudioSource* owner = nullptr;  // nullptr: free
  AudioClipPtr clip;
  std::shared_ptr<ChunkHolder> chunk;
  bool oneShot = false;
  bool loop = false;
  float volumeScale = 1;
  int64_t endTick = 0;    // audio clock; unused for loops
  bool paused = false;    // by its source
  int64_t remaining = 0;  // ticks left when its source paused it
  // -1 matches no mixer volume, so a fresh slot never looks up to date to Apply.
  int applied = -1;       // mixer volume last given to the channel
};

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Rounds to SDL_mixer's 0..128 scale: 0.5 gives 64, 0.3 gives 38.
int MixerVolume(float v) { return int(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME)); }

}  // namespace

struct AudioWorld::Impl {
  Runtime* runtime = nullptr;
  bool device = false;
  std::string driver;
  int deviceFrequency = 0;
  Uint16 deviceFormat = 0;
  int deviceChannels = 0;

  std::map<std::string, AudioClipPtr> clips;
  std::vector<ChunkEntry> chunks;
  std::vector<Slot> slots;
  std::vector<AudioMixerGroupPtr> groups;
  std::vector<AudioSource*> sources;

  float volume = 1;
  bool paused = false;
  int64_t pausedAt = 0;     // unscaled ticks when the pause began
  int64_t pausedTotal = 0;  // unscaled ticks spent paused before that
  bool warnedFull = false;

  // During a pause the clock stands at pausedAt less the earlier pauses. With 100 ticks paused
  // before, a pause at 500 holds it at 400; ending it at 800 makes pausedTotal 400, so the clock
  // goes on from 400 without a jump.
  int64_t Now() const {
    int64_t unscaled = paused ? pausedAt : runtime->time().unscaledTicks;
    return unscaled - pausedTotal;
  }

  // A free slot counts as ended. Loops and sounds paused by their source do not end by the clock,
  // and under the global pause `now` stands still, so nothing new ends then either.
  bool Ended(const Slot& s, int64_t now) const {
    return s.owner == nullptr || (!s.paused && !s.loop && s.endTick <= now);
  }

  // Halts the channel before the slot lets go of its chunk, then resets all bookkeeping. It works
  // on a free slot too, where there is nothing to halt.
  void Release(int i) {
    Slot& s = slots[size_t(i)];
    if (device && s.owner) Mix_HaltChannel(i);
    s = Slot{};
  }

  float VolumeOf(const Slot& s) const {
    if (!s.owner) return 0;
    // Clamped after multiplying, because volumeScale may be above 1: a source at 0.5 with scale 3
    // gives 1.5 and plays at 1.
    return std::clamp(s.owner->EffectiveVolume() * s.volumeScale * volume, 0.f, 1.f);
  }

  void Apply(int i) {
    Slot& s = slots[size_t(i)];
    int v = MixerVolume(VolumeOf(s));
    if (v == s.applied) return;
    if (device) Mix_Volume(i, v);
    s.applied = v;
  }

  // A free channel, growing the mixer when all are taken; -1 at the limit.
  int FreeChannel() {
    // An ended slot may still have an owner when Sync has not run since; it is handed out all the
    // same, and Start releases it before use.
    int64_t now = Now();
    for (size_t i = 0; i < slots.size(); ++i)
      if (Ended(slots[i], now)) return int(i);
    if (slots.size() >= size_t(kMaxChannels)) return -1;
    int first = int(slots.size());
    // Doubles from 32 through 64 and 128 to 256. The mixer and the slots must grow together, as
    // they share indices, and the resize invalidates any Slot reference taken before this call.
    size_t grown = std::min(slots.size() * 2, size_t(kMaxChannels));
    if (device) Mix_AllocateChannels(int(grown));
    slots.resize(grown);
    return first;
  }

  // Returns the clip converted for the device at this pitch, reusing an earlier conversion when
  // there is one. Null means that nothing will be heard, while the caller's slot goes on keeping
  // time.
  std::shared_ptr<ChunkHolder> ChunkFor(const AudioClipPtr& clip, float pitch) {
    if (!device || !clip || clip->data().empty()) return nullptr;
    // Hundredths, matching the steps of PlayablePitch. Pitch 2 gives key 200 and a source rate of
    // 88200 Hz, so on a 44100 Hz device the result has about half the frames.
    const int key = int(std::lround(pitch * 100));
    chunks.erase(std::remove_if(chunks.begin(), chunks.end(),
                                [](const ChunkEntry& e) { return e.clip.expired(); }),
                 chunks.end());
    // Neither pointer ordering before the other means that both share one owner. This compares
    // identity without locking the weak pointer.
    for (const ChunkEntry& e : chunks)
      if (e.pitchKey == key && !e.clip.owner_before(clip) && !clip.owner_before(e.clip))
        return e.holder;

    // Pitch is a change of sample rate: the converter resamples the clip as if it had been
    // recorded at 44.1 kHz times the pitch.
    const int sourceRate = int(std::lround(double(kDeviceFrequency) * key / 100.0));
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, Uint8(clip->channels()), sourceRate, deviceFormat,
                          Uint8(deviceChannels), deviceFrequency) < 0) {
      Log::Error("Audio: clip '" + clip->name() +
                 "' cannot be converted for the device: " + SDL_GetError());
      return nullptr;
    }
    auto holder = std::make_shared<ChunkHolder>();
    const size_t bytes = clip->data().size() * sizeof(int16_t);
    // SDL converts in place, and len_mult says how much larger than the input the buffer may have
    // to be on the way.
    holder->bytes.resize(bytes * size_t(cvt.len_mult > 0 ? cvt.len_mult : 1));
    std::memcpy(holder->bytes.data(), clip->data().data(), bytes);
    size_t length = bytes;
    if (cvt.needed) {
      cvt.len = int(bytes);
      cvt.buf = holder->bytes.data();
      if (SDL_ConvertAudio(&cvt) != 0) {
        Log::Error("Audio: clip '" + clip->name() + "' could not be converted: " + SDL_GetError());
        return nullptr;
      }
      // The converted size can be smaller than the buffer; without a conversion the length stays
      // that of the input.
      length = size_t(cvt.len_cvt);
    }
    holder->bytes.resize(length);
    if (length == 0) return nullptr;
    // The chunk keeps this pointer, so the vector must have its final size by now and must not be
    // resized afterwards.
    holder->chunk = Mix_QuickLoad_RAW(holder->bytes.data(), Uint32(length));
    if (!holder->chunk) {
      Log::Error("Audio: clip '" + clip->name() +
                 "' could not be given to the mixer: " + Mix_GetError());
      return nullptr;
    }
    // Stored on success alone; a clip that failed is converted again, and its error logged again,
    // the next time it is played.
    chunks.push_back(ChunkEntry{clip, key, holder});
    return holder;
  }

  // Opens SDL's audio subsystem and then the mixer. When the second step fails the first is
  // undone, so that a further attempt starts afresh and can pick another driver.
  bool TryOpen(bool useDummy, std::string& error) {
    // The override priority beats a driver chosen through the environment. The hint is reset right
    // after the init, so it does not affect later ones.
    if (useDummy) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    int init = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (useDummy) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (init != 0) {
      error = SDL_GetError();
      return false;
    }
    if (Mix_OpenAudioDevice(kDeviceFrequency, AUDIO_S16SYS, kDeviceChannels, kDeviceBufferFrames,
                            nullptr, 0) != 0) {
      error = Mix_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    return true;
  }

  void Open(bool headless) {
    int f = 0, c = 0;
    Uint16 fmt = 0;
    // A non-zero result means that the mixer is already open. Returning with device still false
    // also keeps Close from shutting down a mixer that this world did not open.
    if (Mix_QuerySpec(&f, &fmt, &c) != 0) {
      // The mixer is one per process: a second runtime alive at the same time stays silent.
      Log::Warning(
          "Audio: the mixer is already open in this process; this runtime's sound is silent");
      return;
    }
    std::string error;
    bool opened = false;
    if (!headless) {
      opened = TryOpen(false, error);
      if (!opened)
        Log::Warning("Audio: could not open the audio device (" + error +
                     "); using the dummy driver");
    }
    // A headless runtime comes straight here, a windowed one after its real device failed.
    if (!opened) opened = TryOpen(true, error);
    if (!opened) {
      Log::Warning("Audio: no audio driver could be opened (" + error + "); sound is silent");
      return;
    }
    device = true;
    // Null is possible here, and a std::string must not be built from it.
    const char* name = SDL_GetCurrentAudioDriver();
    driver = name ? name : "";
    // Reads back what was really opened; ChunkFor converts to these values.
    Mix_QuerySpec(&deviceFrequency, &deviceFormat, &deviceChannels);
    // Has to equal the initial number of slots, since channel i is slot i.
    Mix_AllocateChannels(kInitialChannels);
    Mix_Volume(-1, MIX_MAX_VOLUME);
    Log::Debug("Audio: '" + driver + "' at " + std::to_string(deviceFrequency) + " Hz, " +
               std::to_string(deviceChannels) + " channels");
  }

  // Slots and the chunk cache share the holders, so both are emptied to free the chunks, and that
  // happens while the mixer is still open. Does nothing when this world opened no device.
  void Close() {
    if (!device) return;
    Mix_HaltChannel(-1);
    slots.clear();
    chunks.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device = false;
  }
};

// The runtime is stored before anything reads the clock, and the slots are made before the device
// is tried, so they exist even if opening fails.
AudioWorld::AudioWorld() : impl_(std::make_unique<Impl>()) {
  Runtime& rt = Runtime::Current();
  impl_->runtime = &rt;
  impl_->slots.resize(kInitialChannels);
  impl_->Open(rt.options().headless);
  impl_->groups.push_back(std::make_shared<AudioMixerGroup>(this, "Music", 1.f));
  impl_->groups.push_back(std::make_shared<AudioMixerGroup>(this, "SFX", 1.f));

  // The step captures this, so the destructor has to release it.
  rt.TakeFrameStep(FrameStep::AudioSync, "AudioWorld", [this] { Sync(); });
}

// Releases the frame step first so that no Sync reaches a dying world. Sources and groups can
// outlive the world; clearing their back pointers keeps ~AudioSource from calling Forget and
// SetVolume from calling ApplyVolumes on it.
AudioWorld::~AudioWorld() {
  impl_->runtime->ReleaseFrameStep(FrameStep::AudioSync);
  for (AudioSource* s : impl_->sources) s->world_ = nullptr;
  for (auto& g : impl_->groups) g->DetachFromWorld();
  impl_->Close();
}

AudioClipPtr AudioWorld::LoadClip(const std::string& path) {
  if (auto it = impl_->clips.find(path); it != impl_->clips.end()) return it->second;
  std::string file, error;
  if (!impl_->runtime->resources().ResolvePath(path, file, error)) {
    Log::Error("AudioClip: " + error);
    return nullptr;
  }
  std::vector<std::string> errors;
  std::shared_ptr<AudioClip> clip;
  std::string name = BaseName(path);
  std::string wav = impl_->runtime->contentDir() + "/" + path + ".wav";
  // The definition is tested first, so it wins when a WAV of the same name exists too.
  if (std::filesystem::is_regular_file(file)) {
    clip = audio_internal::BuildDefinitionClip(file, name, path, errors);
  } else if (std::filesystem::is_regular_file(wav)) {
    clip = audio_internal::ReadWavClip(wav, name, path, errors);
  } else {
    Log::Error("AudioClip: no sound at '" + path + "' (" + file + ")");
    return nullptr;
  }
  if (!clip) {
    for (const std::string& e : errors) Log::Error("AudioClip: " + e);
    Log::Error("AudioClip: '" + path + "' could not be built; it plays as silence");
    clip = AudioClip::Silence(name, path);
  }
  // This strong pointer is never dropped while the world lives, so a loaded clip and its
  // conversions stay cached; expiry in ChunkFor concerns clips made in code.
  impl_->clips[path] = clip;
  return clip;
}

bool AudioWorld::hasDevice() const { return impl_->device; }
const std::string& AudioWorld::driver() const { return impl_->driver; }

AudioMixerGroupPtr AudioWorld::FindGroup(std::string_view name) const {
  for (auto& g : impl_->groups)
    if (g->name() == name) return g;
  return nullptr;
}

AudioMixerGroupPtr AudioWorld::AddGroup(const std::string& name, float volume) {
  // An existing group keeps its current volume; the argument is ignored.
  if (auto g = FindGroup(name)) return g;
  impl_->groups.push_back(
      std::make_shared<AudioMixerGroup>(this, name, std::clamp(volume, 0.f, 1.f)));
  return impl_->groups.back();
}

const std::vector<AudioMixerGroupPtr>& AudioWorld::groups() const { return impl_->groups; }

float AudioWorld::volume() const { return impl_->volume; }

void AudioWorld::SetVolume(float volume) {
  // Falls back to 1 for NaN and infinities, then recomputes the sounds already playing.
  impl_->volume = std::isfinite(volume) ? std::clamp(volume, 0.f, 1.f) : 1.f;
  ApplyVolumes();
}

bool AudioWorld::paused() const { return impl_->paused; }

void AudioWorld::SetPaused(bool paused) {
  Impl& m = *impl_;
  // Repeating a state must do nothing: a second pause would move pausedAt forward and let the
  // clock jump, and a second resume would count the same pause twice.
  if (paused == m.paused) return;
  const int64_t unscaled = m.runtime->time().unscaledTicks;
  if (paused) {
    m.pausedAt = unscaled;
    m.paused = true;
  } else {
    m.pausedTotal += unscaled - m.pausedAt;
    m.paused = false;
  }
  // Without a device the clock alone carries the pause.
  if (!m.device) return;
  for (size_t i = 0; i < m.slots.size(); ++i) {
    const Slot& s = m.slots[i];
    if (!s.owner) continue;
    // On resume, channels that their own source paused stay silent until ResumeOwner.
    if (paused)
      Mix_Pause(int(i));
    else if (!s.paused)
      Mix_Resume(int(i));
  }
}

int64_t AudioWorld::Now() const { return impl_->Now(); }

std::vector<AudioWorld::ChannelInfo> AudioWorld::Channels() const {
  std::vector<ChannelInfo> out;
  const int64_t now = impl_->Now();
  for (size_t i = 0; i < impl_->slots.size(); ++i) {
    const Slot& s = impl_->slots[i];
    // Skips sounds that are over but not yet released; it also guarantees an owner for the lines
    // below.
    if (impl_->Ended(s, now)) continue;
    ChannelInfo info;
    info.channel = int(i);
    info.clip = s.clip ? s.clip->name() : std::string();
    info.source = s.owner->gameObject().name();
    info.oneShot = s.oneShot;
    info.loop = s.loop;
    info.paused = s.paused || impl_->paused;
    info.volume = impl_->VolumeOf(s);
    // A volume of -1 asks SDL_mixer for the current value without changing it.
    info.mixerVolume = impl_->device ? Mix_Volume(int(i), -1) : -1;
    out.push_back(std::move(info));
  }
  return out;
}

int AudioWorld::channelCount() const { return int(impl_->slots.size()); }

// Sources expose volume, mute and group as plain fields with no setter, so this polling is what
// carries a change to a sound already playing. Apply calls the mixer just when the rounded volume
// differs.
void AudioWorld::Sync() {
  const int64_t now = impl_->Now();
  for (size_t i = 0; i < impl_->slots.size(); ++i) {
    Slot& s = impl_->slots[i];
    if (!s.owner) continue;
    if (impl_->Ended(s, now))
      impl_->Release(int(i));
    else
      impl_->Apply(int(i));
  }
}

void AudioWorld::Register(AudioSource& source) {
  // Guards against listing a source twice.
  if (std::find(impl_->sources.begin(), impl_->sources.end(), &source) == impl_->sources.end())
    impl_->sources.push_back(&source);
}

int AudioWorld::Start(AudioSource& owner, const AudioClipPtr& clip, float pitch, bool loop,
                      bool oneShot, float volumeScale, int64_t endTick) {
  Impl& m = *impl_;
  int i = m.FreeChannel();
  if (i < 0) {
    // Warned once per world, or a crowded scene would fill the log.
    if (!m.warnedFull)
      Log::Warning("Audio: all " + std::to_string(kMaxChannels) + " channels are playing; '" +
                   (clip ? clip->name() : std::string()) + "' is not heard");
    m.warnedFull = true;
    return -1;
  }
  // The slot may belong to a sound that has just ended, so its channel is halted and its fields
  // reset before the new sound moves in.
  m.Release(i);
  Slot& s = m.slots[size_t(i)];
  s.owner = &owner;
  s.clip = clip;
  s.oneShot = oneShot;
  s.loop = loop;
  // Negative scales become 0 and non-finite ones 1. There is no upper limit here, as VolumeOf
  // clamps the product.
  s.volumeScale = std::isfinite(volumeScale) ? std::max(volumeScale, 0.f) : 1.f;
  s.endTick = endTick;
  s.chunk = m.ChunkFor(clip, pitch);
  s.applied = MixerVolume(m.VolumeOf(s));
  // The volume is set before playing, so the sound does not begin at the channel's previous level.
  // Loop count -1 repeats without end and 0 plays once. A sound started under the global pause is
  // paused at once and waits for SetPaused(false).
  if (m.device && s.chunk) {
    Mix_Volume(i, s.applied);
    if (Mix_PlayChannel(i, s.chunk->chunk, loop ? -1 : 0) < 0)
      Log::Warning("Audio: '" + clip->name() + "' could not start: " + Mix_GetError());
    else if (m.paused)
      Mix_Pause(i);
  }
  return i;
}

void AudioWorld::StopOwner(const AudioSource& owner, bool oneShotsToo) {
  for (size_t i = 0; i < impl_->slots.size(); ++i) {
    const Slot& s = impl_->slots[i];
    // Without oneShotsToo just the main sound goes, which is how a restart leaves one-shots alone.
    if (s.owner == &owner && (oneShotsToo || !s.oneShot)) impl_->Release(int(i));
  }
}

void AudioWorld::PauseOwner(const AudioSource& owner) {
  Impl& m = *impl_;
  const int64_t now = m.Now();
  for (size_t i = 0; i < m.slots.size(); ++i) {
    Slot& s = m.slots[i];
    if (s.owner != &owner || s.paused) continue;
    // A paused slot never counts as ended, so pausing a finished sound would keep its channel
    // taken; it is released instead.
    if (m.Ended(s, now)) {
      m.Release(int(i));
      continue;
    }
    s.paused = true;
    // Stores what is left, not the end tick, because the clock runs on meanwhile: end 900 paused
    // at 600 leaves 300, and a resume at 1500 sets the end to 1800.
    s.remaining = s.loop ? 0 : s.endTick - now;
    if (m.device) Mix_Pause(int(i));
  }
}

void AudioWorld::ResumeOwner(const AudioSource& owner) {
  Impl& m = *impl_;
  const int64_t now = m.Now();
  for (size_t i = 0; i < m.slots.size(); ++i) {
    Slot& s = m.slots[i];
    if (s.owner != &owner || !s.paused) continue;
    s.paused = false;
    // Loops get the current tick here, which has no effect because Ended ignores their endTick.
    s.endTick = now + s.remaining;
    // Under the global pause the channel stays paused; with s.paused now false, SetPaused(false)
    // will resume it.
    if (m.device && !m.paused) Mix_Resume(int(i));
  }
}

// Null means the sounds of all sources, as needed when a group or the global volume changes.
void AudioWorld::ApplyVolumes(const AudioSource* onlyOwner) {
  for (size_t i = 0; i < impl_->slots.size(); ++i) {
    const Slot& s = impl_->slots[i];
    if (s.owner && (!onlyOwner || s.owner == onlyOwner)) impl_->Apply(int(i));
  }
}

void AudioWorld::Forget(const AudioSource& owner) {
  // Slots hold a bare pointer to the source, so they must be released before it is gone, or the
  // next Sync would read its volume from freed memory.
  StopOwner(owner, true);
  auto& list = impl_->sources;
  list.erase(std::remove(list.begin(), list.end(), &owner), list.end());
}

}  // namespace engine
