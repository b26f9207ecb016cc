#pragma once
// The synthesiser: renders a SoundDefinition (sound_definition.h) into 32-bit float PCM at
// 44.1 kHz, interleaved when stereo.
//
// Rendering is deterministic: noise comes from the definition's own seeds through a small
// generator of the synthesiser's (never the engine's random source), and voices are mixed
// in a fixed order, so the same definition gives the same samples on every run. The mix is
// scaled by the definition's volume (or to its peak) and clamped to [-1, 1].

#include <cstdint>
#include <vector>

#include "engine/audio/sound_definition.h"

namespace engine {

inline constexpr int32_t kSynthSampleRate = 44100;

struct RenderedSound {
  int32_t channels = 1;
  std::vector<float> samples;  // frames * channels, interleaved
  int64_t frames() const { return channels > 0 ? int64_t(samples.size()) / channels : 0; }
};

// The sound's length is `length` when the definition gives one, otherwise the end of its
// last voice or note sequence (trailing rests count, so loops keep their bar length).
RenderedSound RenderSound(const SoundDefinition& def);

// The envelope's level `t` seconds into a voice that lasts `duration` seconds: 0 rising to 1
// over the attack (with no attack it starts at its peak: 1, or the sustain level when there
// is no decay either), down to the sustain level over the decay, held, then from wherever it
// is to 0 over the release, which ends exactly at `duration` (0 from there on). When attack
// and release together are longer than the voice, both shrink in proportion to fit.
float EnvelopeLevel(const Envelope& env, float t, float duration);

}  // namespace engine
