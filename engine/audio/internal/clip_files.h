#pragma once
// Reading clips from content files: sound definitions (rendered by the synthesiser) and
// WAV files. Internal to engine/audio.

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine::audio_internal {

// Longest WAV accepted, in seconds and in bytes.
inline constexpr double kMaxWavSeconds = 600;
inline constexpr size_t kMaxWavBytes = 128u * 1024u * 1024u;

// Renders the definition file; nullptr with `errors` when it is broken.
std::shared_ptr<AudioClip> BuildDefinitionClip(const std::string& filePath, const std::string& name,
                                               const std::string& resourcePath,
                                               std::vector<std::string>& errors);
// Reads a WAV file (any format SDL reads) as 16-bit 44.1 kHz mono or stereo; nullptr with
// `errors` when it cannot.
std::shared_ptr<AudioClip> ReadWavClip(const std::string& filePath, const std::string& name,
                                       const std::string& resourcePath,
                                       std::vector<std::string>& errors);

}  // namespace engine::audio_internal
