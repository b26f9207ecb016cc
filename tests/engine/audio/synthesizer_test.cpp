/*
 * Renders small JSON definitions to samples and measures the result, instead of comparing it with
 * stored audio. Text goes through Parse and RenderSound, and the tests then look at frame counts,
 * at the loudest sample in a time window, or at the number of zero crossings, which stands in for
 * pitch and brightness. Envelope levels, note names and ramps are also tested directly, without
 * rendering. The expected frame counts assume 44100 frames per second, so a different sample rate
 * would mean recalculating them. The only shared data are constants, so the tests can run in any
 * order.
 */
#include "engine/audio/synthesizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/sound_definition.h"

namespace engine {
namespace {

// A refused definition marks the test as failed and prints the errors, but the function still
// returns the empty definition: GoogleTest's ASSERT macros cannot be used in a function that
// returns a value. Look at the first failure, as later ones may only follow from it.
SoundDefinition Parse(const std::string& text) {
  SoundDefinition def;
  std::vector<std::string> errors;
  EXPECT_TRUE(ParseSoundDefinition(text, "test.json", def, errors))
      << ::testing::PrintToString(errors);
  return def;
}

RenderedSound Render(const std::string& text) { return RenderSound(Parse(text)); }

// Loudest sample of a channel between two times.
float PeakBetween(const RenderedSound& s, double from, double to, int channel = 0) {
  // Times are cut down to whole frames and held inside the sound, so a window may reach past
  // either end. The start frame is included and the end frame is not: 0.2 to 0.3 s covers frames
  // 8820 to 13229.
  int64_t a = std::max<int64_t>(0, int64_t(from * kSynthSampleRate));
  int64_t b = std::min<int64_t>(s.frames(), int64_t(to * kSynthSampleRate));
  // Stays 0 when the window holds no frames, so an upper-bound check passes on an empty window; a
  // lower-bound check does not.
  float peak = 0;
  // Samples are interleaved by channel: in a stereo sound, channel 1 of frame 2 is sample 2 * 2 +
  // 1 = 5.
  for (int64_t i = a; i < b; ++i)
    peak = std::max(peak, std::fabs(s.samples[size_t(i * s.channels + channel)]));
  return peak;
}

// Counts sign changes between neighbouring frames of the first channel. Zero counts as positive,
// so silence gives no crossings and a sample that is exactly 0 is not counted twice. A steady tone
// gives about two per cycle.
int64_t ZeroCrossings(const RenderedSound& s, double from, double to) {
  // Starts at frame 1 at the earliest, because each frame is compared with the one before it.
  int64_t a = std::max<int64_t>(1, int64_t(from * kSynthSampleRate));
  int64_t b = std::min<int64_t>(s.frames(), int64_t(to * kSynthSampleRate));
  int64_t n = 0;
  for (int64_t i = a; i < b; ++i)
    if ((s.samples[size_t(i * s.channels)] >= 0) != (s.samples[size_t((i - 1) * s.channels)] >= 0))
      ++n;
  return n;
}

// ---- lengths ---------------------------------------------------------------------------

struct LengthCase {
  // Free text here, unlike a test name; the name function after the table makes it acceptable.
  const char* what;
  const char* json;
  // Counted per channel, so a stereo sound of 11025 frames holds 22050 samples.
  int64_t frames;
  int channels;
};

class SynthLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(SynthLengthTest, RendersTheDefinedLength) {
  const LengthCase& c = GetParam();
  RenderedSound s = Render(c.json);
  EXPECT_EQ(s.channels, c.channels);
  EXPECT_EQ(s.frames(), c.frames);
  // Rules out a sample buffer that does not match the reported frames and channels.
  EXPECT_EQ(s.samples.size(), size_t(c.frames * c.channels));
}

// Lengths are seconds times 44100. Three repeats 0.1 s apart start the last hit at 0.2 s, and its
// 0.05 s end it at 0.25 s, or 11025 frames. At tempo 240 a beat lasts 0.25 s, so the pattern "x:1
// r:1" takes 0.5 s and three rounds take 1.5 s, or 66150 frames: the rest counts although each hit
// sounds for only 0.05 s. A layer tempo of 60 overrides the sound's 120, so two beats last 2 s.
INSTANTIATE_TEST_SUITE_P(
    Definitions, SynthLengthTest,
    ::testing::Values(
        LengthCase{"one layer", R"({"layers":[{"wave":"sine","frequency":440,"duration":0.5}]})",
                   22050, 1},
        LengthCase{"the latest layer ends the sound",
                   R"({"layers":[{"wave":"sine","frequency":440,"duration":0.1},
                      {"wave":"noise","start":0.25,"duration":0.25}]})",
                   22050, 1},
        LengthCase{"repeats",
                   R"({"layers":[{"wave":"square","frequency":440,"duration":0.05,
                      "repeat":{"count":3,"interval":0.1}}]})",
                   11025, 1},
        LengthCase{"repeats back to back without an interval",
                   R"({"layers":[{"wave":"square","frequency":440,"duration":0.1,
                      "repeat":{"count":4}}]})",
                   17640, 1},
        LengthCase{"notes at the sound's tempo, trailing rest included",
                   R"({"tempo":120,"layers":[{"wave":"triangle","notes":"C4:1 E4:0.5 r:0.5"}]})",
                   44100, 1},
        LengthCase{"a repeated note pattern",
                   R"({"tempo":240,"layers":[{"wave":"noise","duration":0.05,"notes":"x:1 r:1",
                      "repeat":{"count":3}}]})",
                   66150, 1},
        LengthCase{"a layer's own tempo",
                   R"({"tempo":120,"layers":[{"wave":"sine","tempo":60,"notes":["A4:1","A4:1"]}]})",
                   88200, 1},
        LengthCase{"an explicit length cuts a longer layer",
                   R"({"length":0.3,"layers":[{"wave":"sine","frequency":440,"duration":2}]})",
                   13230, 1},
        LengthCase{"an explicit length pads with silence",
                   R"({"length":1,"layers":[{"wave":"sine","frequency":440,"duration":0.1}]})",
                   44100, 1},
        LengthCase{
            "stereo",
            R"({"channels":2,"layers":[{"wave":"saw","frequency":220,"duration":0.25,"pan":-1}]})",
            11025, 2}),
    [](const ::testing::TestParamInfo<LengthCase>& tp) {
      std::string name = tp.param.what;
      // GoogleTest accepts only letters, digits and underscores here, so spaces, commas and
      // apostrophes are replaced. The cast is needed because isalnum is undefined for negative
      // char values. Two descriptions that differ only in punctuation would end up with the same
      // name.
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// ---- envelopes -------------------------------------------------------------------------

struct EnvelopeCase {
  Envelope env;
  float t;
  float duration;
  float level;
};

class EnvelopeLevelTest : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(EnvelopeLevelTest, GivesTheLevelOfItsStage) {
  const EnvelopeCase& c = GetParam();
  EXPECT_NEAR(EnvelopeLevel(c.env, c.t, c.duration), c.level, 1e-4f)
      << "t=" << c.t << " of " << c.duration;
}

// Attack 0.1 s, decay 0.1 s, sustain level 0.5, release 0.2 s. In a voice of 1 s the attack ends
// at 0.1, the decay at 0.2, and the release runs from 0.8 to 1.
const Envelope kAdsr{0.1f, 0.1f, 0.5f, 0.2f};

// The release is counted back from the end of the voice. In the mid-decay case it starts at 1 -
// 0.4 = 0.6 s, when the decay is (0.6 - 0.2) / 0.6 = 2/3 done and the level is 1/3; halfway
// through the release, at 0.8 s, half of that is left: 1/6. In the last three cases attack and
// release ask for 2 s of a 1 s voice, so each shrinks to 0.5 s and the peak falls at 0.5 s.
INSTANTIATE_TEST_SUITE_P(
    Stages, EnvelopeLevelTest,
    ::testing::Values(EnvelopeCase{kAdsr, 0.f, 1.f, 0.f},      // starts silent
                      EnvelopeCase{kAdsr, 0.05f, 1.f, 0.5f},   // halfway up the attack
                      EnvelopeCase{kAdsr, 0.1f, 1.f, 1.f},     // peak at the end of the attack
                      EnvelopeCase{kAdsr, 0.15f, 1.f, 0.75f},  // halfway down the decay
                      EnvelopeCase{kAdsr, 0.5f, 1.f, 0.5f},    // sustain
                      EnvelopeCase{kAdsr, 0.9f, 1.f, 0.25f},   // halfway through the release
                      EnvelopeCase{kAdsr, 1.f, 1.f, 0.f},      // ends silent
                      EnvelopeCase{kAdsr, 2.f, 1.f, 0.f},      // and stays so
                      // No attack: starts at the peak; no decay: straight at the sustain level.
                      EnvelopeCase{{0, 0.2f, 0.5f, 0.1f}, 0.f, 1.f, 1.f},
                      EnvelopeCase{{0, 0, 0.6f, 0.1f}, 0.f, 1.f, 0.6f},
                      // No release: holds its level to the last moment.
                      EnvelopeCase{{0.01f, 0, 0.8f, 0}, 0.999f, 1.f, 0.8f},
                      // A release that starts mid-decay falls from where the level is.
                      EnvelopeCase{{0.2f, 0.6f, 0, 0.4f}, 0.8f, 1.f, 1.f / 6},
                      // Attack and release longer than the voice shrink to fit it.
                      EnvelopeCase{{1.f, 0, 1, 1.f}, 0.25f, 1.f, 0.5f},
                      EnvelopeCase{{1.f, 0, 1, 1.f}, 0.5f, 1.f, 1.f},
                      EnvelopeCase{{1.f, 0, 1, 1.f}, 0.75f, 1.f, 0.5f}));

TEST(SynthEnvelope, RenderedToneFollowsItsEnvelopeFromSilenceToSilence) {
  RenderedSound s = Render(R"({"layers":[{"wave":"sine","frequency":1000,"duration":0.5,
      "envelope":{"attack":0.05,"decay":0.05,"sustain":0.5,"release":0.1}}]})");
  // One millisecond holds a whole cycle at 1 kHz, so its peak is the envelope's level.
  EXPECT_LT(PeakBetween(s, 0, 0.001), 0.03f);
  EXPECT_NEAR(PeakBetween(s, 0.049, 0.051), 1.f, 0.03f);
  EXPECT_NEAR(PeakBetween(s, 0.2, 0.3), 0.5f, 0.02f);
  EXPECT_NEAR(PeakBetween(s, 0.449, 0.451), 0.25f, 0.03f);
  // At 0.499 s the release has 1 ms of its 100 ms left, so the level is at most 0.5 * 0.01 =
  // 0.005, under the limit.
  EXPECT_LT(PeakBetween(s, 0.499, 0.5), 0.01f);
}

