// Audio sources on the dummy driver (ctest sets SDL_AUDIODRIVER=dummy; headless runtimes
// choose it anyway): what plays, for how long, and how loud the mixer was told to play it.

#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_world.h"
#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "tests/support/test_runtime.h"

namespace engine {
namespace {

// A clip of exactly `seconds` (a quiet tone, so a real device would play something).
AudioClipPtr ClipOf(const std::string& name, double seconds) {
  // Adding 0.5 rounds to the nearest sample. A plain cast would drop one whenever the product
  // lands just under a whole number, as 0.51 * 44100 might.
  std::vector<float> samples(size_t(seconds * AudioClip::kFrequency + 0.5));
  // The sign flips every 50 samples, which makes a 441 Hz square wave at 44100 Hz.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 50) % 2 ? 0.2f : -0.2f;
  return AudioClip::Create(name, samples, 1);
}

class AudioSourceTest : public ::testing::Test {
 protected:
  // The members below are initialised before this body runs, so the object is created under a live
  // Runtime and half already exists.
  AudioSourceTest() {
    speaker = GameObject::Create("Speaker");
    source = speaker->AddComponent<AudioSource>();
    // Set after AddComponent, so play on awake finds no clip to start and tests begin with nothing
    // playing.
    source->clip = half;
  }

  AudioWorld& world() { return rt.Global<AudioWorld>(); }
  // Returns the first match, or null. The pointer leads into channels_, a snapshot: it does not
  // follow later changes, and the next call replaces what it points to. Ask again after running
  // frames.
  const AudioWorld::ChannelInfo* ChannelOf(const std::string& clipName, bool oneShot) {
    channels_ = world().Channels();
    for (auto& c : channels_)
      if (c.clip == clipName && c.oneShot == oneShot) return &c;
    return nullptr;
  }
  // Counts the channels of all sources, with one-shots and paused sounds included.
  size_t Playing() { return world().Channels().size(); }

  // Declared first so that it is built before the clips and destroyed after them.
  Runtime rt{testing_support::QuietOptions()};
  AudioClipPtr half = ClipOf("Half", 0.5);  // 30 headless frames
  AudioClipPtr blip = ClipOf("Blip", 0.1);  // 6 headless frames
  // Plain pointers that the fixture does not delete.
  GameObject* speaker = nullptr;
  AudioSource* source = nullptr;

 private:
  std::vector<AudioWorld::ChannelInfo> channels_;
};

TEST_F(AudioSourceTest, DummyDriverIsADevice) {
  EXPECT_TRUE(world().hasDevice());
  EXPECT_EQ(world().driver(), "dummy");
  EXPECT_EQ(world().channelCount(), AudioWorld::kInitialChannels);
}

// ---- how long a clip plays -------------------------------------------------------------

struct LengthCase {
  // Length at pitch 1; the playing time is this divided by the pitch.
  double seconds;
  float pitch;
  float timeScale;
  int frames;  // headless frames until isPlaying turns false
};

class AudioSourceLengthTest : public AudioSourceTest,
                              public ::testing::WithParamInterface<LengthCase> {};

// Tests both sides of the end: still playing after frames - 1, finished one frame later. A
// headless frame is 1/60 s, so 0.51 s is 30.6 frames and ends on the 31st.
TEST_P(AudioSourceLengthTest, IsPlayingUntilTheClipsLengthHasPassed) {
  const LengthCase& c = GetParam();
  source->clip = ClipOf("Clip", c.seconds);
  source->pitch = c.pitch;
  Time::SetTimeScale(c.timeScale);
  source->Play();
  ASSERT_TRUE(source->isPlaying());
  rt.RunFrames(c.frames - 1);
  EXPECT_TRUE(source->isPlaying()) << "one frame before the end";
  EXPECT_EQ(Playing(), 1u);
  rt.Frame();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->time(), 0.f);
  EXPECT_EQ(Playing(), 0u) << "the channel is free again";
}

// Pitch 0.5 stretches 0.5 s to a full second, hence 60 frames. The last two cases change the time
// scale and still expect 30.
INSTANTIATE_TEST_SUITE_P(Clips, AudioSourceLengthTest,
                         ::testing::Values(LengthCase{0.5, 1, 1, 30},  // 0.5 s = 30 frames
                                           LengthCase{0.25, 1, 1, 15},
                                           LengthCase{0.51, 1, 1, 31},  // part frames round up
                                           LengthCase{0.5, 2, 1, 15},   // pitch 2: twice as fast
                                           LengthCase{0.5, 0.5, 1, 60},
                                           // The unscaled clock: a frozen game keeps its sound.
                                           LengthCase{0.5, 1, 0, 30}, LengthCase{0.5, 1, 3, 30}));

// time() is the place in the clip, not the time since Play. Fifteen frames reach 0.25 s, and six
// more at the old pitch reach 0.35 s. After the restart, six frames at pitch 2 cover 0.2 s.
TEST_F(AudioSourceTest, TimeFollowsThePlayback) {
  source->Play();
  rt.RunFrames(15);
  EXPECT_NEAR(source->time(), 0.25f, 1e-4);
  source->pitch = 2;  // read by the next Play
  rt.RunFrames(6);
  EXPECT_NEAR(source->time(), 0.35f, 1e-4);
  source->Play();  // restarts, now at pitch 2
  rt.RunFrames(6);
  EXPECT_NEAR(source->time(), 0.2f, 1e-4);
}

TEST_F(AudioSourceTest, StopEndsPlaybackAtOnce) {
  source->Play();
  rt.RunFrames(5);
  // No frame runs between this and the checks, so Stop has to free the channel itself.
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->time(), 0.f);
  EXPECT_EQ(Playing(), 0u);
}

