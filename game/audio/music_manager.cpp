/*
 * Plays music on one source and short sounds on a separate source or a pool that grows on demand.
 * The on/off switches live in the preferences and are read back when a clip is requested through
 * PlayOneShot or PlaySingle, so a changed switch counts from the next request. One manager is kept
 * across scene loads. PlaySingle starts music at once, whereas PlayMusic swaps the clip and starts
 * it after delayTime.
 */
#include "game/audio/music_manager.h"

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/prefs/preferences_store.h"
#include "engine/scene/scene_manager.h"
#include "engine/timing/timers.h"

ENGINE_REGISTER_COMPONENT(MusicManager) {
  t.Field("musicSource", &MusicManager::musicSource);
  t.Field("soundSource", &MusicManager::soundSource);
  t.Field("effectSource", &MusicManager::effectSource);
  t.Field("soundMixer", &MusicManager::soundMixer);
  t.Field("BGMusic", &MusicManager::BGMusic);
  t.Field("FightBossMusic", &MusicManager::FightBossMusic);
  t.Field("delayTime", &MusicManager::delayTime);
  t.Method("PlayBGMusic", &MusicManager::PlayBGMusic);
  t.Method("PlayFightBossMusic", &MusicManager::PlayFightBossMusic);
}

namespace {
// The stored value is inverted: 0 means on and 1 means off. A key that was never written reads as
// 0, so music and sound start out switched on.
bool ReadSwitch(const char* key) { return engine::Runtime::Current().prefs().GetInt(key, 0) == 0; }
void WriteSwitch(const char* key, bool on) {
  engine::PreferencesStore& prefs = engine::Runtime::Current().prefs();
  prefs.SetInt(key, on ? 0 : 1);
  prefs.Save();
}
// An empty path becomes a null clip, which the play methods ignore.
engine::AudioClipPtr ClipOf(const std::string& path) {
  return path.empty() ? nullptr : engine::AudioClip::Load(path);
}
}  // namespace

bool MusicManager::musicTurn() { return ReadSwitch(kMusicTurnKey); }
void MusicManager::musicTurn(bool on) { WriteSwitch(kMusicTurnKey, on); }
bool MusicManager::soundTurn() { return ReadSwitch(kSoundTurnKey); }
void MusicManager::soundTurn(bool on) { WriteSwitch(kSoundTurnKey, on); }

void MusicManager::Awake() {
  engine::Ref<MusicManager>& kept = instance();
  if (kept && kept.get() != this) {
    // A reload brought its own manager; the kept one goes on playing.
    engine::Destroy(&gameObject());
    return;
  }
  kept = this;
  engine::DontDestroyOnLoad(&gameObject());
}

void MusicManager::PlayOneShot(const engine::AudioClipPtr& clip, SourceAudio source) {
  if (!clip) return;
  switch (source) {
    case SourceAudio::Sound:
      if (soundTurn() && soundSource) soundSource->PlayOneShot(clip);
      break;
    case SourceAudio::Effect:
      // Played as the free source's own clip rather than as a one-shot on it: the engine's
      // one-shots leave a source "not playing", and the pool must see it busy until the
      // effect ends, or overlapping effects would pile onto one source.
      if (soundTurn())
        if (engine::AudioSource* free = GetSourceCanUse()) {
          free->clip = clip;
          free->Play();
        }
      break;
    case SourceAudio::Music:
      if (musicTurn() && musicSource) musicSource->PlayOneShot(clip);
      break;
  }
}

void MusicManager::PlayOneShot(const std::string& clipPath, SourceAudio source) {
  PlayOneShot(ClipOf(clipPath), source);
}

