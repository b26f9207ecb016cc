/*
 * Checks how JSON text becomes a SoundDefinition and how faulty text is refused. One parameterised
 * test takes a table of broken definitions and compares the start of the first message, while the
 * single tests cover several problems in one text, a definition with nearly all its fields set,
 * and a file that does not exist. Each test passes its own output and error list to the parser, so
 * no state is shared and the order of the tests does not matter. The messages are part of what is
 * tested: rewording one in the parser means changing the table here.
 */
#include "engine/audio/sound_definition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

struct BadCase {
  // Used unchanged as the last part of the test's name, so it must be unique in the table and hold
  // only letters, digits and underscores, as GoogleTest requires.
  const char* what;
  const char* json;
  // The first error must start with this (messages go on to list what is allowed).
  const char* error;
};

// Carries no state of its own; it only ties the table of cases to the test body below.
class BadDefinitionTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadDefinitionTest, IsRefusedWithAnErrorNamingTheFileAndField) {
  const BadCase& c = GetParam();
  SoundDefinition def;
  // 77 appears in none of the cases, so a change can be told from a leftover. The case "no_layers"
  // gives a tempo of 100, for example, which would show up here if the parser wrote fields out
  // before it had checked the whole text.
  def.tempo = 77;  // a refused definition leaves the output as it was
  std::vector<std::string> errors;
  EXPECT_FALSE(ParseSoundDefinition(c.json, "Sounds/Broken.json", def, errors));
  // Has to stop the test on failure, since errors[0] is read next.
  ASSERT_FALSE(errors.empty());
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test: the result is 0 for a match and npos for anything else.
  EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << "got: " << errors[0];
  EXPECT_EQ(def.tempo, 77);
  // In "no_duration" the first layer is valid and only the second is at fault, so this also shows
  // that the good layers of a refused definition are not handed over.
  EXPECT_TRUE(def.layers.empty());
}