TEST_F(AudioSourceTest, LoopKeepsPlayingAndTimeWraps) {
  source->loop = true;
  source->Play();
  // 45 frames are 0.75 s; less one pass of 0.5 s, that leaves 0.25 s. The 600 frames further on
  // are another 20 passes.
  rt.RunFrames(45);  // one and a half passes
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 0.25f, 1e-4);
  rt.RunFrames(600);
  EXPECT_TRUE(source->isPlaying());
  const AudioWorld::ChannelInfo* ch = ChannelOf("Half", false);
  ASSERT_NE(ch, nullptr);
  EXPECT_TRUE(ch->loop);
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, PlayRestartsFromTheStart) {
  source->Play();
  rt.RunFrames(20);
  source->Play();
  // 49 frames since the first Play is well past the clip's 30, so it can still be playing only if
  // the second Play went back to the start.
  rt.RunFrames(29);
  EXPECT_TRUE(source->isPlaying());
  rt.Frame();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(Playing(), 0u);
}

TEST_F(AudioSourceTest, PlayWithoutAClipDoesNothing) {
  source->clip = nullptr;
  source->Play();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(Playing(), 0u);
}

// ---- pause -----------------------------------------------------------------------------

TEST_F(AudioSourceTest, PauseHoldsThePlaceAndUnPauseGoesOn) {
  source->Play();
  rt.RunFrames(10);
  source->Pause();
  EXPECT_FALSE(source->isPlaying());
  const float at = source->time();
  EXPECT_NEAR(at, 10.f / 60, 1e-4);
  rt.RunFrames(100);
  // Compared exactly, because a paused place must not drift at all, even over more frames than the
  // clip lasts.
  EXPECT_EQ(source->time(), at);
  const AudioWorld::ChannelInfo* ch = ChannelOf("Half", false);
  ASSERT_NE(ch, nullptr) << "a paused sound keeps its channel";
  EXPECT_TRUE(ch->paused);
  source->UnPause();
  EXPECT_TRUE(source->isPlaying());
  rt.RunFrames(19);
  EXPECT_TRUE(source->isPlaying());
  rt.Frame();  // 10 + 20 frames played
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, PlayOnAPausedSourceResumesIt) {
  source->Play();
  rt.RunFrames(10);
  source->Pause();
  rt.RunFrames(5);
  // The clip is unchanged, so Play carries on from frame 10 instead of going back to zero.
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 10.f / 60, 1e-4);
  // With another clip it starts that one instead.
  source->Pause();
  source->clip = blip;
  // The paused clip is dropped along with its place, and its channel is released to make way for
  // the new one.
  source->Play();
  EXPECT_EQ(source->time(), 0.f);
  EXPECT_NE(ChannelOf("Blip", false), nullptr);
  EXPECT_EQ(ChannelOf("Half", false), nullptr);
}

