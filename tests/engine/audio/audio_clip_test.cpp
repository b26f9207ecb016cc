/*
 * Checks how content paths become audio clips, both for the game's own sounds and for small files
 * written on the spot. One group scans the content folder for sound names, loads them under a
 * quiet Runtime and measures the decoded samples. The other points a Runtime at a temporary
 * folder, writes a good, broken or absent file there, and compares the clip with the captured log.
 * A Runtime is alive in every test while clips are loaded or created, and log captures are opened
 * before the call whose messages are checked.
 */
#include "engine/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_world.h"
#include "engine/content/type_registry.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/json/bounded_json.h"
#include "tests/support/test_runtime.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// An ofstream does not create folders, so the parents come first. The stream is a temporary that
// closes at the end of its statement, so the whole text is on disk before a test calls Load.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A 16-bit PCM WAV file, written by hand so the test needs nothing but the engine.
void WriteWav(const fs::path& path, int rate, int channels, const std::vector<int16_t>& samples) {
  fs::create_directories(path.parent_path());
  std::ofstream f(path, std::ios::binary);
  // Both lambdas copy an integer's bytes as they lie in memory, which on a little-endian machine
  // is the order a WAV header needs.
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  // Two bytes per sample, with the samples of all channels counted: 11025 mono samples give 22050
  // bytes.
  const uint32_t bytes = uint32_t(samples.size() * 2);
  f.write("RIFF", 4);
  // The RIFF size counts what follows this field: 4 bytes of "WAVE", 8 + 16 of the format chunk
  // and 8 of the data chunk's header make 36, then the samples.
  u32(36 + bytes);
  f.write("WAVEfmt ", 8);
  // Size of the format chunk, the six fields up to "data" (2 + 2 + 4 + 4 + 2 + 2). The 1 after it
  // means uncompressed PCM.
  u32(16);
  u16(1);
  u16(uint16_t(channels));
  u32(uint32_t(rate));
  // Bytes per second, then bytes per frame. For 22050 Hz mono these are 44100 and 2.
  u32(uint32_t(rate * channels * 2));
  u16(uint16_t(channels * 2));
  u16(16);
  f.write("data", 4);
  u32(bytes);
  f.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(bytes));
}

// Largest distance from zero over all channels. Working in int lets a sample of -32768 count as
// 32768, which int16_t cannot hold. A clip with no samples gives 0.
int Peak(const AudioClip& clip) {
  int peak = 0;
  for (int16_t s : clip.data()) peak = std::max(peak, std::abs(int(s)));
  return peak;
}

// ---- the game's own sounds -------------------------------------------------------------

// Every "Sounds/..." text anywhere in a JSON value.
void CollectSoundPaths(const nlohmann::json& j, std::set<std::string>& out) {
  // Iterating an object yields its values, so keys are not collected. The rfind at position 0 is a
  // prefix test, and numbers, booleans and nulls fall through both branches. The set drops names
  // that several entries share.
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if (s.rfind("Sounds/", 0) == 0) out.insert(s);
  } else if (j.is_array() || j.is_object()) {
    for (const auto& item : j) CollectSoundPaths(item, out);
  }
}

// Looks at the JSON files directly inside Data, not in its subfolders.
std::set<std::string> CataloguedSounds() {
  std::set<std::string> paths;
  for (const auto& entry : fs::directory_iterator(testing_support::ContentDir() + "/Data")) {
    if (entry.path().extension() != ".json") continue;
    nlohmann::json j;
    std::string error;
    // An ASSERT cannot be used in a function that returns a value, so an unreadable catalogue is
    // recorded as a failure and the scan goes on.
    EXPECT_TRUE(ParseJsonFile(entry.path().string(), j, error)) << error;
    CollectSoundPaths(j, paths);
  }
  return paths;
}

// Turns files under Sounds into the names Load takes: relative to the content root, with forward
// slashes and no extension, so <root>/Sounds/Music/X.json becomes "Sounds/Music/X".
std::vector<std::string> AuthoredSounds() {
  std::vector<std::string> paths;
  const fs::path root = testing_support::ContentDir();
  for (const auto& entry : fs::recursive_directory_iterator(root / "Sounds"))
    if (entry.path().extension() == ".json") {
      fs::path rel = fs::relative(entry.path(), root);
      rel.replace_extension();
      paths.push_back(rel.generic_string());
    }
  // Directory iteration has no fixed order; sorting keeps the order of failures the same between
  // runs.
  std::sort(paths.begin(), paths.end());
  return paths;
}

