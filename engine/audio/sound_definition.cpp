/*
 * Turns the JSON text of a sound into a SoundDefinition, or into a list of messages. The record
 * loader first fills plain structs whose unset numbers hold marker values; DefinitionReader then
 * checks ranges, reads the fields that take several shapes, and tests how the fields of a layer
 * fit together. Success is judged by whether the shared errors list has grown, so the helpers can
 * report and carry on. The caller's definition is replaced only when the whole file passed. Ramp
 * evaluation and note name conversion are here too.
 */
#include "engine/audio/sound_definition.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>

#include "engine/json/record_json.h"

namespace engine {

namespace {

using json = nlohmann::json;

// All voices of a sound together may not sound longer than this (ten minutes of voice
// time renders in well under a second; more is a mistake in the content).
constexpr double kMaxVoiceSeconds = 600;

// Keeps a quoted value short enough for a one-line message: anything over 40 characters is cut to
// 37 plus three dots.
std::string Describe(const json& v) {
  std::string text = v.dump();
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return text;
}

std::string FormatNumber(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string JoinKeys(std::initializer_list<const char*> keys) {
  std::string out;
  for (const char* k : keys) {
    if (!out.empty()) out += ", ";
    out += k;
  }
  return out;
}

// Markers for a field the file left out. NaN compares unequal even to itself, so it must be tested
// with isnan; zero would not do as a marker because it is a valid value for many fields.
constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();
constexpr int64_t kUnsetInt = std::numeric_limits<int64_t>::min();

}  // namespace

// A definition file as written: the record loader checks every field's name and type;
// the reader below checks ranges and what the fields mean together. Unset numbers are
// NaN (or the lowest integer); pitches, filters and notes take several shapes and are
// read as written.
struct SoundEnvelopeFile {
  float attack = kUnset, decay = kUnset, sustain = kUnset, release = kUnset;
};
struct SoundModulationFile {
  float rate = kUnset, depth = kUnset;
};
struct SoundRepeatFile {
  int64_t count = kUnsetInt;
  float interval = kUnset, transpose = kUnset, volumeStep = kUnset;
};
struct SoundLayerFile {
  // Accepts any JSON, as it is a remark for people; nothing below reads it.
  json comment;
  std::string name;
  // Members of type json stay null when the file leaves them out, which is how ReadLayer tells
  // absent from given.
  json wave;
  json frequency;
  float duty = kUnset, volume = kUnset, start = kUnset, duration = kUnset;
  SoundEnvelopeFile envelope;
  json lowPass, highPass;
  SoundModulationFile vibrato, tremolo;
  float pan = kUnset, transpose = kUnset, detune = kUnset;
  SoundRepeatFile repeat;
  json notes;
  float tempo = kUnset, gate = kUnset;
  int64_t seed = kUnsetInt;
};
struct SoundDefinitionFile {
  json comment;
  int64_t channels = kUnsetInt;
  float volume = kUnset, peak = kUnset, tempo = kUnset, length = kUnset;
  int64_t seed = kUnsetInt;
  std::vector<SoundLayerFile> layers;
};

// The strings are the names authors write in the file. DefinitionReader repeats them in its
// messages, so a renamed field has to change in both places.
ENGINE_REGISTER_RECORD(SoundEnvelopeFile) {
  t.Field("attack", &SoundEnvelopeFile::attack);
  t.Field("decay", &SoundEnvelopeFile::decay);
  t.Field("sustain", &SoundEnvelopeFile::sustain);
  t.Field("release", &SoundEnvelopeFile::release);
}
ENGINE_REGISTER_RECORD(SoundModulationFile) {
  t.Field("rate", &SoundModulationFile::rate);
  t.Field("depth", &SoundModulationFile::depth);
}
ENGINE_REGISTER_RECORD(SoundRepeatFile) {
  t.Field("count", &SoundRepeatFile::count);
  t.Field("interval", &SoundRepeatFile::interval);
  t.Field("transpose", &SoundRepeatFile::transpose);
  t.Field("volumeStep", &SoundRepeatFile::volumeStep);
}
ENGINE_REGISTER_RECORD(SoundLayerFile) {
  t.Field("comment", &SoundLayerFile::comment);
  t.Field("name", &SoundLayerFile::name);
  t.Field("wave", &SoundLayerFile::wave);
  t.Field("frequency", &SoundLayerFile::frequency);
  t.Field("duty", &SoundLayerFile::duty);
  t.Field("volume", &SoundLayerFile::volume);
  t.Field("start", &SoundLayerFile::start);
  t.Field("duration", &SoundLayerFile::duration);
  t.Field("envelope", &SoundLayerFile::envelope);
  t.Field("lowPass", &SoundLayerFile::lowPass);
  t.Field("highPass", &SoundLayerFile::highPass);
  t.Field("vibrato", &SoundLayerFile::vibrato);
  t.Field("tremolo", &SoundLayerFile::tremolo);
  t.Field("pan", &SoundLayerFile::pan);
  t.Field("transpose", &SoundLayerFile::transpose);
  t.Field("detune", &SoundLayerFile::detune);
  t.Field("repeat", &SoundLayerFile::repeat);
  t.Field("notes", &SoundLayerFile::notes);
  t.Field("tempo", &SoundLayerFile::tempo);
  t.Field("gate", &SoundLayerFile::gate);
  t.Field("seed", &SoundLayerFile::seed);
}
ENGINE_REGISTER_RECORD(SoundDefinitionFile) {
  t.Field("comment", &SoundDefinitionFile::comment);
  t.Field("channels", &SoundDefinitionFile::channels);
  t.Field("volume", &SoundDefinitionFile::volume);
  t.Field("peak", &SoundDefinitionFile::peak);
  t.Field("seed", &SoundDefinitionFile::seed);
  t.Field("tempo", &SoundDefinitionFile::tempo);
  t.Field("length", &SoundDefinitionFile::length);
  t.Field("layers", &SoundDefinitionFile::layers);
}

namespace {

// Walks one definition, collecting every problem instead of stopping at the first, so an
// author fixing a file sees all of its mistakes at once.
class DefinitionReader {
 public:
  DefinitionReader(const std::string& source, std::vector<std::string>& errors)
      : source_(source), errors_(errors) {}