// Music replaces the clip on the one music source. Sound and Effect both take a pool source here,
// unlike in PlayOneShot, where Sound goes to soundSource.
void MusicManager::PlaySingle(const engine::AudioClipPtr& clip, SourceAudio source) {
  if (!clip) return;
  if (source == SourceAudio::Music) {
    if (!musicTurn() || !musicSource) return;
    musicSource->clip = clip;
    musicSource->Play();
    return;
  }
  if (!soundTurn()) return;
  if (engine::AudioSource* free = GetSourceCanUse()) {
    free->clip = clip;
    free->Play();
  }
}

void MusicManager::PlaySingle(const std::string& clipPath, SourceAudio source) {
  PlaySingle(ClipOf(clipPath), source);
}

// Returns the first idle source, or adds one when all are busy: with three effects sounding, a
// fourth request creates a fourth source. Nothing here removes sources again. The volume is copied
// from soundSource only at creation.
engine::AudioSource* MusicManager::GetSourceCanUse() {
  for (auto& source : effectSource)
    if (source && !source->isPlaying()) return source.get();
  auto* added = gameObject().AddComponent<engine::AudioSource>();
  added->playOnAwake = false;
  added->outputAudioMixerGroup = soundMixer;
  if (soundSource) added->volume = soundSource->volume;
  added->mute = !soundTurn();
  effectSource.emplace_back(added);
  return added;
}

void MusicManager::PlayBGMusic() { PlaySingle(BGMusic, SourceAudio::Music); }
void MusicManager::PlayFightBossMusic() { PlaySingle(FightBossMusic, SourceAudio::Music); }

// Compares the assigned clip only, so it also holds while that clip is paused or stopped.
bool MusicManager::bgMusicIsPlay() const {
  return musicSource && BGMusic && musicSource->clip == BGMusic;
}

// Background music already on the source is left alone, so it does not restart with each level.
// After boss music the clip differs, and the background track is put back.
void MusicManager::PlayLevelMusic(bool fightBoss) {
  if (fightBoss) {
    PlayFightBossMusic();
  } else if (!bgMusicIsPlay()) {
    PlayBGMusic();
  }
}

// Pool sources are muted rather than stopped, so an effect under way runs on silently.
void MusicManager::TurnSoundVolune(bool on) {
  soundTurn(on);
  for (auto& source : effectSource)
    if (source) source->mute = !on;
}

void MusicManager::TurnMusicVolune(bool on) {
  // The switch must be written first: PlaySingle below reads it back and would refuse to play
  // while it still said off.
  musicTurn(on);
  if (musicSource) musicSource->mute = !on;
  if (on) PlaySingle(BGMusic, SourceAudio::Music);
}

void MusicManager::PlayMusic(const engine::AudioClipPtr& clip) {
  if (!clip || clip == _currentMusic || !musicSource) return;
  _currentMusic = clip;
  musicSource->Stop();
  musicSource->clip = clip;
  // Drops a start still pending from an earlier call. With a delayTime of 2, a second clip
  // requested 1 after the first starts at 3, and nothing fires at 2.
  musicDelay_.Dispose();
  // The callback holds its own reference and tests it, since the source may be gone when the delay
  // ends.
  engine::Ref<engine::AudioSource> source = musicSource;
  musicDelay_ = engine::Runtime::Current().timers().After(this, delayTime, [source] {
    if (source) source->Play();
  });
}

// Range must stay below its upper argument, as an index equal to the size would be past the end.
// Drawing the current clip again changes nothing, because PlayMusic ignores it.
void MusicManager::RandomizeMusic(const std::vector<engine::AudioClipPtr>& clips) {
  if (clips.empty()) return;
  PlayMusic(clips[size_t(engine::Runtime::Current().random().Range(0, int(clips.size())))]);
}

void MusicManager::StopMusic() {
  if (musicSource) musicSource->Stop();
}
void MusicManager::PauseMusic() {
  if (musicSource) musicSource->Pause();
}
void MusicManager::UnPauseMusic() {
  if (musicSource) musicSource->UnPause();
}
bool MusicManager::IsMusicPlaying() const { return musicSource && musicSource->isPlaying(); }
