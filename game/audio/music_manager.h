#pragma once
// MusicManager: the background music and every sound effect of the game, through three
// kinds of audio source on its own object: one for the music, one for plain one-shot
// sounds, and a pool of effect sources that grows whenever every one of them is busy
// (it never shrinks, so a busy moment costs a source once per manager).
//
// Two switches in the preferences gate it: "musicTurn" and "soundTurn". They are stored
// inverted (0 = on, 1 = off) so that a fresh install, with no key at all, plays both.
// They are read at every call, so the settings dialog's change counts from the next sound.
//
// The manager keeps its object across scene loads: the first one in the Main scene stays,
// and the copy each reload brings removes itself. That is what lets the background music
// run on through level reloads (PlayLevelMusic leaves it alone when it already plays).
//
//   MusicManager::Instance()->PlayOneShot(sounds.pickKey, MusicManager::SourceAudio::Effect);

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer_group.h"
#include "engine/audio/audio_source.h"
#include "engine/core/object.h"
#include "engine/timing/disposable.h"
#include "game/frame/singleton_component.h"

class MusicManager : public SingletonComponent<MusicManager> {
 public:
  enum class SourceAudio : int32_t { Music = 0, Effect = 1, Sound = 2 };

  static constexpr const char* kMusicTurnKey = "musicTurn";
  static constexpr const char* kSoundTurnKey = "soundTurn";

  engine::Ref<engine::AudioSource> musicSource;
  engine::Ref<engine::AudioSource> soundSource;
  std::vector<engine::Ref<engine::AudioSource>> effectSource;
  // The group that effect sources added by GetSourceCanUse play through.
  engine::AudioMixerGroupPtr soundMixer;
  engine::AudioClipPtr BGMusic;
  engine::AudioClipPtr FightBossMusic;
  // PlayMusic starts its clip this long after it is asked for.
  float delayTime = 0.5f;

  // True = allowed. Each setter writes its key and saves the preferences at once.
  static bool musicTurn();
  static void musicTurn(bool on);
  static bool soundTurn();
  static void soundTurn(bool on);

  // Fire and forget: Sound on soundSource, Effect on a free effect source, Music on
  // musicSource; nothing without a clip or when its switch is off.
  void PlayOneShot(const engine::AudioClipPtr& clip, SourceAudio source);
  // The same for a catalogue entry (a clip's resource path, as SoundDatabase holds them);
  // an empty path plays nothing.
  void PlayOneShot(const std::string& clipPath, SourceAudio source);
  // Replace and play: Music makes the clip musicSource's and restarts it; Effect and Sound
  // take a free effect source.
  void PlaySingle(const engine::AudioClipPtr& clip, SourceAudio source);
  void PlaySingle(const std::string& clipPath, SourceAudio source);
  // The first effect source that is not playing, or a new one (routed to soundMixer, at
  // soundSource's volume) appended to the pool.
  engine::AudioSource* GetSourceCanUse();

  void PlayBGMusic();
  void PlayFightBossMusic();
  bool bgMusicIsPlay() const;
  // What a level plays when it opens: the boss music on a boss level; otherwise the
  // background music, left running when it already plays (so it carries on across
  // reloads and comes back after a boss level).
  void PlayLevelMusic(bool fightBoss);

  // The switches as the settings dialog flips them. Sound off mutes the effect sources
  // (also those playing); music on restarts the background music, even over a boss fight.
  void TurnSoundVolune(bool on);
  void TurnMusicVolune(bool on);

  // Music helpers that act on musicSource directly.
  void PlayMusic(const engine::AudioClipPtr& clip);
  void RandomizeMusic(const std::vector<engine::AudioClipPtr>& clips);
  void StopMusic();
  void PauseMusic();
  void PauseBGMusic() { PauseMusic(); }
  void UnPauseMusic();
  void ResumeBGMusic() { UnPauseMusic(); }
  bool IsMusicPlaying() const;

  void Awake() override;

 private:
  engine::AudioClipPtr _currentMusic;
  engine::Disposable musicDelay_;
};