  // Fills def, whose defaults stay in place for fields that are unset or rejected, because the
  // Number and Integer helpers write their output only on success. Returns true when this call
  // added no message.
  bool Read(const SoundDefinitionFile& root, SoundDefinition& def) {
    size_t before = errors_.size();
    int64_t c = 0;
    // The range check comes before the cast, so narrowing to 32 bits loses nothing.
    if (Integer(root.channels, "channels", 1, 2, c)) def.channels = int32_t(c);
    Number(root.volume, "volume", 0, 4, def.volume);
    // Testing the raw volume, not def.volume, tells a written volume from the default of 1.
    if (Number(root.peak, "peak", 0.01f, 1, def.peak) && !std::isnan(root.volume))
      Error("peak", "give either \"volume\" or \"peak\", not both");
    int64_t seed = 0;
    // The upper bound is the largest 32-bit unsigned value.
    if (Integer(root.seed, "seed", 0, 4294967295LL, seed)) def.seed = uint32_t(seed);
    // The tempo has to be read before the layers: their lengths in seconds are worked out from
    // def.tempo when they have no tempo of their own.
    Number(root.tempo, "tempo", 10, 2000, def.tempo);
    // The minimum is above 0 because 0 in the definition means that the length follows from the
    // voices.
    Number(root.length, "length", 0.001f, kMaxSoundSeconds, def.length);

    if (root.layers.empty()) {
      Error("layers", "missing or empty (a sound needs at least one layer)");
    } else if (root.layers.size() > kMaxSoundLayers) {
      Error("layers", "has " + std::to_string(root.layers.size()) + " layers, at most " +
                          std::to_string(kMaxSoundLayers) + " are allowed");
    } else {
      double voiceSeconds = 0;
      for (size_t i = 0; i < root.layers.size(); ++i) {
        SoundLayer layer;
        std::string path = "layers[" + std::to_string(i) + "]";
        if (ReadLayer(root.layers[i], path, def, layer)) {
          // Must run before the move on the next line, which empties the layer's notes.
          voiceSeconds += VoiceSeconds(layer, def);
          def.layers.push_back(std::move(layer));
        }
      }
      // The limit on where each layer ends does not bound the work, because voices may overlap. A
      // 60 s layer repeated 256 times at interval 0 still ends at 60 s, yet asks for 15360 s of
      // voice time.
      if (voiceSeconds > kMaxVoiceSeconds)
        Error("layers", "its voices sound for " + FormatNumber(voiceSeconds) +
                            " s in all, at most " + FormatNumber(kMaxVoiceSeconds) +
                            " s are allowed");
    }
    return errors_.size() == before;
  }