TEST_F(AudioSourceTest, GlobalPauseFreezesEverySoundButKeepsIsPlaying) {
  source->Play();
  source->PlayOneShot(blip);
  rt.RunFrames(3);
  AudioListener::SetPause(true);
  EXPECT_TRUE(AudioListener::pause());
  rt.RunFrames(120);
  // Unlike Pause on a single source, the global pause leaves isPlaying true, though 120 frames is
  // longer than either clip.
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 3.f / 60, 1e-4);
  ASSERT_EQ(Playing(), 2u);
  for (const auto& ch : world().Channels()) EXPECT_TRUE(ch.paused) << ch.clip;
  // A sound started in the pause waits for its end too.
  AudioSource* other = GameObject::Create("Other")->AddComponent<AudioSource>();
  other->clip = blip;
  other->Play();
  // Ten times the blip's length, so it would have ended long ago if its clock ran during the
  // pause.
  rt.RunFrames(60);
  EXPECT_TRUE(other->isPlaying());
  AudioListener::SetPause(false);
  // With the 3 frames from before the pause, the one-shot has now played 5 of its 6.
  rt.RunFrames(2);
  EXPECT_NE(ChannelOf("Blip", true), nullptr) << "the one-shot had 3 of its 6 frames left";
  rt.Frame();
  EXPECT_EQ(ChannelOf("Blip", true), nullptr);
  EXPECT_TRUE(other->isPlaying());
  // The other source started at zero when the pause ended: 2 + 1 + 3 frames make its 6.
  rt.RunFrames(3);
  EXPECT_FALSE(other->isPlaying());
  // 3 frames before the pause and 6 after it; the 180 paused frames do not count.
  EXPECT_NEAR(source->time(), 9.f / 60, 1e-4);
}

// ---- one-shots -------------------------------------------------------------------------

TEST_F(AudioSourceTest, OneShotPlaysItsLengthWithoutChangingIsPlaying) {
  source->PlayOneShot(blip, 0.5f);
  EXPECT_FALSE(source->isPlaying());
  const AudioWorld::ChannelInfo* ch = ChannelOf("Blip", true);
  ASSERT_NE(ch, nullptr);
  // The one-shot's own scale times the source's volume, which is 1 here.
  EXPECT_FLOAT_EQ(ch->volume, 0.5f);
  EXPECT_EQ(ch->source, "Speaker");
  rt.RunFrames(5);
  EXPECT_NE(ChannelOf("Blip", true), nullptr);
  rt.Frame();
  EXPECT_EQ(ChannelOf("Blip", true), nullptr);
}

TEST_F(AudioSourceTest, OneShotsOverlapEachOtherAndTheClip) {
  source->Play();
  for (int i = 0; i < 3; ++i) source->PlayOneShot(blip);
  // The clip and three copies of the same one-shot hold a channel each, so a new one-shot does not
  // cut off an earlier one.
  EXPECT_EQ(Playing(), 4u);
  EXPECT_TRUE(source->isPlaying());
  source->Stop();  // stops the one-shots as well
  EXPECT_EQ(Playing(), 0u);
  source->PlayOneShot(nullptr);
  EXPECT_EQ(Playing(), 0u);
}

TEST_F(AudioSourceTest, ManyOneShotsGrowTheMixer) {
  // More than the mixer starts with, so it has to add channels; none of the sounds may be dropped
  // or replace another.
  const int count = AudioWorld::kInitialChannels + 8;
  for (int i = 0; i < count; ++i) source->PlayOneShot(half);
  EXPECT_EQ(Playing(), size_t(count));
  EXPECT_GE(world().channelCount(), count);
  rt.RunFrames(30);
  EXPECT_EQ(Playing(), 0u);
}

// ---- volume, mute and groups -----------------------------------------------------------