// ---- pitch, waves and filters ----------------------------------------------------------

class SynthWaveTest : public ::testing::TestWithParam<const char*> {};

// 441 Hz gives exactly 100 frames per cycle at 44100, so the expected count is 2 * 441 = 882; the
// tolerance of 3 covers the crossings at the edges. Attack and release are 0 so that the tone has
// its full level over the whole second.
TEST_P(SynthWaveTest, PlaysAtItsFrequency) {
  RenderedSound s =
      Render(std::string(R"({"layers":[{"wave":")") + GetParam() +
             R"(","frequency":441,"duration":1,"envelope":{"attack":0,"release":0}}]})");
  // Two zero crossings per cycle.
  EXPECT_NEAR(double(ZeroCrossings(s, 0, 1)), 882.0, 3.0);
  EXPECT_GT(PeakBetween(s, 0, 1), 0.9f);
  // No waveform may go beyond full scale; the check before it makes sure that the tone is not
  // merely quiet.
  EXPECT_LE(PeakBetween(s, 0, 1), 1.f);
}

// Noise is left out because it has no steady pitch to count.
INSTANTIATE_TEST_SUITE_P(Waves, SynthWaveTest,
                         ::testing::Values("sine", "square", "saw", "triangle"));

// Pitch is measured in windows of 0.05 s, short enough for the sweep to move little within them.
// The middle window also tells the curves apart: an exponential sweep passes 400 Hz there and
// gives about 40 crossings, while a linear one would be at 500 Hz and give about 50, outside the
// tolerance of 4.
TEST(SynthPitch, SweepRisesFromItsStartToItsEndFrequency) {
  RenderedSound s = Render(R"({"layers":[{"wave":"sine","frequency":{"from":200,"to":800},
      "duration":1,"envelope":{"attack":0,"release":0}}]})");
  EXPECT_NEAR(double(ZeroCrossings(s, 0, 0.05)), 2 * 200 * 0.05, 4.0);
  EXPECT_NEAR(double(ZeroCrossings(s, 0.95, 1)), 2 * 800 * 0.05, 6.0);
  // Exponential by default: the middle of the sweep is the geometric mean, 400 Hz.
  EXPECT_NEAR(double(ZeroCrossings(s, 0.475, 0.525)), 2 * 400 * 0.05, 4.0);
}

