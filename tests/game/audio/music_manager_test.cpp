// The music manager: the inverted switches (a fresh install plays), the effect pool that
// grows only when every source is busy, sound off muting effects already playing, music on
// restarting the background music, and the level-start rule across scene reloads.

#include "game/audio/music_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/content/resources.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/prefs/preferences_store.h"
#include "engine/scene/scene_manager.h"
#include "game/audio/vibration_manager.h"
#include "game/core/data/sound_database.h"
#include "sdk/haptics/haptics.h"
#include "tests/support/test_runtime.h"

namespace {

// The clip holds one constant level, 0.1, for seconds * 44100 samples: the half-second hit_ clip
// is 22050 samples long. The tests count on these lengths to know whether a source is still
// playing.
engine::AudioClipPtr Tone(const std::string& name, float seconds) {
  return engine::AudioClip::Create(name, std::vector<float>(size_t(seconds * 44100), 0.1f), 1);
}

// Each test gets its own runtime and its own data folder, so a switch that one test stores cannot
// reach another. The fresh-install test holds only because of this.
class MusicManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::MakeTempDir("music-manager");
    engine::RuntimeOptions o = testing_support::QuietOptions();
    o.dataDir = dir_;
    rt_ = std::make_unique<engine::Runtime>(o);
    rt_->scenes().SetActiveScene(&rt_->scenes().CreateScene("Test"));
  }
  void TearDown() override {
    // The runtime goes first, so that nothing in it still uses the folder when the folder is
    // deleted.
    rt_.reset();
    std::filesystem::remove_all(dir_);
  }

  // A manager as the Main scene has it: music, sound and one effect source.
  MusicManager* MakeManager() {
    engine::GameObject* go = engine::GameObject::Create("MusicManager");
    // The object stays inactive until its sources, clips and playOnAwake flags are set, so the
    // manager first becomes active fully wired. Activating it earlier would let it start with null
    // sources.
    go->SetActive(false);
    auto* m = go->AddComponent<MusicManager>();
    m->musicSource = go->AddComponent<engine::AudioSource>();
    m->musicSource->loop = true;
    m->soundSource = go->AddComponent<engine::AudioSource>();
    // An unusual volume on purpose: the pool test looks for 0.7 on an added source to see that it
    // was copied from here.
    m->soundSource->volume = 0.7f;
    m->effectSource.emplace_back(go->AddComponent<engine::AudioSource>());
    for (auto* s : go->GetComponents<engine::AudioSource>()) s->playOnAwake = false;
    m->BGMusic = bg_;
    m->FightBossMusic = boss_;
    go->SetActive(true);
    return m;
  }

  std::string dir_;
  std::unique_ptr<engine::Runtime> rt_;
  // These clips are made when the fixture is constructed, before SetUp builds the runtime, so Tone
  // must work without one. The music lasts 10 s, longer than any run of frames here, while the
  // effect is over within 60 frames.
  engine::AudioClipPtr bg_ = Tone("BG", 10);
  engine::AudioClipPtr boss_ = Tone("Boss", 10);
  engine::AudioClipPtr hit_ = Tone("Hit", 0.5f);
};

TEST_F(MusicManagerTest, FreshInstallHasEverythingOnAndSwitchesAreStoredInverted) {
  EXPECT_TRUE(MusicManager::musicTurn());
  EXPECT_TRUE(MusicManager::soundTurn());
  EXPECT_TRUE(VibrationManager::vibrate());
  MusicManager::musicTurn(false);
  MusicManager::soundTurn(false);
  VibrationManager::vibrate(false);
  // The default of -1 tells a key that was never written from a stored 0 or 1. A stored 1 means
  // off, so a missing key, read as 0, leaves the switch on.
  EXPECT_EQ(rt_->prefs().GetInt("musicTurn", -1), 1);
  EXPECT_EQ(rt_->prefs().GetInt("soundTurn", -1), 1);
  EXPECT_EQ(rt_->prefs().GetInt("Vibrate", -1), 1);
  EXPECT_FALSE(MusicManager::musicTurn());
  MusicManager::musicTurn(true);
  EXPECT_EQ(rt_->prefs().GetInt("musicTurn", -1), 0);
  EXPECT_TRUE(MusicManager::musicTurn());
}