 private:
  void Error(const std::string& field, const std::string& what) {
    errors_.push_back(source_ + ": " + field + ": " + what);
  }

  static std::string Join(const std::string& path, const char* key) {
    return path.empty() ? std::string(key) : path + "." + key;
  }

  // Returns a pointer into obj, valid while obj is unchanged, or null when the key is absent.
  static const json* Find(const json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
  }

  // Only ramps need this: they reach the reader as raw JSON, so the record loader has not checked
  // the names inside them.
  void CheckKeys(const json& obj, const std::string& path,
                 std::initializer_list<const char*> known) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      bool ok = false;
      for (const char* k : known) ok = ok || it.key() == k;
      if (!ok)
        Error(Join(path, it.key().c_str()), "unknown field (known: " + JoinKeys(known) + ")");
    }
  }

  // For values still in JSON form, so the type is checked here as well as the range. out is left
  // alone on failure.
  bool Number(const json& v, const std::string& field, float min, float max, float& out) {
    if (!v.is_number()) {
      Error(field, "expected a number, got " + Describe(v));
      return false;
    }
    double d = v.get<double>();
    if (!(d >= min && d <= max)) {
      Error(field, FormatNumber(d) + " is out of range (" + FormatNumber(min) + " to " +
                       FormatNumber(max) + ")");
      return false;
    }
    out = float(d);
    return true;
  }

  // A number given in a record: false when unset or out of range (reported).
  bool Number(float v, const std::string& field, float min, float max, float& out) {
    if (std::isnan(v)) return false;
    // Written as a negated "inside" test, so that a value which compares false with everything
    // would also be rejected.
    if (!(v >= min && v <= max)) {
      Error(field, FormatNumber(v) + " is out of range (" + FormatNumber(min) + " to " +
                       FormatNumber(max) + ")");
      return false;
    }
    out = v;
    return true;
  }

  // Like Number: false for both unset and out of range, but only the latter adds a message.
  // Callers who need to know which must look at the errors.
  bool Integer(int64_t i, const std::string& field, int64_t min, int64_t max, int64_t& out) {
    if (i == kUnsetInt) return false;
    if (i < min || i > max) {
      Error(field, std::to_string(i) + " is out of range (" + std::to_string(min) + " to " +
                       std::to_string(max) + ")");
      return false;
    }
    out = i;
    return true;
  }

  // A value that is not a string equals neither name, so it ends in the error branch without a
  // separate type check.
  bool Curve(const json& v, const std::string& field, RampCurve& out) {
    if (v == "linear")
      out = RampCurve::Linear;
    else if (v == "exponential")
      out = RampCurve::Exponential;
    else {
      Error(field, "expected \"linear\" or \"exponential\", got " + Describe(v));
      return false;
    }
    return true;
  }

  // A number, a note name (pitches only), or {"from", "to", "curve"}.
  bool ReadRamp(const json& v, const std::string& field, float min, float max, bool notes,
                Ramp& out) {
    // Built in a local and copied to out only at the end, so a failed read leaves the layer's ramp
    // unset.
    Ramp r;
    r.set = true;
    if (v.is_string() && notes) {
      // Note names skip the range check. They give roughly 7.7 Hz (Cb-1) to 16744 Hz (B#9), which
      // lies within the 1 to 20000 Hz allowed for pitches.
      if (!NoteFrequency(v.get<std::string>(), r.from)) {
        Error(field, "unknown note " + Describe(v) + " (notes look like \"A4\", \"F#3\", \"Bb2\")");
        return false;
      }
      r.to = r.from;
    } else if (v.is_object()) {
      CheckKeys(v, field, {"from", "to", "curve"});
      const json* from = Find(v, "from");
      if (!from) {
        Error(field + ".from", "missing");
        return false;
      }
      // This call overwrites all of r, including to and curve, so "from" has to be read before the
      // other two. It also sets to equal to from, which makes the ramp constant when "to" is left
      // out. For {"from": "A4", "to": 220} r is first 440 to 440, then 440 to 220.
      if (!ReadRamp(*from, field + ".from", min, max, notes, r)) return false;
      if (const json* to = Find(v, "to")) {
        Ramp end;
        if (!ReadRamp(*to, field + ".to", min, max, notes, end)) return false;
        r.to = end.from;
      }
      if (const json* c = Find(v, "curve"))
        if (!Curve(*c, field + ".curve", r.curve)) return false;
    } else if (v.is_number()) {
      if (!Number(v, field, min, max, r.from)) return false;
      r.to = r.from;
    } else {
      Error(field, std::string("expected a number") + (notes ? ", a note name" : "") +
                       " or {\"from\", \"to\"}, got " + Describe(v));
      return false;
    }
    out = r;
    return true;
  }