TEST(SynthPitch, NotesAndTransposeSetThePitch) {
  // Tempo 60 makes a beat one second long, so each note fills one measuring window. The count only
  // comes out right if the tone sounds for the whole beat, hence gate 1 and no attack or release.
  RenderedSound s = Render(R"({"tempo":60,"layers":[{"wave":"sine","notes":"A4:1 A5:1",
      "gate":1,"transpose":-12,"envelope":{"attack":0,"release":0}}]})");
  EXPECT_NEAR(double(ZeroCrossings(s, 0, 1)), 440.0, 3.0);  // A4 an octave down: 220 Hz
  EXPECT_NEAR(double(ZeroCrossings(s, 1, 2)), 880.0, 3.0);  // A5 an octave down: 440 Hz
}

// Without an interval the second repeat starts where the first ends, at 0.5 s. Twelve semitones
// double 220 Hz to 440 Hz, so half a second gives 220 crossings and then 440.
TEST(SynthPitch, RepeatTransposesEachRepeat) {
  RenderedSound s = Render(R"({"layers":[{"wave":"sine","frequency":220,"duration":0.5,
      "envelope":{"attack":0,"release":0},"repeat":{"count":2,"transpose":12}}]})");
  EXPECT_NEAR(double(ZeroCrossings(s, 0, 0.5)), 220.0, 3.0);
  EXPECT_NEAR(double(ZeroCrossings(s, 0.5, 1)), 440.0, 3.0);
}