TEST_F(MusicManagerTest, ThreeOverlappingEffectsGrowAPoolOfOneByTwoAndFinishedSourcesAreReused) {
  MusicManager* m = MakeManager();
  // No frame runs between the calls, so each effect finds the earlier ones still playing: the
  // first takes the existing source and the other two need new ones, 1 + 2 = 3.
  for (int i = 0; i < 3; ++i) m->PlayOneShot(hit_, MusicManager::SourceAudio::Effect);
  ASSERT_EQ(m->effectSource.size(), 3u);
  for (auto& s : m->effectSource) EXPECT_TRUE(s->isPlaying());
  // Added sources take the sound source's volume.
  EXPECT_FLOAT_EQ(m->effectSource[2]->volume, 0.7f);

  // 60 frames are one second, twice the length of the half-second clip.
  rt_->RunFrames(60);  // every effect is over
  // The search starts from the front of the pool: two new effects take sources 0 and 1, source 2
  // stays idle, and the size stays 3.
  m->PlayOneShot(hit_, MusicManager::SourceAudio::Effect);
  m->PlayOneShot(hit_, MusicManager::SourceAudio::Effect);
  EXPECT_EQ(m->effectSource.size(), 3u);
  EXPECT_TRUE(m->effectSource[0]->isPlaying());
  EXPECT_TRUE(m->effectSource[1]->isPlaying());
  EXPECT_FALSE(m->effectSource[2]->isPlaying());
}

TEST_F(MusicManagerTest, SoundOffPlaysNoEffectAndMutesThosePlaying) {
  MusicManager* m = MakeManager();
  m->PlayOneShot(hit_, MusicManager::SourceAudio::Effect);
  engine::AudioSource* playing = m->effectSource[0].get();
  ASSERT_TRUE(playing->isPlaying());

  m->TurnSoundVolune(false);
  EXPECT_TRUE(playing->mute);
  EXPECT_EQ(playing->EffectiveVolume(), 0);
  // No frame has run since the first effect, so the only effect source is still busy. Had this
  // effect been accepted, the pool would have grown to 2, which is why the size check below proves
  // the refusal.
  m->PlayOneShot(hit_, MusicManager::SourceAudio::Effect);
  m->PlaySingle(hit_, MusicManager::SourceAudio::Sound);
  EXPECT_EQ(m->effectSource.size(), 1u) << "nothing was taken for the refused effects";
  EXPECT_FALSE(m->soundSource->mute) << "the sound and music sources are left as they are";

  m->TurnSoundVolune(true);
  EXPECT_FALSE(playing->mute);
}

TEST_F(MusicManagerTest, MusicOnRestartsTheBackgroundMusicEvenOverABossFight) {
  MusicManager* m = MakeManager();
  m->PlayFightBossMusic();
  EXPECT_EQ(m->musicSource->clip, boss_);
  m->TurnMusicVolune(false);
  EXPECT_TRUE(m->musicSource->mute);
  m->PlayBGMusic();
  EXPECT_EQ(m->musicSource->clip, boss_) << "music off: nothing replaces the clip";
  // The clip is still the boss's at this point and PlayBGMusic was refused, so the change to bg_
  // below can only come from this call. It does more than unmute: it starts the background music
  // afresh.
  m->TurnMusicVolune(true);
  EXPECT_FALSE(m->musicSource->mute);
  EXPECT_EQ(m->musicSource->clip, bg_);
  EXPECT_TRUE(m->bgMusicIsPlay());
}

TEST_F(MusicManagerTest, NoClipOrEmptyCataloguePathPlaysNothing) {
  MusicManager* m = MakeManager();
  m->PlayOneShot(engine::AudioClipPtr(), MusicManager::SourceAudio::Effect);
  m->PlaySingle(std::string(), MusicManager::SourceAudio::Effect);
  // This is the check that counts. The one source was idle, so an effect played by mistake would
  // have used it without changing the pool's size.
  EXPECT_FALSE(m->effectSource[0]->isPlaying());
  EXPECT_EQ(m->effectSource.size(), 1u);
}

TEST_F(MusicManagerTest, EveryCatalogueSoundPlaysThroughTheManager) {
  MusicManager* m = MakeManager();
  auto db = rt_->resources().LoadRecord<SoundDatabase>(SoundDatabase::kResourcePath);
  ASSERT_TRUE(db);
  // The list is written out by hand, so a sound added to SoundDatabase is not covered until its
  // field is added here too.
  const std::string clips[] = {db->Bite,
                               db->Knife,
                               db->FWin,
                               db->KillHost,
                               db->foot,
                               db->pickKey,
                               db->UnlockDoor,
                               db->lazerDoor,
                               db->pickCoin,
                               db->CollectCoin,
                               db->Tieng_thang_may_openlv,
                               db->Tieng_thang_may_closelv};
  // The clips are started without a frame in between, so they all overlap and each needs a source
  // of its own.
  for (const std::string& path : clips) {
    ASSERT_FALSE(path.empty());
    m->PlayOneShot(path, MusicManager::SourceAudio::Effect);
  }
  // With 12 paths, 12 sources must be playing at once. A path whose clip did not load would leave
  // the count short.
  size_t playing = 0;
  for (auto& s : m->effectSource) playing += s->isPlaying() ? 1 : 0;
  EXPECT_EQ(playing, std::size(clips));
}