// Each text breaks one rule and is otherwise acceptable, so the first error is the one meant.
// Messages count layers from 0 but notes from 1: "C4:1 H4:1" fails at note 2 of layers[0]. The
// last two cases separate two limits. Start 50 plus duration 20 ends at 70 s, past the 60 s a
// sound may last. Thirty voices of 30 s, one second apart, end at 29 + 30 = 59 s, which is
// allowed, but add up to 900 s of voices, more than the 600 s limit.
INSTANTIATE_TEST_SUITE_P(
    Definitions, BadDefinitionTest,
    ::testing::Values(
        BadCase{"not_json", R"({"layers": [)", "Sounds/Broken.json: line 1, column "},
        BadCase{"root_not_object", R"([1, 2])",
                "Sounds/Broken.json: expected a JSON object for engine::SoundDefinitionFile"},
        BadCase{"no_layers", R"({"tempo": 100})",
                "Sounds/Broken.json: layers: missing or empty (a sound needs at least one layer)"},
        BadCase{"empty_layers", R"({"layers": []})",
                "Sounds/Broken.json: layers: missing or empty (a sound needs at least one layer)"},
        BadCase{"unknown_top_field", R"({"tempi": 90, "layers": [{"wave":"noise","duration":1}]})",
                "Sounds/Broken.json: engine::SoundDefinitionFile: unknown field 'tempi' of "
                "engine::SoundDefinitionFile"},
        BadCase{"channels", R"({"channels": 3, "layers": [{"wave":"noise","duration":1}]})",
                "Sounds/Broken.json: channels: 3 is out of range (1 to 2)"},
        BadCase{"seed_not_whole", R"({"seed": 1.5, "layers": [{"wave":"noise","duration":1}]})",
                "Sounds/Broken.json: engine::SoundDefinitionFile, field 'seed': expected an "
                "integer, got a number; keeping the default"},
        BadCase{"volume_and_peak", R"({"volume": 1, "peak": 0.8,
                                       "layers": [{"wave":"noise","duration":1}]})",
                "Sounds/Broken.json: peak: give either \"volume\" or \"peak\", not both"},
        BadCase{"layer_not_object", R"({"layers": ["sine"]})",
                "Sounds/Broken.json: engine::SoundDefinitionFile, field 'layers'[0]: expected an "
                "object, got a string"},
        BadCase{"no_wave", R"({"layers": [{"frequency": 440, "duration": 1}]})",
                "Sounds/Broken.json: layers[0].wave: missing (sine, square, saw, triangle, noise)"},
        BadCase{"unknown_wave",
                R"({"layers": [{"wave": "sinus", "frequency": 440, "duration": 1}]})",
                "Sounds/Broken.json: layers[0].wave: unknown wave \"sinus\" (sine, square, saw, "},
        BadCase{"misspelt_field",
                R"({"layers": [{"wave": "noise", "duration": 1, "lowpass": 300}]})",
                "Sounds/Broken.json: engine::SoundDefinitionFile, field 'layers'[0]: unknown field "
                "'lowpass' of engine::SoundLayerFile"},
        BadCase{"no_duration", R"({"layers": [{"wave":"noise","duration":1}, {"wave":"noise"}]})",
                "Sounds/Broken.json: layers[1].duration: missing (a layer without notes needs a "
                "duration in seconds)"},
        BadCase{"no_pitch", R"({"layers": [{"wave": "square", "duration": 1}]})",
                "Sounds/Broken.json: layers[0].frequency: missing (a tone that does not follow "
                "notes needs a pitch)"},
        BadCase{"hit_needs_pitch", R"({"layers": [{"wave": "sine", "notes": "C4:1 x:1"}]})",
                "Sounds/Broken.json: layers[0].frequency: missing"},
        BadCase{"frequency_text",
                R"({"layers": [{"wave":"sine","frequency":"high","duration":1}]})",
                "Sounds/Broken.json: layers[0].frequency: unknown note \"high\""},
        BadCase{"frequency_range", R"({"layers": [{"wave":"sine","frequency":0,"duration":1}]})",
                "Sounds/Broken.json: layers[0].frequency: 0 is out of range (1 to 20000)"},
        BadCase{"sweep_without_from", R"({"layers": [{"wave":"sine","frequency":{"to":200},
                                                      "duration":1}]})",
                "Sounds/Broken.json: layers[0].frequency.from: missing"},
        BadCase{"sweep_curve", R"({"layers": [{"wave":"sine","duration":1,
                                  "frequency":{"from":100,"to":200,"curve":"log"}}]})",
                "Sounds/Broken.json: layers[0].frequency.curve: expected \"linear\" or "
                "\"exponential\", got \"log\""},
        BadCase{"attack_text", R"({"layers": [{"wave":"noise","duration":1,
                                  "envelope":{"attack":"fast"}}]})",
                "Sounds/Broken.json: engine::SoundDefinitionFile, field 'layers'[0], field "
                "'envelope', field 'attack': expected a number, "
                "got a string"},
        BadCase{"sustain_range", R"({"layers": [{"wave":"noise","duration":1,
                                    "envelope":{"sustain":2}}]})",
                "Sounds/Broken.json: layers[0].envelope.sustain: 2 is out of range (0 to 1)"},
        BadCase{"envelope_field", R"({"layers": [{"wave":"noise","duration":1,
                                     "envelope":{"hold":0.1}}]})",
                "Sounds/Broken.json: engine::SoundDefinitionFile, field 'layers'[0], field "
                "'envelope': unknown field 'hold' of "
                "engine::SoundEnvelopeFile"},
        BadCase{"filter_range", R"({"layers": [{"wave":"noise","duration":1,"lowPass":5}]})",
                "Sounds/Broken.json: layers[0].lowPass: 5 is out of range (10 to 20000)"},
        BadCase{"repeat_count", R"({"layers": [{"wave":"noise","duration":0.1,
                                   "repeat":{"count":0}}]})",
                "Sounds/Broken.json: layers[0].repeat.count: 0 is out of range (1 to 256)"},
        BadCase{"tremolo_depth", R"({"layers": [{"wave":"noise","duration":1,
                                    "tremolo":{"rate":5,"depth":2}}]})",
                "Sounds/Broken.json: layers[0].tremolo.depth: 2 is out of range (0 to 1)"},
        BadCase{"unknown_note", R"({"layers": [{"wave":"sine","notes":"C4:1 H4:1"}]})",
                "Sounds/Broken.json: layers[0].notes: note 2 'H4:1': unknown note 'H4'"},
        BadCase{"unknown_chord_note", R"({"layers": [{"wave":"sine","notes":"C4+Q4:2"}]})",
                "Sounds/Broken.json: layers[0].notes: note 1 'C4+Q4:2': unknown note 'Q4'"},
        BadCase{"note_length", R"({"layers": [{"wave":"sine","notes":["C4:1", "E4:0"]}]})",
                "Sounds/Broken.json: layers[0].notes: note 2 'E4:0': its length '0' is not a "
                "number of beats"},
        BadCase{"notes_type", R"({"layers": [{"wave":"sine","notes":42}]})",
                "Sounds/Broken.json: layers[0].notes: expected a text of notes"},
        BadCase{"notes_empty", R"({"layers": [{"wave":"sine","notes":"  "}]})",
                "Sounds/Broken.json: layers[0].notes: holds no notes"},
        BadCase{"too_long", R"({"layers": [{"wave":"noise","start":50,"duration":20}]})",
                "Sounds/Broken.json: layers[0]: ends at 70 s, sounds may last at most 60 s"},
        BadCase{"too_many_voices", R"({"layers": [{"wave":"noise","duration":30,
                                      "repeat":{"count":30,"interval":1}}]})",
                "Sounds/Broken.json: layers: its voices sound for 900 s in all, at most 600 s"}),
    [](const ::testing::TestParamInfo<BadCase>& tp) { return std::string(tp.param.what); });

