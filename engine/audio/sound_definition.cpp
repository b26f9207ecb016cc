#include "engine/audio/sound_definition.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "engine/json/bounded_json.h"

namespace engine {

namespace {

using json = nlohmann::json;

// All voices of a sound together may not sound longer than this (ten minutes of voice
// time renders in well under a second; more is a mistake in the content).
constexpr double kMaxVoiceSeconds = 600;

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

// Walks one definition, collecting every problem instead of stopping at the first, so an
// author fixing a file sees all of its mistakes at once.
class DefinitionReader {
 public:
  DefinitionReader(const std::string& source, std::vector<std::string>& errors)
      : source_(source), errors_(errors) {}

  bool Read(const json& root, SoundDefinition& def) {
    size_t before = errors_.size();
    if (!root.is_object()) {
      Error("(root)", "expected an object with a \"layers\" list, got " + Describe(root));
      return false;
    }
    CheckKeys(root, "",
              {"comment", "channels", "volume", "peak", "seed", "tempo", "length", "layers"});
    if (auto* v = Find(root, "channels")) {
      int64_t c = 0;
      if (Integer(*v, "channels", 1, 2, c)) def.channels = int32_t(c);
    }
    if (auto* v = Find(root, "volume")) Number(*v, "volume", 0, 4, def.volume);
    if (auto* v = Find(root, "peak")) {
      Number(*v, "peak", 0.01f, 1, def.peak);
      if (Find(root, "volume")) Error("peak", "give either \"volume\" or \"peak\", not both");
    }
    if (auto* v = Find(root, "seed")) {
      int64_t s = 0;
      if (Integer(*v, "seed", 0, 4294967295LL, s)) def.seed = uint32_t(s);
    }
    if (auto* v = Find(root, "tempo")) Number(*v, "tempo", 10, 2000, def.tempo);
    if (auto* v = Find(root, "length")) Number(*v, "length", 0.001f, kMaxSoundSeconds, def.length);

    const json* layers = Find(root, "layers");
    if (!layers) {
      Error("layers", "missing (a sound needs at least one layer)");
    } else if (!layers->is_array() || layers->empty()) {
      Error("layers", "expected a non-empty list of layers, got " + Describe(*layers));
    } else if (layers->size() > kMaxSoundLayers) {
      Error("layers", "has " + std::to_string(layers->size()) + " layers, at most " +
                          std::to_string(kMaxSoundLayers) + " are allowed");
    } else {
      double voiceSeconds = 0;
      for (size_t i = 0; i < layers->size(); ++i) {
        SoundLayer layer;
        std::string path = "layers[" + std::to_string(i) + "]";
        if (ReadLayer((*layers)[i], path, def, layer)) {
          voiceSeconds += VoiceSeconds(layer, def);
          def.layers.push_back(std::move(layer));
        }
      }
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

  static const json* Find(const json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
  }

  void CheckKeys(const json& obj, const std::string& path,
                 std::initializer_list<const char*> known) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      bool ok = false;
      for (const char* k : known) ok = ok || it.key() == k;
      if (!ok)
        Error(Join(path, it.key().c_str()), "unknown field (known: " + JoinKeys(known) + ")");
    }
  }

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