class GameSoundsTest : public ::testing::Test {
 protected:
  Runtime rt{testing_support::QuietOptions()};
};

TEST_F(GameSoundsTest, EverySoundTheCataloguesNameLoadsWithoutErrors) {
  std::set<std::string> paths = CataloguedSounds();
  // The sound catalogue alone names a voice per enemy kind and two dozen game sounds.
  ASSERT_GE(paths.size(), 37u);
  // One name from the top level and one from a subfolder, as proof that the scan found real
  // entries before the loop relies on it.
  ASSERT_TRUE(paths.count("Sounds/Bite"));
  ASSERT_TRUE(paths.count("Sounds/Voices/Overseer"));
  for (const std::string& path : paths) {
    // A new capture per sound, so that a message counts against the path that caused it.
    LogCapture cap;
    AudioClipPtr clip = AudioClip::Load(path);
    ASSERT_NE(clip, nullptr) << path;
    EXPECT_TRUE(clip->valid()) << path;
    EXPECT_EQ(cap.Count(LogLevel::Error), 0u) << path;
    EXPECT_EQ(cap.Count(LogLevel::Warning), 0u) << path;
  }
}

TEST_F(GameSoundsTest, EveryAuthoredSoundIsShortAudibleAndUnclipped) {
  std::vector<std::string> paths = AuthoredSounds();
  // Without this, an empty folder would pass because the loop has nothing to check.
  ASSERT_FALSE(paths.empty());
  for (const std::string& path : paths) {
    LogCapture cap;
    AudioClipPtr clip = AudioClip::Load(path);
    ASSERT_NE(clip, nullptr) << path;
    EXPECT_EQ(cap.Count(LogLevel::Error), 0u) << path;
    EXPECT_EQ(clip->frequency(), 44100);
    EXPECT_EQ(clip->name(), fs::path(path).filename().string());
    EXPECT_EQ(clip->path(), path);
    const bool music = path.rfind("Sounds/Music/", 0) == 0;
    // Effects are short and punchy; music loops are longer, but not endless.
    EXPECT_LE(clip->length(), music ? 30.f : 2.5f) << path;
    EXPECT_GE(clip->length(), 0.05f) << path;
    const int peak = Peak(*clip);
    // The integer division gives 8191, so the loudest sample must reach at least a quarter of full
    // scale.
    EXPECT_GT(peak, 32767 / 4) << path << " is nearly silent";
    // A sample at the 16-bit limit, on either side of zero, is taken as a sign of clipping.
    EXPECT_LT(peak, 32767) << path << " clips";
  }
}

TEST_F(GameSoundsTest, MusicLoopsAreStereoAndLastWholeBars) {
  int loops = 0;
  for (const std::string& path : AuthoredSounds()) {
    if (path.rfind("Sounds/Music/", 0) != 0) continue;
    ++loops;
    nlohmann::json def;
    std::string error;
    ASSERT_TRUE(ParseJsonFile(testing_support::ContentDir() + "/" + path + ".json", def, error))
        << error;
    // The length is checked against the definition's own tempo, or 120 where it names none.
    const double tempo = def.value("tempo", 120.0);
    AudioClipPtr clip = AudioClip::Load(path);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->channels(), 2) << path;
    // A loop that ends mid-bar stumbles every time it comes round.
    const double bars = clip->length() * tempo / 60.0 / 4.0;
    EXPECT_NEAR(bars, std::round(bars), 1e-3) << path;
    EXPECT_GE(std::round(bars), 4) << path;
  }
  EXPECT_GE(loops, 2);  // menu and gameplay at least
}

TEST_F(GameSoundsTest, LoadingTwiceGivesTheSameClip) {
  AudioClipPtr first = AudioClip::Load("Sounds/pickCoin");
  ASSERT_NE(first, nullptr);
  // Compares the pointers, so a second clip with equal samples would fail.
  EXPECT_EQ(AudioClip::Load("Sounds/pickCoin"), first);
  EXPECT_NE(AudioClip::Load("Sounds/pickKey"), first);
}