TEST(SynthFilter, LowPassTakesTheHighsOutOfNoiseAndHighPassTheLows) {
  // The filter is a piece of JSON that starts with a comma, or is empty. The raw string leaves the
  // layer object open, and the closing brackets are added after the filter. Seed and duration are
  // the same in all three sounds, so only the filter differs.
  auto noise = [](const char* filter) {
    return Render(std::string(R"({"seed":5,"layers":[{"wave":"noise","duration":0.5)") + filter +
                  "}]}");
  };
  RenderedSound white = noise("");
  RenderedSound low = noise(R"(,"lowPass":200)");
  RenderedSound high = noise(R"(,"highPass":8000)");
  const int64_t w = ZeroCrossings(white, 0, 0.5), l = ZeroCrossings(low, 0, 0.5),
                h = ZeroCrossings(high, 0, 0.5);
  EXPECT_LT(l * 4, w);  // a dark rumble crosses zero far less often
  EXPECT_GT(h, w);      // a hiss crosses more often
}

TEST(SynthMix, PanAndPeakShapeTheMix) {
  RenderedSound left = Render(R"({"channels":2,"layers":[{"wave":"sine","frequency":440,
      "duration":0.2,"pan":-1}]})");
  EXPECT_GT(PeakBetween(left, 0, 0.2, 0), 0.9f);
  // Must be exactly 0: at full left no trace of the layer may leak into the right channel.
  EXPECT_EQ(PeakBetween(left, 0, 0.2, 1), 0.f);

  RenderedSound normalised = Render(R"({"peak":0.5,"layers":[{"wave":"square","frequency":100,
      "duration":0.2,"volume":3}]})");
  // The layer's volume of 3 must not matter, because "peak" scales the finished mix until its
  // loudest sample is 0.5.
  EXPECT_NEAR(PeakBetween(normalised, 0, 0.2), 0.5f, 1e-5f);

  // Two identical square waves add up in phase and are doubled again by the volume, so the mix
  // goes well past full scale before it is clamped.
  RenderedSound loud = Render(R"({"volume":2,"layers":[{"wave":"square","frequency":100,
      "duration":0.2},{"wave":"square","frequency":100,"duration":0.2}]})");
  EXPECT_EQ(PeakBetween(loud, 0, 0.2), 1.f);  // clamped, never beyond
}

// ---- determinism -----------------------------------------------------------------------