TEST_F(AudioSourceTest, MuteSilencesPlayingSoundsButTheyGoOn) {
  source->volume = 0.5f;
  source->Play();
  source->PlayOneShot(half);
  const AudioWorld::ChannelInfo* main = ChannelOf("Half", false);
  ASSERT_NE(main, nullptr);
  // Mixer volumes run from 0 to 128, so 0.5 becomes 64.
  EXPECT_EQ(main->mixerVolume, 64);

  source->mute = true;
  // A change to the source's fields reaches sounds that are already playing with the next frame.
  rt.Frame();
  EXPECT_TRUE(source->isPlaying());
  for (const auto& ch : world().Channels()) {
    EXPECT_EQ(ch.volume, 0.f) << (ch.oneShot ? "one-shot" : "clip");
    EXPECT_EQ(ch.mixerVolume, 0) << (ch.oneShot ? "one-shot" : "clip");
  }
  source->mute = false;
  rt.Frame();
  // Back to 64 for both, so muting left the source's volume alone, and that volume applies to
  // one-shots as well.
  for (const auto& ch : world().Channels()) EXPECT_EQ(ch.mixerVolume, 64);
}

TEST_F(AudioSourceTest, VolumeChangesReachPlayingSounds) {
  source->Play();
  source->volume = 0.25f;
  rt.Frame();
  const AudioWorld::ChannelInfo* ch = ChannelOf("Half", false);
  ASSERT_NE(ch, nullptr);
  // 0.25 of 128.
  EXPECT_EQ(ch->mixerVolume, 32);
  source->volume = 7;  // out of range: full volume
  rt.Frame();
  EXPECT_EQ(ChannelOf("Half", false)->mixerVolume, 128);
}

TEST_F(AudioSourceTest, MixerGroupVolumeScalesItsSourcesAtOnce) {
  AudioMixerGroupPtr sfx = world().FindGroup("SFX");
  ASSERT_NE(sfx, nullptr);
  ASSERT_NE(world().FindGroup("Music"), nullptr);
  AudioSource* music = GameObject::Create("Music")->AddComponent<AudioSource>();
  music->clip = half;
  music->outputAudioMixerGroup = world().FindGroup("Music");
  source->outputAudioMixerGroup = sfx;
  source->volume = 0.8f;
  source->Play();
  music->Play();

  // No frame runs before the checks: a group's volume acts on playing sounds at once, while the
  // source's own fields wait for the next frame.
  sfx->SetVolume(0.5f);
  const AudioWorld::ChannelInfo* effect = ChannelOf("Half", false);
  ASSERT_NE(effect, nullptr);
  // Looks up by source name because both sources play the same clip, which ChannelOf could not
  // tell apart. The -1 for no match equals none of the volumes expected below.
  auto volumeOf = [&](const std::string& sourceName) {
    for (const auto& ch : world().Channels())
      if (ch.source == sourceName) return ch.mixerVolume;
    return -1;
  };
  // 0.8 * 0.5 * 128 is 51.2, which becomes 51.
  EXPECT_EQ(volumeOf("Speaker"), 51);  // 0.8 * 0.5 of 128
  EXPECT_EQ(volumeOf("Music"), 128);   // another group is untouched
  sfx->SetVolume(0);
  EXPECT_EQ(volumeOf("Speaker"), 0);
  EXPECT_TRUE(source->isPlaying());
  // Values above 1 are held to full volume.
  sfx->SetVolume(3);
  EXPECT_FLOAT_EQ(sfx->volume(), 1.f);

  AudioMixerGroupPtr voices = world().AddGroup("Voices", 0.5f);
  // Adding a name that exists returns the group already there instead of a second one.
  EXPECT_EQ(world().AddGroup("Voices"), voices);
  EXPECT_EQ(world().FindGroup("Voices"), voices);
}

TEST_F(AudioSourceTest, GlobalVolumeScalesEverything) {
  source->Play();
  source->PlayOneShot(half, 0.5f);
  AudioListener::SetVolume(0.5f);
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0.5f);
  std::vector<int> volumes;
  for (const auto& ch : world().Channels()) volumes.push_back(ch.mixerVolume);
  // Relies on channels being listed in the order they were started: the clip at 0.5 * 128 = 64,
  // then the one-shot at half of that.
  EXPECT_EQ(volumes, (std::vector<int>{64, 32}));
}

TEST_F(AudioSourceTest, ContentNamesMixerGroupsByName) {
  const FieldType* type = FieldTypeOf<AudioMixerGroupPtr>();
  ASSERT_EQ(type->kind, FieldKind::AssetRef);
  AudioMixerGroupPtr group;
  std::string error;
  ASSERT_TRUE(type->assignAsset(&group, "Music", error)) << error;
  EXPECT_EQ(group, world().FindGroup("Music"));
  EXPECT_EQ(type->readAsset(&group), "Music");
  // Names are matched by exact case, so "Sfx" does not find "SFX", and the error lists the groups
  // that do exist.
  EXPECT_FALSE(type->assignAsset(&group, "Sfx", error));
  EXPECT_EQ(error, "no audio mixer group 'Sfx' (groups: Music, SFX)");
}