  bool Integer(const json& v, const std::string& field, int64_t min, int64_t max, int64_t& out) {
    if (!v.is_number_integer()) {
      Error(field, "expected a whole number, got " + Describe(v));
      return false;
    }
    int64_t i = v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX)
                    ? INT64_MAX
                    : v.get<int64_t>();
    if (i < min || i > max) {
      Error(field, std::to_string(i) + " is out of range (" + std::to_string(min) + " to " +
                       std::to_string(max) + ")");
      return false;
    }
    out = i;
    return true;
  }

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
    Ramp r;
    r.set = true;
    if (v.is_string() && notes) {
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

  void ReadEnvelope(const json& v, const std::string& field, Envelope& env) {
    if (!v.is_object()) {
      Error(field,
            "expected {\"attack\", \"decay\", \"sustain\", \"release\"}, got " + Describe(v));
      return;
    }
    CheckKeys(v, field, {"attack", "decay", "sustain", "release"});
    if (auto* a = Find(v, "attack")) Number(*a, field + ".attack", 0, kMaxSoundSeconds, env.attack);
    if (auto* d = Find(v, "decay")) Number(*d, field + ".decay", 0, kMaxSoundSeconds, env.decay);
    if (auto* s = Find(v, "sustain")) Number(*s, field + ".sustain", 0, 1, env.sustain);
    if (auto* r = Find(v, "release"))
      Number(*r, field + ".release", 0, kMaxSoundSeconds, env.release);
  }

  void ReadModulation(const json& v, const std::string& field, float maxDepth, Modulation& m) {
    if (!v.is_object()) {
      Error(field, "expected {\"rate\", \"depth\"}, got " + Describe(v));
      return;
    }
    CheckKeys(v, field, {"rate", "depth"});
    if (auto* r = Find(v, "rate")) Number(*r, field + ".rate", 0, 100, m.rate);
    if (auto* d = Find(v, "depth")) Number(*d, field + ".depth", 0, maxDepth, m.depth);
  }

  void ReadRepeat(const json& v, const std::string& field, Repeat& rep) {
    if (!v.is_object()) {
      Error(field, "expected {\"count\", \"interval\", \"transpose\", \"volumeStep\"}, got " +
                       Describe(v));
      return;
    }
    CheckKeys(v, field, {"count", "interval", "transpose", "volumeStep"});
    if (auto* c = Find(v, "count")) {
      int64_t n = 1;
      if (Integer(*c, field + ".count", 1, kMaxRepeats, n)) rep.count = int32_t(n);
    }
    if (auto* i = Find(v, "interval"))
      Number(*i, field + ".interval", 0, kMaxSoundSeconds, rep.interval);
    if (auto* t = Find(v, "transpose")) Number(*t, field + ".transpose", -48, 48, rep.transpose);
    if (auto* s = Find(v, "volumeStep")) Number(*s, field + ".volumeStep", 0, 2, rep.volumeStep);
  }

  // "C4:1 E4+G4:0.5 x:0.25 r:1": note (or chord, "x" for the layer's own pitch, "r" or "-"
  // for a rest), then ":" and its length in beats (1 when left out).
  void ReadNoteText(const std::string& text, const std::string& field, std::vector<Note>& notes,
                    size_t& tokenIndex) {
    size_t pos = 0;
    while (pos < text.size()) {
      while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
      if (pos >= text.size()) break;
      size_t end = pos;
      while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
      std::string token = text.substr(pos, end - pos);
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
      if (size_t colon = token.find(':'); colon != std::string::npos) {
        pitch = token.substr(0, colon);
        std::string len = token.substr(colon + 1);
        char* stop = nullptr;
        double beats = std::strtod(len.c_str(), &stop);
        if (len.empty() || *stop != '\0' || !(beats > 0 && beats <= 256)) {
          errors_.push_back(source_ + ": " + where + ": its length '" + len +
                            "' is not a number of beats (above 0, at most 256)");
          continue;
        }
        note.beats = float(beats);
      }
      if (pitch == "r" || pitch == "-") {
        note.rest = true;
      } else if (pitch != "x") {
        size_t start = 0;
        bool ok = true;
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
      notes.push_back(std::move(note));
    }
  }

  void ReadNotes(const json& v, const std::string& field, std::vector<Note>& notes) {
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
    if (notes.empty()) Error(field, "holds no notes");
  }

  static const char* WaveNames() { return "sine, square, saw, triangle, noise"; }

  bool ReadLayer(const json& v, const std::string& path, const SoundDefinition& def,
                 SoundLayer& layer) {
    size_t before = errors_.size();
    if (!v.is_object()) {
      Error(path, "expected a layer object, got " + Describe(v));
      return false;
    }
    CheckKeys(v, path,
              {"comment",   "name",     "wave",    "frequency", "duty",    "volume",  "start",
               "duration",  "envelope", "lowPass", "highPass",  "vibrato", "tremolo", "pan",
               "transpose", "detune",   "repeat",  "notes",     "tempo",   "gate",    "seed"});
    if (auto* n = Find(v, "name")) {
      if (n->is_string())
        layer.name = n->get<std::string>();
      else
        Error(Join(path, "name"), "expected a text, got " + Describe(*n));
    }
    if (auto* w = Find(v, "wave")) {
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
      Error(Join(path, "wave"), std::string("missing (") + WaveNames() + ")");
    }
    if (auto* f = Find(v, "frequency"))
      ReadRamp(*f, Join(path, "frequency"), 1, 20000, true, layer.frequency);
    if (auto* d = Find(v, "duty")) Number(*d, Join(path, "duty"), 0.01f, 0.99f, layer.duty);
    if (auto* x = Find(v, "volume")) Number(*x, Join(path, "volume"), 0, 4, layer.volume);
    if (auto* s = Find(v, "start"))
      Number(*s, Join(path, "start"), 0, kMaxSoundSeconds, layer.start);
    if (auto* d = Find(v, "duration")) {
      layer.hasDuration =
          Number(*d, Join(path, "duration"), 0.001f, kMaxSoundSeconds, layer.duration);
    }
    if (auto* e = Find(v, "envelope")) ReadEnvelope(*e, Join(path, "envelope"), layer.envelope);
    if (auto* f = Find(v, "lowPass"))
      ReadRamp(*f, Join(path, "lowPass"), 10, 20000, false, layer.lowPass);
    if (auto* f = Find(v, "highPass"))
      ReadRamp(*f, Join(path, "highPass"), 10, 20000, false, layer.highPass);
    if (auto* m = Find(v, "vibrato")) ReadModulation(*m, Join(path, "vibrato"), 12, layer.vibrato);
    if (auto* m = Find(v, "tremolo")) ReadModulation(*m, Join(path, "tremolo"), 1, layer.tremolo);
    if (auto* p = Find(v, "pan")) Number(*p, Join(path, "pan"), -1, 1, layer.pan);
    if (auto* t = Find(v, "transpose"))
      Number(*t, Join(path, "transpose"), -48, 48, layer.transpose);
    if (auto* d = Find(v, "detune")) Number(*d, Join(path, "detune"), -100, 100, layer.detune);
    if (auto* r = Find(v, "repeat")) ReadRepeat(*r, Join(path, "repeat"), layer.repeat);
    if (auto* n = Find(v, "notes")) ReadNotes(*n, Join(path, "notes"), layer.notes);
    if (auto* t = Find(v, "tempo")) Number(*t, Join(path, "tempo"), 10, 2000, layer.tempo);
    if (auto* g = Find(v, "gate")) Number(*g, Join(path, "gate"), 0.01f, 1, layer.gate);
    if (auto* s = Find(v, "seed")) {
      int64_t seed = 0;
      if (Integer(*s, Join(path, "seed"), 0, 4294967295LL, seed)) layer.seed = uint32_t(seed);
    }
    if (errors_.size() != before) return false;

    // What the fields mean together.
    if (layer.notes.empty() && !layer.hasDuration)
      Error(Join(path, "duration"), "missing (a layer without notes needs a duration in seconds)");
    bool needsOwnPitch = layer.notes.empty();
    for (const Note& n : layer.notes)
      needsOwnPitch = needsOwnPitch || (!n.rest && n.frequencies.empty());
    if (layer.wave != Waveform::Noise && needsOwnPitch && !layer.frequency.set)
      Error(Join(path, "frequency"), "missing (a tone that does not follow notes needs a pitch)");
    double end = layer.start + EndOfVoices(layer, def);
    if (end > kMaxSoundSeconds)
      Error(path, "ends at " + FormatNumber(end) + " s, sounds may last at most " +
                      FormatNumber(kMaxSoundSeconds) + " s");
    return errors_.size() == before;
  }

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
    double once =
        layer.notes.empty() ? layer.duration : SequenceBeats(layer) * BeatSeconds(layer, def);
    double interval = layer.repeat.interval >= 0 ? layer.repeat.interval : once;
    return interval * (layer.repeat.count - 1) + once;
  }

  static double VoiceSeconds(const SoundLayer& layer, const SoundDefinition& def) {
    double perPass = 0;
    if (layer.notes.empty()) {
      perPass = layer.duration;
    } else {
      for (const Note& n : layer.notes) {
        if (n.rest) continue;
        double d =
            layer.hasDuration ? layer.duration : n.beats * BeatSeconds(layer, def) * layer.gate;
        perPass += d * double(std::max<size_t>(1, n.frequencies.size()));
      }
    }
    return perPass * layer.repeat.count;
  }

  const std::string& source_;
  std::vector<std::string>& errors_;
};

}  // namespace

float Ramp::At(float u) const {
  if (from == to) return from;
  if (curve == RampCurve::Exponential && from > 0 && to > 0) return from * std::pow(to / from, u);
  return from + (to - from) * u;
}

bool ParseSoundDefinition(std::string_view jsonText, const std::string& sourceName,
                          SoundDefinition& out, std::vector<std::string>& errors) {
  json root;
  std::string err;
  if (!ParseJsonBounded(jsonText, root, err, {}, sourceName)) {
    errors.push_back(err);
    return false;
  }
  SoundDefinition def;
  DefinitionReader reader(sourceName, errors);
  if (!reader.Read(root, def)) return false;
  out = std::move(def);
  return true;
}

bool LoadSoundDefinitionFile(const std::string& filePath, SoundDefinition& out,
                             std::vector<std::string>& errors) {
  json root;
  std::string err;
  JsonLimits limits;
  limits.maxBytes = 1024 * 1024;  // a sound definition is a page of text
  if (!ParseJsonFile(filePath, root, err, limits)) {
    errors.push_back(err);
    return false;
  }
  SoundDefinition def;
  DefinitionReader reader(filePath, errors);
  if (!reader.Read(root, def)) return false;
  out = std::move(def);
  return true;
}

bool NoteFrequency(std::string_view name, float& hz) {
  if (name.size() < 2 || name.size() > 4) return false;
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
    --semitone;
    ++i;
  }
  if (i >= name.size()) return false;
  bool negative = false;
  if (name[i] == '-') {
    negative = true;
    ++i;
  }
  if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') return false;
  int octave = name[i] - '0';
  if (negative) {
    if (octave != 1) return false;
    octave = -1;
  }
  int midi = 12 * (octave + 1) + semitone;
  hz = float(440.0 * std::pow(2.0, (midi - 69) / 12.0));
  return true;
}

}  // namespace engine