  // The results of Number are ignored on purpose: an unset field keeps the default in Envelope,
  // and a bad one has already added the message that makes ReadLayer fail.
  void ReadEnvelope(const SoundEnvelopeFile& v, const std::string& field, Envelope& env) {
    Number(v.attack, field + ".attack", 0, kMaxSoundSeconds, env.attack);
    Number(v.decay, field + ".decay", 0, kMaxSoundSeconds, env.decay);
    Number(v.sustain, field + ".sustain", 0, 1, env.sustain);
    Number(v.release, field + ".release", 0, kMaxSoundSeconds, env.release);
  }

  // The depth limit is passed in because the unit differs: up to 12 semitones for vibrato, up to 1
  // as a share of the level for tremolo.
  void ReadModulation(const SoundModulationFile& v, const std::string& field, float maxDepth,
                      Modulation& m) {
    Number(v.rate, field + ".rate", 0, 100, m.rate);
    Number(v.depth, field + ".depth", 0, maxDepth, m.depth);
  }

  void ReadRepeat(const SoundRepeatFile& v, const std::string& field, Repeat& rep) {
    int64_t n = 1;
    if (Integer(v.count, field + ".count", 1, kMaxRepeats, n)) rep.count = int32_t(n);
    // When unset, interval stays at -1, which EndOfVoices takes as "one pass after the other". A
    // written 0 is different: all repeats start together.
    Number(v.interval, field + ".interval", 0, kMaxSoundSeconds, rep.interval);
    Number(v.transpose, field + ".transpose", -48, 48, rep.transpose);
    Number(v.volumeStep, field + ".volumeStep", 0, 2, rep.volumeStep);
  }

  // "C4:1 E4+G4:0.5 x:0.25 r:1": note (or chord, "x" for the layer's own pitch, "r" or "-"
  // for a rest), then ":" and its length in beats (1 when left out).
  void ReadNoteText(const std::string& text, const std::string& field, std::vector<Note>& notes,
                    size_t& tokenIndex) {
    // Appends to notes and advances tokenIndex, both of which carry on from earlier strings when
    // the notes are given as a list. The note numbers in messages and the note limit thus count
    // over the whole list.
    size_t pos = 0;
    while (pos < text.size()) {
      while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
      if (pos >= text.size()) break;
      size_t end = pos;
      while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
      std::string token = text.substr(pos, end - pos);
      // Moving on before the token is parsed lets each continue below skip a bad token and still
      // check the rest.
      pos = end;
      ++tokenIndex;
      std::string where = field + ": note " + std::to_string(tokenIndex) + " '" + token + "'";
      if (notes.size() >= kMaxNotesPerLayer) {
        errors_.push_back(source_ + ": " + field + ": more than " +
                          std::to_string(kMaxNotesPerLayer) + " notes");
        return;
      }
      Note note;
      std::string pitch = token;
      // Without a colon the whole token is the pitch, and beats keeps its default of 1.
      if (size_t colon = token.find(':'); colon != std::string::npos) {
        pitch = token.substr(0, colon);
        std::string len = token.substr(colon + 1);
        char* stop = nullptr;
        double beats = std::strtod(len.c_str(), &stop);
        // strtod stops at the first character it cannot use, so anything left over, as in "1x", is
        // an error. It also accepts "nan" and "inf"; the negated range test rejects both.
        if (len.empty() || *stop != '\0' || !(beats > 0 && beats <= 256)) {
          errors_.push_back(source_ + ": " + where + ": its length '" + len +
                            "' is not a number of beats (above 0, at most 256)");
          continue;
        }
        note.beats = float(beats);
      }
      if (pitch == "r" || pitch == "-") {
        // A rest keeps its beats, so it still moves the sequence forward in time.
        note.rest = true;
      } else if (pitch != "x") {
        size_t start = 0;
        bool ok = true;
        // Splits a chord at each plus sign: "E4+G4" gives about 329.6 and 392 Hz. The test is <=
        // so that an empty last part is looked at too: for "E4+" start becomes 3, the size, and
        // the empty name is reported instead of being passed over. An empty pitch, as in ":1", is
        // caught the same way.
        while (start <= pitch.size()) {
          size_t plus = pitch.find('+', start);
          std::string one =
              pitch.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
          float hz = 0;
          if (!NoteFrequency(one, hz)) {
            errors_.push_back(
                source_ + ": " + where + ": unknown note '" + one +
                "' (use names like A4, F#3, Bb2; x for the layer's pitch; r for a rest)");
            ok = false;
            break;
          }
          note.frequencies.push_back(hz);
          if (plus == std::string::npos) break;
          start = plus + 1;
        }
        if (!ok) continue;
      }
      // For "x" the note arrives here with no frequencies and rest false, which stands for the
      // layer's own pitch.
      notes.push_back(std::move(note));
    }
  }