TEST_F(AudioSourceTest, DeclaresItsFieldsForContent) {
  const RecordType* type = TypeRegistry::Instance().Find<AudioSource>();
  ASSERT_NE(type, nullptr);
  // These strings are the names content uses, so renaming a field or method breaks the data that
  // refers to it.
  for (const char* field :
       {"clip", "volume", "pitch", "loop", "mute", "playOnAwake", "outputAudioMixerGroup"})
    EXPECT_NE(type->FindField(field), nullptr) << field;
  for (const char* method : {"Play", "Stop", "Pause", "UnPause"})
    EXPECT_NE(type->FindMethod(method), nullptr) << method;
}

// ---- lifecycle -------------------------------------------------------------------------

TEST_F(AudioSourceTest, PlayOnAwakePlaysWhenEnabledAndDisablingStops) {
  GameObject* go = GameObject::Create("Jingle");
  // Inactive first, so the clip is in place before the source is enabled; play on awake is on by
  // default.
  go->SetActive(false);
  AudioSource* s = go->AddComponent<AudioSource>();
  s->clip = half;
  EXPECT_FALSE(s->isPlaying());
  go->SetActive(true);
  EXPECT_TRUE(s->isPlaying());
  s->SetEnabled(false);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(Playing(), 0u);

  s->playOnAwake = false;
  // Enabling again does not bring back the sound that disabling stopped; with playOnAwake off, it
  // stays silent.
  s->SetEnabled(true);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, DisabledSourceRefusesToPlay) {
  source->SetEnabled(false);
  LogCapture cap;
  source->Play();
  source->PlayOneShot(blip);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(Playing(), 0u);
  // The warning names the game object, here the fixture's "Speaker".
  EXPECT_TRUE(cap.Contains(LogLevel::Warning,
                           "AudioSource: cannot play a disabled audio source (Speaker)"));
}

TEST_F(AudioSourceTest, DestroyedSourceFreesItsChannels) {
  // The loop would never end by itself and the one-shot has 30 frames to run, so empty channels
  // after one frame can only come from the destroy.
  source->loop = true;
  source->Play();
  source->PlayOneShot(half);
  Destroy(speaker);
  EXPECT_EQ(Playing(), 2u) << "alive until the end of the frame";
  rt.Frame();
  EXPECT_EQ(Playing(), 0u);
}

TEST(AudioSourceNoDevice, WithoutADeviceSourcesStillFollowTheClipLength) {
  Runtime first(testing_support::QuietOptions());
  // Asking for the world here makes the first runtime open the mixer before the second one tries.
  ASSERT_TRUE(first.Global<AudioWorld>().hasDevice());
  {
    // The mixer is one per process; a second runtime alive at the same time gets none.
    Runtime second(testing_support::QuietOptions());
    // Opened before the second world is first asked for, because the message checked below is
    // logged from that point on.
    LogCapture cap;
    AudioWorld& world = second.Global<AudioWorld>();
    EXPECT_FALSE(world.hasDevice());
    EXPECT_TRUE(cap.ContainsSubstring("the mixer is already open"));
    // New objects go to the current runtime, which is now the second one.
    AudioSource* s = GameObject::Create("Mime")->AddComponent<AudioSource>();
    s->clip = ClipOf("Quiet", 0.5);
    s->Play();
    s->PlayOneShot(ClipOf("Blip", 0.1));
    ASSERT_EQ(world.Channels().size(), 2u);
    // -1 marks a sound that no mixer is playing.
    EXPECT_EQ(world.Channels()[0].mixerVolume, -1);
    // Timing does not need a device: the 0.5 s clip still ends on frame 30, and the blip's channel
    // has been freed by then too.
    second.RunFrames(29);
    EXPECT_TRUE(s->isPlaying());
    second.Frame();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(world.Channels().empty());
  }
  // The first runtime is current again and still has its device.
  EXPECT_TRUE(first.Global<AudioWorld>().hasDevice());
}

}  // namespace
}  // namespace engine