const char* kNoisy = R"({"seed":7,"layers":[
    {"wave":"noise","duration":0.3,"lowPass":{"from":4000,"to":300}},
    {"wave":"noise","frequency":900,"duration":0.3,"tremolo":{"rate":20,"depth":0.5}},
    {"wave":"saw","frequency":{"from":300,"to":90},"duration":0.3,"vibrato":{"rate":6,"depth":1}}]})";

TEST(SynthDeterminism, SameDefinitionGivesTheSameSamples) {
  RenderedSound a = Render(kNoisy);
  RenderedSound b = Render(kNoisy);
  ASSERT_EQ(a.samples.size(), b.samples.size());
  // Compares the samples exactly, without a tolerance: filters, sweeps, vibrato and tremolo are
  // all in this definition and must all repeat to the bit.
  EXPECT_TRUE(a.samples == b.samples);
}

TEST(SynthDeterminism, TheSeedChoosesTheNoise) {
  std::string other = kNoisy;
  // Both texts are 8 characters long, so only the digit changes. The spelling must match kNoisy
  // exactly; if it is not found, replace throws out_of_range.
  other.replace(other.find("\"seed\":7"), 8, "\"seed\":8");
  RenderedSound a = Render(kNoisy);
  RenderedSound b = Render(other);
  // With equal lengths, a difference below can only come from the sample values.
  ASSERT_EQ(a.samples.size(), b.samples.size());
  EXPECT_FALSE(a.samples == b.samples);
}

TEST(SynthDeterminism, RepeatedHitsAreNotCopiesOfEachOther) {
  RenderedSound s = Render(R"({"layers":[{"wave":"noise","duration":0.1,"repeat":{"count":2},
      "envelope":{"attack":0,"release":0}}]})");
  // One hit of 0.1 s in mono is 4410 samples, and the next follows directly. With no attack or
  // release both hits have the same envelope, so the noise itself has to differ.
  std::vector<float> first(s.samples.begin(), s.samples.begin() + 4410);
  std::vector<float> second(s.samples.begin() + 4410, s.samples.begin() + 8820);
  EXPECT_FALSE(first == second);
}

// ---- note names and ramps --------------------------------------------------------------

TEST(SynthNotes, NamesGiveEqualTemperedPitches) {
  struct Case {
    const char* name;
    float hz;
  };
  // A4 is the reference at 440 Hz and each semitone is a factor of 2^(1/12); C4 lies nine below,
  // which gives 261.626 Hz. F#3 and Gb3 name the same pitch, lower-case letters are accepted, and
  // the octave may be -1.
  for (Case c :
       {Case{"A4", 440.f}, Case{"A5", 880.f}, Case{"C4", 261.626f}, Case{"F#3", 184.997f},
        Case{"Gb3", 184.997f}, Case{"Bb2", 116.541f}, Case{"c5", 523.251f}, Case{"C-1", 8.176f}}) {
    float hz = 0;
    EXPECT_TRUE(NoteFrequency(c.name, hz)) << c.name;
    EXPECT_NEAR(hz, c.hz, 0.01f) << c.name;
  }
  // Refused are an empty name, an unknown letter, a missing octave (also after a sharp), octaves
  // 10 and -2, the octave in front, and anything left over after a complete name.
  for (const char* bad : {"", "H4", "C", "C10", "A#", "4A", "Cb-2", "A4x"}) {
    float hz = 0;
    EXPECT_FALSE(NoteFrequency(bad, hz)) << bad;
  }
}

TEST(SynthNotes, RampCurvesMeetInTheirEndpoints) {
  Ramp linear{100, 400, RampCurve::Linear, true};
  Ramp exponential{100, 400, RampCurve::Exponential, true};
  EXPECT_FLOAT_EQ(linear.At(0), 100);
  // Halfway, the linear ramp adds half the difference, 100 + 150 = 250, while the exponential one
  // multiplies by the square root of the ratio, 100 * 2 = 200.
  EXPECT_FLOAT_EQ(linear.At(0.5f), 250);
  EXPECT_FLOAT_EQ(linear.At(1), 400);
  EXPECT_FLOAT_EQ(exponential.At(0), 100);
  EXPECT_NEAR(exponential.At(0.5f), 200, 1e-3);
  EXPECT_NEAR(exponential.At(1), 400, 1e-3);
}

}  // namespace
}  // namespace engine