  void ReadNotes(const json& v, const std::string& field, std::vector<Note>& notes) {
    // Shared by all strings of a list, so numbering does not restart with each one.
    size_t token = 0;
    if (v.is_string()) {
      ReadNoteText(v.get<std::string>(), field, notes, token);
    } else if (v.is_array()) {
      for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_string()) {
          Error(field + "[" + std::to_string(i) + "]",
                "expected a text of notes, got " + Describe(v[i]));
          continue;
        }
        ReadNoteText(v[i].get<std::string>(), field, notes, token);
      }
    } else {
      Error(field,
            "expected a text of notes (\"C4:1 E4:0.5 r:1\") or a list of them, got " + Describe(v));
      return;
    }
    // Reached for an empty text or list, and also after every token was rejected, in which case it
    // follows their own messages.
    if (notes.empty()) Error(field, "holds no notes");
  }

  static const char* WaveNames() { return "sine, square, saw, triangle, noise"; }

  // Works in two stages: each field by itself, then the rules that join several fields. Needs
  // def.tempo to be final. Returns true only when the layer added no message, and Read uses the
  // layer only then.
  bool ReadLayer(const SoundLayerFile& v, const std::string& path, const SoundDefinition& def,
                 SoundLayer& layer) {
    size_t before = errors_.size();
    layer.name = v.name;
    if (const json* w = &v.wave; !w->is_null()) {
      if (*w == "sine")
        layer.wave = Waveform::Sine;
      else if (*w == "square")
        layer.wave = Waveform::Square;
      else if (*w == "saw")
        layer.wave = Waveform::Saw;
      else if (*w == "triangle")
        layer.wave = Waveform::Triangle;
      else if (*w == "noise")
        layer.wave = Waveform::Noise;
      else
        Error(Join(path, "wave"), "unknown wave " + Describe(*w) + " (" + WaveNames() + ")");
    } else {
      // The wave is required, even though SoundLayer has a default for it.
      Error(Join(path, "wave"), std::string("missing (") + WaveNames() + ")");
    }
    if (!v.frequency.is_null())
      ReadRamp(v.frequency, Join(path, "frequency"), 1, 20000, true, layer.frequency);
    Number(v.duty, Join(path, "duty"), 0.01f, 0.99f, layer.duty);
    Number(v.volume, Join(path, "volume"), 0, 4, layer.volume);
    Number(v.start, Join(path, "start"), 0, kMaxSoundSeconds, layer.start);
    // True only for a duration that was written and accepted; with notes it replaces the length
    // that the gate would give.
    layer.hasDuration =
        Number(v.duration, Join(path, "duration"), 0.001f, kMaxSoundSeconds, layer.duration);
    ReadEnvelope(v.envelope, Join(path, "envelope"), layer.envelope);
    // Filter cutoffs pass false for notes, so a note name is refused here though the pitch above
    // accepts one.
    if (!v.lowPass.is_null())
      ReadRamp(v.lowPass, Join(path, "lowPass"), 10, 20000, false, layer.lowPass);
    if (!v.highPass.is_null())
      ReadRamp(v.highPass, Join(path, "highPass"), 10, 20000, false, layer.highPass);
    ReadModulation(v.vibrato, Join(path, "vibrato"), 12, layer.vibrato);
    ReadModulation(v.tremolo, Join(path, "tremolo"), 1, layer.tremolo);
    Number(v.pan, Join(path, "pan"), -1, 1, layer.pan);
    Number(v.transpose, Join(path, "transpose"), -48, 48, layer.transpose);
    Number(v.detune, Join(path, "detune"), -100, 100, layer.detune);
    ReadRepeat(v.repeat, Join(path, "repeat"), layer.repeat);
    if (!v.notes.is_null()) ReadNotes(v.notes, Join(path, "notes"), layer.notes);
    Number(v.tempo, Join(path, "tempo"), 10, 2000, layer.tempo);
    Number(v.gate, Join(path, "gate"), 0.01f, 1, layer.gate);
    int64_t seed = 0;
    if (Integer(v.seed, Join(path, "seed"), 0, 4294967295LL, seed)) layer.seed = uint32_t(seed);
    // Stops here after a field error, since a rejected value left its default behind and the
    // checks below would report problems that follow from that alone.
    if (errors_.size() != before) return false;

    // What the fields mean together.
    if (layer.notes.empty() && !layer.hasDuration)
      Error(Join(path, "duration"), "missing (a layer without notes needs a duration in seconds)");
    // The layer's own pitch is used when there are no notes or when at least one note is "x". "C4
    // r" does without a frequency, "C4 x" does not.
    bool needsOwnPitch = layer.notes.empty();
    for (const Note& n : layer.notes)
      needsOwnPitch = needsOwnPitch || (!n.rest && n.frequencies.empty());
    // Noise is exempt because an unset frequency means white noise there.
    if (layer.wave != Waveform::Noise && needsOwnPitch && !layer.frequency.set)
      Error(Join(path, "frequency"), "missing (a tone that does not follow notes needs a pitch)");
    // A layer starting at 1 s with 4 beats at tempo 120, played 3 times, ends at 1 + 6 = 7 s.
    double end = layer.start + EndOfVoices(layer, def);
    if (end > kMaxSoundSeconds)
      Error(path, "ends at " + FormatNumber(end) + " s, sounds may last at most " +
                      FormatNumber(kMaxSoundSeconds) + " s");
    return errors_.size() == before;
  }

  // Tempo 120 gives 0.5 s per beat. A layer tempo of 0 means not given; accepted tempos are at
  // least 10, so the divisor is not zero.
  static double BeatSeconds(const SoundLayer& layer, const SoundDefinition& def) {
    return 60.0 / double(layer.tempo > 0 ? layer.tempo : def.tempo);
  }

  static double SequenceBeats(const SoundLayer& layer) {
    double beats = 0;
    for (const Note& n : layer.notes) beats += n.beats;
    return beats;
  }

  // Seconds from the layer's start to the end of its last voice or sequence.
  static double EndOfVoices(const SoundLayer& layer, const SoundDefinition& def) {
    // One pass is the duration of the single voice or the length of the whole sequence, rests
    // included.
    double once =
        layer.notes.empty() ? layer.duration : SequenceBeats(layer) * BeatSeconds(layer, def);
    double interval = layer.repeat.interval >= 0 ? layer.repeat.interval : once;
    // The last pass starts after count - 1 intervals. With a 2 s pass, 3 repeats and no interval
    // given, that is 2 * 2 + 2 = 6 s.
    return interval * (layer.repeat.count - 1) + once;
  }

  // Adds up sounding time, a measure of rendering work, so overlapping voices count separately
  // while rests and gaps count nothing. A three-note chord of one beat at tempo 120 and gate 0.9
  // is 3 * 0.45 = 1.35 s, or 2.7 s when played twice.
  static double VoiceSeconds(const SoundLayer& layer, const SoundDefinition& def) {
    double perPass = 0;
    if (layer.notes.empty()) {
      perPass = layer.duration;
    } else {
      for (const Note& n : layer.notes) {
        if (n.rest) continue;
        double d =
            layer.hasDuration ? layer.duration : n.beats * BeatSeconds(layer, def) * layer.gate;
        // An "x" note has no frequencies but still sounds one voice, hence the minimum of 1.
        perPass += d * double(std::max<size_t>(1, n.frequencies.size()));
      }
    }
    return perPass * layer.repeat.count;
  }

  // Both members refer to the caller's objects, so the reader must not outlive them.
  const std::string& source_;
  std::vector<std::string>& errors_;
};

}  // namespace