// The parser must go on after a fault, so that an author sees the problems of a text in one go.
// The faults sit in the top level, the first layer and the second layer, and the errors are
// expected in that order.
TEST(SoundDefinitionParse, ReportsEveryProblemOfAFileAtOnce) {
  SoundDefinition def;
  std::vector<std::string> errors;
  EXPECT_FALSE(ParseSoundDefinition(
      R"({"channels": 5, "layers": [{"wave": "sinus", "duration": 1},
                                    {"wave": "noise", "duration": -1}]})",
      "Sounds/Two.json", def, errors));
  // The exact count matters as much as the texts. Layer 0 has no frequency either, which is an
  // error of its own for a known tone such as "square", but with an unknown wave it must not add a
  // fourth message. The assertion also guards the indexing below.
  ASSERT_EQ(errors.size(), 3u) << ::testing::PrintToString(errors);
  EXPECT_EQ(errors[0], "Sounds/Two.json: channels: 5 is out of range (1 to 2)");
  // Compared by its start only, because the message goes on to list the known waves.
  EXPECT_EQ(errors[1].rfind("Sounds/Two.json: layers[0].wave: unknown wave \"sinus\"", 0), 0u);
  EXPECT_EQ(errors[2], "Sounds/Two.json: layers[1].duration: -1 is out of range (0.001 to 60)");
}

