#pragma once
// SoundDefinition: the game's own sounds as data (content/Sounds/NAME.json, format in
// docs/audio.md). A definition is a list of layers mixed together; each layer is one
// instrument voice (a waveform with a pitch, an envelope, filters and modulation) that
// sounds once, a few times (repeat), or along a sequence of notes at a tempo. The
// synthesiser (synthesizer.h) turns a definition into PCM.
//
// Parsing checks every field: unknown fields, wrong types and out-of-range values are
// errors that name the source and the field ("<file>: layers[1].envelope.attack: ...").

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class Waveform : int32_t { Sine, Square, Saw, Triangle, Noise };

enum class RampCurve : int32_t { Linear, Exponential };

// A value that moves from `from` to `to` over a voice (a pitch sweep, a filter sweep).
// A constant has from == to.
struct Ramp {
  float from = 0;
  float to = 0;
  RampCurve curve = RampCurve::Exponential;
  bool set = false;  // false: the layer has no such value (no filter, white noise)

  // The value at progress u in [0, 1] through the voice.
  float At(float u) const;
};

// Attack, decay and release in seconds; sustain is a level in [0, 1]. The release ends
// exactly at the end of the voice; with attack 0 the voice starts at full level.
struct Envelope {
  float attack = 0.002f;
  float decay = 0;
  float sustain = 1;
  float release = 0.01f;
};

// Vibrato: rate in Hz, depth in semitones. Tremolo: rate in Hz, depth in [0, 1] (the
// share of the level it takes away at its lowest).
struct Modulation {
  float rate = 0;
  float depth = 0;
};

// Plays the layer `count` times, `interval` seconds apart; each repeat shifts the pitch by
// `transpose` semitones and multiplies the volume by `volumeStep`. For a note sequence the
// interval defaults to the sequence's length (a pattern played over and over).
struct Repeat {
  int32_t count = 1;
  float interval = -1;  // < 0: not given
  float transpose = 0;
  float volumeStep = 1;
};

// One step of a note sequence: a rest, a hit at the layer's own pitch, or one or more
// pitches sounding together (a chord).
struct Note {
  float beats = 1;
  bool rest = false;
  std::vector<float> frequencies;  // Hz; empty and !rest: the layer's own pitch ("x")
};

struct SoundLayer {
  std::string name;  // optional, for readers of the content
  Waveform wave = Waveform::Sine;
  Ramp frequency;     // Hz. Noise: the rate at which new random values are drawn (unset: white)
  float duty = 0.5f;  // square waves: share of the cycle spent high
  float volume = 1;
  float start = 0;     // seconds from the start of the sound
  float duration = 0;  // seconds each voice sounds (release included)
  bool hasDuration = false;
  Envelope envelope;
  Ramp lowPass;   // one-pole low-pass cutoff in Hz
  Ramp highPass;  // one-pole high-pass cutoff in Hz
  Modulation vibrato;
  Modulation tremolo;
  float pan = 0;        // -1 left .. 1 right (stereo sounds only)
  float transpose = 0;  // semitones, applied to every pitch of the layer (notes too)
  float detune = 0;     // cents, likewise: two layers a few cents apart sound wide
  Repeat repeat;
  std::vector<Note> notes;  // empty: the layer sounds once per repeat
  float tempo = 0;          // beats per minute; 0: the sound's tempo
  float gate = 0.9f;        // notes without a duration sound for this share of their step
  uint32_t seed = 0;        // noise seed; 0: derived from the sound's seed and the layer index
};

struct SoundDefinition {
  int32_t channels = 1;  // 1 (mono) or 2 (stereo)
  float volume = 1;      // gain applied to the mix
  float peak = 0;        // > 0: the mix is scaled so its loudest sample is at this level
  uint32_t seed = 1;
  float tempo = 120;  // beats per minute, for note sequences
  float length = 0;   // seconds; 0: until the last voice (or sequence) ends
  std::vector<SoundLayer> layers;
};

// Bounds that keep a broken or hostile definition from exhausting memory or time.
inline constexpr float kMaxSoundSeconds = 60;
inline constexpr size_t kMaxSoundLayers = 64;
inline constexpr size_t kMaxNotesPerLayer = 4096;
inline constexpr int32_t kMaxRepeats = 256;

// Parses definition JSON. Returns false when anything is wrong, with one message per
// problem in `errors`, each starting with "<sourceName>: " and naming the field.
bool ParseSoundDefinition(std::string_view jsonText, const std::string& sourceName,
                          SoundDefinition& out, std::vector<std::string>& errors);
// Reads and parses a definition file; the file path is the source name.
bool LoadSoundDefinitionFile(const std::string& filePath, SoundDefinition& out,
                             std::vector<std::string>& errors);

// "A4" -> 440 Hz; sharps "F#3", flats "Bb2", octaves -1 to 9. False for anything else.
bool NoteFrequency(std::string_view name, float& hz);

}  // namespace engine