float Ramp::At(float u) const {
  // A constant is returned exactly, with no power to compute.
  if (from == to) return from;
  // The exponential curve moves by equal ratios, which needs both ends above zero; otherwise the
  // linear formula takes over. From 440 to 220 at u = 0.5 it gives about 311, where the linear one
  // gives 330.
  if (curve == RampCurve::Exponential && from > 0 && to > 0) return from * std::pow(to / from, u);
  return from + (to - from) * u;
}

namespace {
// The loader's errors and the reader's together: false when there are any.
bool ReadDefinition(bool read, const SoundDefinitionFile& file, const std::string& sourceName,
                    SoundDefinition& out, std::vector<std::string>& errors, size_t before) {
  if (!read) return false;
  SoundDefinition def;
  DefinitionReader reader(sourceName, errors);
  // The second test catches messages the loader added, because before was taken ahead of loading.
  if (!reader.Read(file, def) || errors.size() != before) return false;
  // The only write to out, so a failed parse leaves the caller's definition as it was.
  out = std::move(def);
  return true;
}
}  // namespace

bool ParseSoundDefinition(std::string_view jsonText, const std::string& sourceName,
                          SoundDefinition& out, std::vector<std::string>& errors) {
  // Has to be taken before the loader runs, or the loader's messages would not count as failures.
  size_t before = errors.size();
  SoundDefinitionFile file;
  bool read = ReadRecordText(jsonText, sourceName, file, errors);
  return ReadDefinition(read, file, sourceName, out, errors, before);
}