TEST(GameSoundsDeterminism, ASoundIsTheSameInEveryRun) {
  std::vector<int16_t> first;
  {
    // This Runtime ends with the block, before the next one starts. The samples are copied into a
    // vector outside it, so the comparison does not depend on the first clip living on.
    Runtime rt(testing_support::QuietOptions());
    first = AudioClip::Load("Sounds/destrucion_glass_window")->data();
  }
  Runtime rt(testing_support::QuietOptions());
  EXPECT_TRUE(AudioClip::Load("Sounds/destrucion_glass_window")->data() == first);
}

// ---- broken and other content ----------------------------------------------------------

class ClipContentTest : public ::testing::Test {
 protected:
  ClipContentTest() : dir_(testing_support::MakeTempDir("audio-clips")), rt(Options()) {}
  ~ClipContentTest() override {
    // The error_code overload keeps a failed cleanup from throwing out of the destructor. The
    // folder goes while rt is still alive, since members are destroyed after this body.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  RuntimeOptions Options() {
    RuntimeOptions o = testing_support::QuietOptions(dir_);
    // Emptied so that generated content does not mix with the files a test writes into dir_.
    o.generatedContentDirs.clear();
    return o;
  }

  // Must stay declared before rt: members are initialised in this order, and Options() reads dir_
  // while rt is being built.
  std::string dir_;
  Runtime rt;
};

TEST_F(ClipContentTest, BrokenDefinitionPlaysAsShortSilenceAndNamesFileAndField) {
  WriteFile(fs::path(dir_) / "Sounds/Broken.json",
            R"({"layers": [{"wave": "sine", "frequency": 440, "duration": 0.5,
                           "envelope": {"attack": "soft"}}]})");
  const std::string file = dir_ + "/Sounds/Broken.json";
  LogCapture cap;
  AudioClipPtr clip = AudioClip::Load("Sounds/Broken");
  ASSERT_NE(clip, nullptr);
  // One bad field turns the whole sound into silence: the clip is not null, but it is invalid and
  // has the fixed silent length instead of the 0.5 s in the definition.
  EXPECT_FALSE(clip->valid());
  EXPECT_NEAR(clip->length(), AudioClip::kSilenceSeconds, 1e-4);
  EXPECT_EQ(Peak(*clip), 0);
  EXPECT_TRUE(cap.Contains(LogLevel::Error,
                           "AudioClip: " + file +
                               ": engine::SoundDefinitionFile, field 'layers'[0], field "
                               "'envelope', field 'attack': expected a number, got a string; "
                               "keeping the default"));
  EXPECT_TRUE(cap.Contains(LogLevel::Error,
                           "AudioClip: 'Sounds/Broken' could not be built; it plays as silence"));
  // Same path, same (silent) clip, without logging it all again.
  cap.Clear();
  EXPECT_EQ(AudioClip::Load("Sounds/Broken"), clip);
  EXPECT_EQ(cap.Count(LogLevel::Error), 0u);
}

TEST_F(ClipContentTest, UnreadableJsonIsNamedToo) {
  // The text stops in the middle of a value, so this fails in the JSON parser, before any field
  // can be checked.
  WriteFile(fs::path(dir_) / "Sounds/Cut.json", R"({"layers": [{"wave": )");
  LogCapture cap;
  AudioClipPtr clip = AudioClip::Load("Sounds/Cut");
  ASSERT_NE(clip, nullptr);
  EXPECT_FALSE(clip->valid());
  EXPECT_TRUE(cap.ContainsSubstring("AudioClip: " + dir_ + "/Sounds/Cut.json: line 1"));
}

TEST_F(ClipContentTest, MissingSoundGivesNoClipAndAnError) {
  LogCapture cap;
  // A path with no file gives null, not the silent clip a broken file gives, and the miss must not
  // be remembered or the load below would fail.
  EXPECT_EQ(AudioClip::Load("Sounds/Nowhere"), nullptr);
  EXPECT_TRUE(cap.ContainsSubstring("AudioClip: no sound at 'Sounds/Nowhere'"));
  // Added later (a hot fix of the content), it loads on the next call.
  WriteFile(fs::path(dir_) / "Sounds/Nowhere.json",
            R"({"layers": [{"wave": "noise", "duration": 0.2}]})");
  AudioClipPtr clip = AudioClip::Load("Sounds/Nowhere");
  ASSERT_NE(clip, nullptr);
  EXPECT_TRUE(clip->valid());
}

