#pragma once
// AudioClip: a sound's samples, 16-bit PCM at 44.1 kHz, mono or stereo, shared read-only by
// every audio source that plays it.
//
// Clips are content loaded by path ("Sounds/Bite") and cached for the run: the same path
// gives the same clip. content/Sounds/Bite.json is a sound definition that the synthesiser
// renders at load time (format in docs/audio.md); when there is no .json, a WAV file of the
// same name (content/Sounds/Bite.wav) is read instead. A path with neither gives no clip
// (nullptr, error logged); a definition or WAV that fails to build gives a short silent clip
// with the errors logged, so the game goes on without that sound.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip;
using AudioClipPtr = std::shared_ptr<const AudioClip>;

class AudioClip {
 public:
  static constexpr int32_t kFrequency = 44100;
  // What a broken clip is replaced with.
  static constexpr float kSilenceSeconds = 0.1f;

  // A clip made in code from float samples in [-1, 1] (interleaved when stereo).
  static AudioClipPtr Create(std::string name, const std::vector<float>& samples, int32_t channels);
  // Loads a clip by content path through the current runtime's cache.
  static AudioClipPtr Load(const std::string& path);

  const std::string& name() const { return name_; }  // "Bite"
  const std::string& path() const { return path_; }  // "Sounds/Bite"; "" for a clip made in code
  float length() const { return length_; }           // seconds
  int32_t channels() const { return channels_; }
  int32_t frequency() const { return kFrequency; }
  int64_t samples() const { return frames_; }  // sample frames (per channel)
  // Interleaved 16-bit samples, frames * channels of them.
  const std::vector<int16_t>& data() const { return data_; }
  // The samples as floats in [-1, 1], interleaved.
  std::vector<float> GetData() const;
  // False when the clip stands in for one that failed to build.
  bool valid() const { return valid_; }

  // For the loaders.
  static std::shared_ptr<AudioClip> FromPcm(std::string name, std::string path,
                                            std::vector<int16_t> data, int32_t channels);
  static std::shared_ptr<AudioClip> FromFloat(std::string name, std::string path,
                                              const std::vector<float>& samples, int32_t channels);
  static std::shared_ptr<AudioClip> Silence(std::string name, std::string path);

 private:
  std::string name_;
  std::string path_;
  std::vector<int16_t> data_;
  int32_t channels_ = 1;
  int64_t frames_ = 0;
  float length_ = 0;
  bool valid_ = true;
};

template <class T>
struct AssetTraits;

// Content fields of clip type name a clip by its path.
template <>
struct AssetTraits<AudioClipPtr> {
  static bool Load(const std::string& path, AudioClipPtr& out, std::string& error);
  static std::string Path(const AudioClipPtr& c) { return c ? c->path() : std::string(); }
};

}  // namespace engine