bool LoadSoundDefinitionFile(const std::string& filePath, SoundDefinition& out,
                             std::vector<std::string>& errors) {
  // Same order as in ParseSoundDefinition: count first, then load.
  size_t before = errors.size();
  JsonLimits limits;
  limits.maxBytes = 1024 * 1024;  // a sound definition is a page of text
  SoundDefinitionFile file;
  bool read = ReadRecordFile(filePath, file, errors, limits);
  return ReadDefinition(read, file, filePath, out, errors, before);
}

// Reads a letter, an optional # or b, and an octave of one digit or -1, hence two to four
// characters. hz is written only on success.
bool NoteFrequency(std::string_view name, float& hz) {
  if (name.size() < 2 || name.size() > 4) return false;
  // Semitones above C, indexed from A; octaves change at C, so A and B sit at the top of theirs.
  static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  char letter = name[0];
  if (letter >= 'a' && letter <= 'g') letter = char(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'G') return false;
  int semitone = kSemitone[letter - 'A'];
  size_t i = 1;
  if (name[i] == '#') {
    ++semitone;
    ++i;
  } else if (name[i] == 'b') {
    // May go below zero: Cb4 becomes -1 and the formula below then gives the same pitch as B3.
    --semitone;
    ++i;
  }
  // Refuses a name without an octave, such as "A#", before name[i] is read past its end.
  if (i >= name.size()) return false;
  bool negative = false;
  if (name[i] == '-') {
    negative = true;
    ++i;
  }
  // The digit must be the last character, so "A10" fails.
  if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') return false;
  int octave = name[i] - '0';
  if (negative) {
    if (octave != 1) return false;
    octave = -1;
  }
  // MIDI numbering, where C-1 is 0 and A4 is 12 * 5 + 9 = 69. Bb2 is 12 * 3 + 10 = 46.
  int midi = 12 * (octave + 1) + semitone;
  // Equal temperament around A4 = 440 Hz: 12 semitones double the frequency. For Bb2, 23 semitones
  // lower, this gives about 116.5 Hz.
  hz = float(440.0 * std::pow(2.0, (midi - 69) / 12.0));
  return true;
}

}  // namespace engine
