/*
 * Turns a sound definition into samples in two passes. CollectVoices unrolls layers, repeats,
 * notes and chords into a flat list of voices with start times, pitches and seeds; RenderVoice
 * then adds each voice into one shared buffer that RenderSound has sized and zeroed beforehand.
 * Voices point back at the definition's layers, so the definition must stay unchanged until the
 * last voice is mixed. Scaling to a peak needs the loudest sample of the whole mix, so it comes
 * after the voices, and the clamp comes last.
 */
#include "engine/audio/synthesizer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The synthesiser's own noise source (xorshift32): tiny, and its sequence is fixed by the
// algorithm, not by a library, so noise is the same everywhere.
class NoiseGenerator {
 public:
  // A zero state would stay zero through the shifts and xors for good, so a zero seed is swapped
  // for a fixed nonzero one.
  explicit NoiseGenerator(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  // Uniform in [-1, 1).
  float Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The top 24 bits fit a float exactly: 0 gives -1, and the largest value, 16777215, gives just
    // under 1, so rounding never reaches 1.
    return float(double(state_ >> 8) * (2.0 / 16777216.0) - 1.0);
  }

 private:
  uint32_t state_;
};

// Derives a child seed from a parent seed and an index. The arithmetic is unsigned and wraps, so
// overflow is well defined and gives the same seed everywhere.
uint32_t MixSeed(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

// Smooths the jump of a saw or square edge over one sample (PolyBLEP), which takes most of
// the harsh aliasing out of high notes.
double PolyBlep(double t, double dt) {
  // A phase that does not move has no edge to smooth, and the divisions below need dt above zero.
  if (dt <= 0) return 0;
  // Just after the edge the correction climbs from -1 to 0, and just before it from 0 to 1. At t =
  // 0 it is -1, so a rising square edge reads 1 - 1 = 0, the middle of the jump.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

struct Voice {
  const SoundLayer* layer;
  double start;     // seconds
  double duration;  // seconds
  Ramp pitch;       // Hz (unset: white noise)
  float gain;
  uint32_t seed;
};

// The share of the gap to the input that a filter state closes per sample. A cutoff of 1000 Hz
// gives about 0.133; 0 Hz gives 0, which freezes the state.
double OnePoleCoefficient(double cutoff) {
  return 1.0 - std::exp(-kTwoPi * cutoff / kSynthSampleRate);
}

// Pitch, modulation and filter sweeps change slowly, so they are worked out once per block
// of this many frames (0.7 ms) instead of every sample.
constexpr int64_t kControlFrames = 32;

// One cycle of a sine, read with linear interpolation: far cheaper than std::sin per sample
// and, at this size, cleaner than 16-bit output can show.
constexpr int kSineTableSize = 2048;
using SineTableArray = std::array<float, kSineTableSize + 1>;
// The table has one entry more than the cycle has steps, so TableSine can read i + 1 at the last
// step without wrapping.
const SineTableArray& SineTable() {
  static const SineTableArray table = [] {
    SineTableArray t{};
    for (int i = 0; i <= kSineTableSize; ++i)
      t[size_t(i)] = float(std::sin(kTwoPi * i / kSineTableSize));
    return t;
  }();
  return table;
}

// Needs phase in [0, 1): phase 0.25 lands on entry 512, while a phase of 1 would read past the
// table.
double TableSine(const SineTableArray& table, double phase) {
  double pos = phase * kSineTableSize;
  int i = int(pos);
  double frac = pos - i;
  return table[size_t(i)] + (table[size_t(i) + 1] - table[size_t(i)]) * frac;
}

void RenderVoice(const Voice& v, int32_t channels, float master, std::vector<float>& out) {
  const SoundLayer& layer = *v.layer;
  const int64_t totalFrames = int64_t(out.size()) / channels;
  const int64_t first = std::llround(v.start * kSynthSampleRate);
  const int64_t voiceFrames = std::llround(v.duration * kSynthSampleRate);
  if (first >= totalFrames || voiceFrames <= 0) return;
  // A voice running over the end of the buffer is cut here, but its sweep and envelope still use
  // the full length, so the cut does not change their shape.
  const int64_t count = std::min(voiceFrames, totalFrames - first);
  const SineTableArray& sine = SineTable();

  NoiseGenerator noise(v.seed);
  double phase = 0;
  // Drawn before the loop so that pitched noise has a value to hold during its first cycle.
  double held = noise.Next();
  double lowState = 0, highState = 0;
  const bool lowOn = layer.lowPass.set, highOn = layer.highPass.set;
  const bool vibrato = layer.vibrato.depth > 0 && layer.vibrato.rate > 0;
  const bool tremolo = layer.tremolo.depth > 0 && layer.tremolo.rate > 0;
  float panLeft = 1, panRight = 1;
  if (channels == 2) {
    // Panning only lowers the far side: pan -0.5 gives left 1 and right 0.5, and a centred voice
    // plays at full level on both sides.
    panLeft = layer.pan <= 0 ? 1 : 1 - layer.pan;
    panRight = layer.pan >= 0 ? 1 : 1 + layer.pan;
  }
  const float duration = float(v.duration);
  const double gain = double(v.gain) * layer.volume * master;

  double dt = 0, trem = 1, lowA = 0, highA = 0;
  for (int64_t i = 0; i < count; ++i) {
    const double t = double(i) / kSynthSampleRate;
    if (i % kControlFrames == 0) {
      // Progress through the voice from 0 to 1. A voice of one frame would divide by zero, so it
      // stays at 0.
      const float u = voiceFrames > 1 ? float(double(i) / double(voiceFrames - 1)) : 0.f;
      double freq = v.pitch.set ? v.pitch.At(u) : 0;
      // Vibrato depth is in semitones either way: depth 1 moves the pitch by a factor of up to
      // 2^(1/12), about 1.06.
      if (vibrato)
        freq *= std::exp2(layer.vibrato.depth * std::sin(kTwoPi * layer.vibrato.rate * t) / 12.0);
      // At most half a cycle per sample, which is 22050 Hz. The cap also means that one
      // subtraction is enough to wrap the phase below.
      dt = std::min(freq / kSynthSampleRate, 0.5);
      // Tremolo only dips: depth 0.4 moves the level between 1 and 0.6, starting at 1.
      if (tremolo)
        trem = 1.0 - layer.tremolo.depth * 0.5 * (1.0 - std::cos(kTwoPi * layer.tremolo.rate * t));
      if (lowOn) lowA = OnePoleCoefficient(layer.lowPass.At(u));
      if (highOn) highA = OnePoleCoefficient(layer.highPass.At(u));
    }

    double x = 0;
    switch (layer.wave) {
      case Waveform::Sine:
        x = TableSine(sine, phase);
        break;
      case Waveform::Square: {
        x = phase < layer.duty ? 1.0 : -1.0;
        x += PolyBlep(phase, dt);
        // Phase measured from the falling edge, so the same correction fits it: with duty 0.25,
        // phase 0.25 becomes 1.0 and wraps to 0.
        double shifted = phase + 1.0 - layer.duty;
        x -= PolyBlep(shifted >= 1.0 ? shifted - 1.0 : shifted, dt);
        break;
      }
      case Waveform::Saw:
        x = 2.0 * phase - 1.0 - PolyBlep(phase, dt);
        break;
      case Waveform::Triangle:
        // Starts at 0 and rises, like the sine, so voices begin without a click.
        x = phase < 0.25 ? 4.0 * phase : phase < 0.75 ? 2.0 - 4.0 * phase : 4.0 * phase - 4.0;
        break;
      case Waveform::Noise:
        // White noise draws every sample; pitched noise holds each value for one cycle.
        if (!v.pitch.set || phase + dt >= 1.0) held = noise.Next();
        x = held;
        break;
    }
    phase += dt;
    if (phase >= 1.0) phase -= 1.0;

    // Applied ahead of the filters, so the low-pass also rounds off the corners of the envelope.
    x *= EnvelopeLevel(layer.envelope, float(t), duration) * trem;
    if (lowOn) {
      lowState += lowA * (x - lowState);
      x = lowState;
    }
    if (highOn) {
      highState += highA * (x - highState);
      // The state follows the low frequencies; taking it away leaves the high ones.
      x -= highState;
    }
    x *= gain;

    float* frame = &out[size_t((first + i) * channels)];
    if (channels == 2) {
      frame[0] += float(x * panLeft);
      frame[1] += float(x * panRight);
    } else {
      frame[0] += float(x);
    }
  }
}

double BeatSeconds(const SoundLayer& layer, const SoundDefinition& def) {
  return 60.0 / double(layer.tempo > 0 ? layer.tempo : def.tempo);
}

// Every voice of the definition, in layer order, and the end of the latest sequence.
std::vector<Voice> CollectVoices(const SoundDefinition& def, double& end) {
  // Voices keep pointers into def.layers, so the list must not outlive the definition.
  std::vector<Voice> voices;
  end = 0;
  for (size_t li = 0; li < def.layers.size(); ++li) {
    const SoundLayer& layer = def.layers[li];
    const uint32_t layerSeed = layer.seed ? layer.seed : MixSeed(def.seed, uint32_t(li + 1));
    const double beat = BeatSeconds(layer, def);
    double once = layer.duration;
    if (!layer.notes.empty()) {
      once = 0;
      for (const Note& n : layer.notes) once += n.beats * beat;
    }
    // A negative interval means back to back; 0 is a real value that stacks the repeats on top of
    // each other.
    const double interval = layer.repeat.interval >= 0 ? layer.repeat.interval : once;
    for (int32_t r = 0; r < layer.repeat.count; ++r) {
      const double offset = layer.start + interval * r;
      // Semitones and cents as one frequency factor: a transpose of 12 doubles the pitch, and so
      // does a detune of 1200.
      const double shift =
          std::exp2((layer.transpose + layer.repeat.transpose * r) / 12.0 + layer.detune / 1200.0);
      const float gain = float(std::pow(double(layer.repeat.volumeStep), r));
      // Counts the sequence's full span, so trailing rests lengthen the sound although they add no
      // voice.
      end = std::max(end, offset + once);
      auto add = [&](double start, double duration, Ramp pitch) {
        if (pitch.set) {
          pitch.from = float(pitch.from * shift);
          pitch.to = float(pitch.to * shift);
        }
        // The seed depends on the voice's place in the list, so adding a voice earlier in the
        // definition changes the noise of the later ones.
        uint32_t seed = MixSeed(layerSeed, uint32_t(voices.size() + 1));
        voices.push_back(Voice{&layer, start, duration, pitch, gain, seed});
      };
      if (layer.notes.empty()) {
        add(offset, layer.duration, layer.frequency);
        continue;
      }
      double at = offset;
      for (const Note& n : layer.notes) {
        const double step = n.beats * beat;
        const double sound = layer.hasDuration ? layer.duration : step * layer.gate;
        if (!n.rest && n.frequencies.empty()) add(at, sound, layer.frequency);
        for (float hz : n.frequencies) {
          // A note moves the layer's sweep to its own pitch, keeping the sweep's shape.
          Ramp pitch;
          pitch.set = true;
          pitch.curve = layer.frequency.curve;
          pitch.from = hz;
          // Scales the end by the layer's own ratio: a 400 to 200 Hz sweep played at 600 Hz runs
          // from 600 to 300.
          pitch.to = layer.frequency.set && layer.frequency.from > 0
                         ? float(double(hz) * layer.frequency.to / layer.frequency.from)
                         : hz;
          add(at, sound, pitch);
        }
        at += step;
      }
    }
  }
  // A fixed duration or a gate above 1 can let a voice ring past its sequence.
  for (const Voice& v : voices) end = std::max(end, v.start + v.duration);
  return voices;
}

}  // namespace

float EnvelopeLevel(const Envelope& env, float t, float duration) {
  if (duration <= 0 || t >= duration) return 0;
  float attack = env.attack, release = env.release;
  if (attack + release > duration) {
    // For example, attack 0.3 and release 0.1 in a 0.2 second voice give k = 0.5, so 0.15 and
    // 0.05.
    float k = duration / (attack + release);
    attack *= k;
    release *= k;
  }
  auto held = [&](float x) {
    if (attack > 0 && x < attack) return x / attack;
    x -= attack;
    if (env.decay > 0 && x < env.decay) return 1 - (1 - env.sustain) * (x / env.decay);
    return env.sustain;
  };
  if (t < 0) t = 0;
  const float releaseStart = duration - release;
  if (t < releaseStart || release <= 0) return held(t);
  // Falls from the level at the release's start, which may still be mid-decay, so there is no
  // jump.
  return held(releaseStart) * (duration - t) / release;
}

RenderedSound RenderSound(const SoundDefinition& def) {
  RenderedSound out;
  out.channels = def.channels == 2 ? 2 : 1;
  double end = 0;
  std::vector<Voice> voices = CollectVoices(def, end);
  double length = def.length > 0 ? def.length : end;
  length = std::clamp(length, 0.0, double(kMaxSoundSeconds));
  int64_t frames = std::llround(length * kSynthSampleRate);
  out.samples.assign(size_t(frames * out.channels), 0.f);
  // With a peak set the volume is left out, since scaling to the peak would cancel it.
  for (const Voice& v : voices)
    RenderVoice(v, out.channels, def.peak > 0 ? 1.f : def.volume, out.samples);
  if (def.peak > 0) {
    float loudest = 0;
    for (float s : out.samples) loudest = std::max(loudest, std::fabs(s));
    // Silence has no peak to scale and would divide by zero.
    if (loudest > 0) {
      const float gain = def.peak / loudest;
      for (float& s : out.samples) s *= gain;
    }
  }
  for (float& s : out.samples) s = std::clamp(s, -1.f, 1.f);
  return out;
}

}  // namespace engine