// The values differ from the neighbouring ones where a mix-up is likely: tempo is 90 for the sound
// and 120 for the layer, seed is 9 and 3. The sound gives "peak" and no "volume", since the two
// together are refused. The "comment" key must be accepted without an error.
TEST(SoundDefinitionParse, ReadsEveryField) {
  SoundDefinition def;
  std::vector<std::string> errors;
  // Stops the test if the text is refused, because a refused definition has no layers to look at;
  // the collected errors are printed to show why.
  ASSERT_TRUE(ParseSoundDefinition(R"({
      "comment": "all of it", "channels": 2, "peak": 0.7, "seed": 9, "tempo": 90, "length": 3,
      "layers": [{
        "name": "lead", "wave": "square", "frequency": {"from": "A4", "to": 220, "curve": "linear"},
        "duty": 0.25, "volume": 0.5, "start": 0.5, "duration": 0.2,
        "envelope": {"attack": 0.01, "decay": 0.02, "sustain": 0.3, "release": 0.04},
        "lowPass": {"from": 4000, "to": 500}, "highPass": 80,
        "vibrato": {"rate": 5, "depth": 0.5}, "tremolo": {"rate": 8, "depth": 0.25},
        "pan": -0.5, "transpose": 12, "detune": -7,
        "repeat": {"count": 2, "interval": 1, "transpose": 2, "volumeStep": 0.5},
        "notes": ["C4:0.5 E4+G4:1", "r:0.5 x"], "tempo": 120, "gate": 0.5, "seed": 3
      }]})",
                                   "all.json", def, errors))
      << ::testing::PrintToString(errors);
  EXPECT_EQ(def.channels, 2);
  EXPECT_FLOAT_EQ(def.peak, 0.7f);
  EXPECT_EQ(def.seed, 9u);
  EXPECT_FLOAT_EQ(def.tempo, 90);
  EXPECT_FLOAT_EQ(def.length, 3);
  // Guards the reference to layers[0] on the next line.
  ASSERT_EQ(def.layers.size(), 1u);
  const SoundLayer& l = def.layers[0];
  EXPECT_EQ(l.name, "lead");
  EXPECT_EQ(l.wave, Waveform::Square);
  // A sweep may mix note names and numbers: "A4" is turned into 440 Hz, while the end is given as
  // plain 220.
  EXPECT_FLOAT_EQ(l.frequency.from, 440);
  EXPECT_FLOAT_EQ(l.frequency.to, 220);
  EXPECT_EQ(l.frequency.curve, RampCurve::Linear);
  EXPECT_FLOAT_EQ(l.duty, 0.25f);
  EXPECT_FLOAT_EQ(l.start, 0.5f);
  // The layer has both a duration and notes; the flag records that the duration was given, so it
  // must be set even when notes are present.
  EXPECT_TRUE(l.hasDuration);
  EXPECT_FLOAT_EQ(l.envelope.sustain, 0.3f);
  EXPECT_FLOAT_EQ(l.envelope.release, 0.04f);
  EXPECT_TRUE(l.lowPass.set);
  EXPECT_FLOAT_EQ(l.lowPass.to, 500);
  // The text gives a single number, 80, instead of a from/to pair; it must arrive as the start of
  // the ramp.
  EXPECT_FLOAT_EQ(l.highPass.from, 80);
  EXPECT_FLOAT_EQ(l.vibrato.depth, 0.5f);
  EXPECT_FLOAT_EQ(l.tremolo.rate, 8);
  EXPECT_FLOAT_EQ(l.pan, -0.5f);
  EXPECT_FLOAT_EQ(l.transpose, 12);
  EXPECT_FLOAT_EQ(l.detune, -7);
  EXPECT_EQ(l.repeat.count, 2);
  EXPECT_FLOAT_EQ(l.repeat.volumeStep, 0.5f);
  // The two strings of the array form one sequence: "C4:0.5" and "E4+G4:1" from the first, "r:0.5"
  // and "x" from the second, which makes four. The checks below index into it, hence the
  // assertion.
  ASSERT_EQ(l.notes.size(), 4u);
  EXPECT_FLOAT_EQ(l.notes[0].beats, 0.5f);
  EXPECT_EQ(l.notes[1].frequencies.size(), 2u);  // a chord
  EXPECT_TRUE(l.notes[2].rest);
  EXPECT_FALSE(l.notes[3].rest);  // "x": the layer's own pitch, one beat
  EXPECT_TRUE(l.notes[3].frequencies.empty());
  EXPECT_FLOAT_EQ(l.notes[3].beats, 1);
  EXPECT_FLOAT_EQ(l.gate, 0.5f);
  // The layer's own seed, kept apart from the 9 of the whole sound.
  EXPECT_EQ(l.seed, 3u);
}

// Loading from disk reports a missing file through the same error list instead of throwing. One
// error is expected, so the failed read must not be followed by complaints about empty or broken
// JSON. Only the path is looked for, which leaves the wording free.
TEST(SoundDefinitionParse, MissingFileIsNamed) {
  SoundDefinition def;
  std::vector<std::string> errors;
  EXPECT_FALSE(LoadSoundDefinitionFile("/nonexistent/Sounds/Gone.json", def, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("/nonexistent/Sounds/Gone.json"), std::string::npos) << errors[0];
}

}  // namespace
}  // namespace engine