TEST_F(ClipContentTest, PathsOutsideTheContentFolderAreRefused) {
  LogCapture cap;
  EXPECT_EQ(AudioClip::Load("../Sounds/Escape"), nullptr);
  EXPECT_TRUE(cap.ContainsSubstring("leaves the content folder"));
  EXPECT_EQ(AudioClip::Load("/etc/passwd"), nullptr);
  EXPECT_TRUE(cap.ContainsSubstring("is absolute"));
}

TEST_F(ClipContentTest, WavFileIsReadAndResampledTo44100) {
  std::vector<int16_t> samples(11025);  // half a second at 22.05 kHz
  // A 441 Hz sine at 22050 Hz takes 50 samples per cycle and peaks at 16000, about half of full
  // scale.
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = int16_t(16000 * std::sin(6.283185307 * 441.0 * double(i) / 22050.0));
  WriteWav(fs::path(dir_) / "Sounds/Beep.wav", 22050, 1, samples);
  LogCapture cap;
  AudioClipPtr clip = AudioClip::Load("Sounds/Beep");
  ASSERT_NE(clip, nullptr);
  EXPECT_TRUE(clip->valid());
  EXPECT_EQ(cap.Count(LogLevel::Error), 0u);
  EXPECT_EQ(clip->channels(), 1);
  EXPECT_EQ(clip->frequency(), 44100);
  EXPECT_NEAR(clip->length(), 0.5, 0.01);
  // Resampling may shift the peak a little, so anything from 14800 to 17200 passes.
  EXPECT_NEAR(Peak(*clip), 16000, 1200);
}

TEST_F(ClipContentTest, NotAWavIsSilenceWithAnError) {
  WriteFile(fs::path(dir_) / "Sounds/Fake.wav", "this is not a wave file");
  LogCapture cap;
  AudioClipPtr clip = AudioClip::Load("Sounds/Fake");
  ASSERT_NE(clip, nullptr);
  EXPECT_FALSE(clip->valid());
  EXPECT_TRUE(cap.ContainsSubstring("AudioClip: " + dir_ + "/Sounds/Fake.wav: not a WAV file"));
}

TEST_F(ClipContentTest, ContentFieldsNameClipsByPath) {
  WriteFile(fs::path(dir_) / "Sounds/Ping.json",
            R"({"layers": [{"wave": "sine", "frequency": 880, "duration": 0.1}]})");
  const FieldType* type = FieldTypeOf<AudioClipPtr>();
  ASSERT_EQ(type->kind, FieldKind::AssetRef);
  AudioClipPtr field;
  std::string error;
  // Assigning by name must give the same shared clip as Load, and reading the field gives the path
  // back, so the name survives a round trip.
  ASSERT_TRUE(type->assignAsset(&field, "Sounds/Ping", error)) << error;
  EXPECT_EQ(field, AudioClip::Load("Sounds/Ping"));
  EXPECT_EQ(type->readAsset(&field), "Sounds/Ping");

  LogCapture cap;
  AudioClipPtr missing;
  EXPECT_FALSE(type->assignAsset(&missing, "Sounds/Absent", error));
  EXPECT_EQ(error, "audio clip 'Sounds/Absent' could not be loaded");
}

TEST(AudioClipCreate, ClipMadeInCodeKeepsItsSamples) {
  Runtime rt(testing_support::QuietOptions());
  // Interleaved left and right, so six values make three frames; samples() counts frames, not
  // values.
  std::vector<float> samples = {0.f, 0.5f, -0.5f, 1.f, -1.f, 2.f};  // 3 stereo frames
  AudioClipPtr clip = AudioClip::Create("Code", samples, 2);
  EXPECT_EQ(clip->name(), "Code");
  EXPECT_EQ(clip->path(), "");
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->samples(), 3);
  EXPECT_NEAR(clip->length(), 3.0 / 44100, 1e-9);
  std::vector<float> back = clip->GetData();
  ASSERT_EQ(back.size(), 6u);
  // Index 1 is the right channel of the first frame. The tolerance leaves room for 16-bit storage,
  // whose steps are about 0.00003.
  EXPECT_NEAR(back[1], 0.5f, 1e-4);
  EXPECT_NEAR(back[4], -1.f, 1e-4);
  EXPECT_NEAR(back[5], 1.f, 1e-4);  // beyond full scale: clamped
}

}  // namespace
}  // namespace engine