// The level-start rule across reloads of a scene that places the manager: the kept
// manager's background music runs on, a boss level switches to the boss music, and the
// next ordinary level brings the background music back.
TEST_F(MusicManagerTest, BackgroundMusicRunsOnAcrossReloadsAndReturnsAfterABossLevel) {
  MusicManager* m = MakeManager();
  m->PlayLevelMusic(false);
  ASSERT_TRUE(m->IsMusicPlaying());
  // 30 frames are half a second, so the position should be near 0.5. The 0.4 bound leaves some
  // slack and still lies well above the 0.1 used below to recognise a restart.
  rt_->RunFrames(30);
  const float playedFor = m->musicSource->time();
  ASSERT_GT(playedFor, 0.4f);

  // A reload brings another manager; it removes itself and the first one stays.
  engine::Scene& next = rt_->scenes().CreateScene("Test2");
  rt_->scenes().SetActiveScene(&next);
  engine::GameObject* copy = engine::GameObject::Create("MusicManager");
  copy->AddComponent<MusicManager>();
  // The frame gives the second manager its chance to run and step aside before Instance() is
  // checked.
  rt_->Frame();
  EXPECT_EQ(MusicManager::Instance(), m);
  m->PlayLevelMusic(false);
  EXPECT_GE(m->musicSource->time(), playedFor) << "the music was not restarted";

  m->PlayLevelMusic(true);
  EXPECT_EQ(m->musicSource->clip, boss_);
  m->PlayLevelMusic(false);
  EXPECT_EQ(m->musicSource->clip, bg_);
  EXPECT_LT(m->musicSource->time(), 0.1f) << "it starts again after the boss level";
}

TEST_F(MusicManagerTest, PlayMusicStartsAfterTheDelayAndIgnoresTheSameClip) {
  MusicManager* m = MakeManager();
  m->PlayMusic(bg_);
  EXPECT_FALSE(m->IsMusicPlaying());
  // The delay is 30 frames, and one more makes sure it has passed.
  rt_->RunFrames(31);  // 0.5 s at 60 frames a second
  EXPECT_TRUE(m->IsMusicPlaying());
  const float t = m->musicSource->time();
  // If the same clip were accepted again, the music would wait out the delay once more, and
  // IsMusicPlaying right after the call would be false.
  m->PlayMusic(bg_);
  EXPECT_TRUE(m->IsMusicPlaying());
  EXPECT_GE(m->musicSource->time(), t);
}

// Writes each pulse into a list that the test owns. The list must outlive the time this object is
// installed, since only a pointer to it is kept.
class RecordingHaptics : public sdk::IHaptics {
 public:
  explicit RecordingHaptics(std::vector<sdk::HapticTypes>* log) : log_(log) {}
  void Pulse(sdk::HapticTypes type, const sdk::HapticOptions&) override { log_->push_back(type); }

 private:
  std::vector<sdk::HapticTypes>* log_;
};

TEST_F(MusicManagerTest, HapticPulsesOnlyWhileVibrationIsOn) {
  std::vector<sdk::HapticTypes> pulses;
  // Install hands back the implementation it replaces, which is kept so that it can be put back.
  auto previous = sdk::Haptics::Install(std::make_unique<RecordingHaptics>(&pulses));
  auto* v = engine::GameObject::Create("Vibration")->AddComponent<VibrationManager>();
  v->Haptic(sdk::HapticTypes::SoftImpact);
  VibrationManager::vibrate(false);
  v->Haptic(sdk::HapticTypes::SoftImpact);
  // Put back before the checks: a failed ASSERT leaves the test at once, and the installed
  // recorder would then point at a list that no longer exists.
  sdk::Haptics::Install(std::move(previous));
  ASSERT_EQ(pulses.size(), 1u);
  EXPECT_EQ(pulses[0], sdk::HapticTypes::SoftImpact);
}

TEST(LocalHaptics, WithoutARumbleDeviceThePulseIsLogged) {
  engine::Runtime rt(testing_support::QuietOptions());
  // Turned on before the pulse so that a debug line also reaches the capture. The search below
  // compares the text only, whatever the level.
  rt.logger().SetDebugEnabled(true);
  engine::LogCapture cap;
  sdk::LocalHaptics().Pulse(sdk::HapticTypes::SoftImpact);
  bool logged = false;
  for (auto& e : cap.Entries()) logged |= e.text == "Haptic pulse SoftImpact (no rumble device)";
  EXPECT_TRUE(logged);
}

}  // namespace
