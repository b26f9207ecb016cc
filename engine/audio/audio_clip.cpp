/*
 * Builds audio clips from samples held in memory and converts between floats and 16-bit PCM.
 * Creation from floats passes through ToPcm16 and then FromPcm, where the channel count, frame
 * count and length are settled; Silence also goes through FromPcm. Loading by path is handed to
 * the current runtime's AudioWorld.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_world.h"
#include "engine/core/runtime.h"

namespace engine {

namespace {

std::vector<int16_t> ToPcm16(const std::vector<float>& samples) {
  std::vector<int16_t> out(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    // Non-finite samples become silence before clamping, since a NaN would pass through clamp and
    // has no integer value to round to.
    float s = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.f, 1.f) : 0.f;
    // Scaling by 32767 on both sides keeps the range symmetric: -1 gives -32767, and 0.5 gives
    // 16383.5, stored as 16384.
    out[i] = int16_t(std::lround(s * 32767.f));
  }
  return out;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromPcm(std::string name, std::string path,
                                              std::vector<int16_t> data, int32_t channels) {
  auto clip = std::make_shared<AudioClip>();
  clip->name_ = std::move(name);
  clip->path_ = std::move(path);
  // Anything other than 2 channels is treated as mono.
  clip->channels_ = channels == 2 ? 2 : 1;
  clip->data_ = std::move(data);
  // Drops an incomplete last frame: 5 stereo samples become 4, giving 2 frames.
  clip->data_.resize(clip->data_.size() - clip->data_.size() % size_t(clip->channels_));
  clip->frames_ = int64_t(clip->data_.size()) / clip->channels_;
  clip->length_ = float(double(clip->frames_) / kFrequency);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Silence(std::string name, std::string path) {
  auto clip =
      FromPcm(std::move(name), std::move(path),
              std::vector<int16_t>(size_t(std::lround(kSilenceSeconds * kFrequency)), 0), 1);
  // FromPcm builds an ordinary playable clip, so the flag is what sets this one apart.
  clip->valid_ = false;
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromFloat(std::string name, std::string path,
                                                const std::vector<float>& samples,
                                                int32_t channels) {
  return FromPcm(std::move(name), std::move(path), ToPcm16(samples), channels);
}

AudioClipPtr AudioClip::Create(std::string name, const std::vector<float>& samples,
                               int32_t channels) {
  return FromFloat(std::move(name), "", samples, channels);
}

AudioClipPtr AudioClip::Load(const std::string& path) {
  return Runtime::Current().Global<AudioWorld>().LoadClip(path);
}

std::vector<float> AudioClip::GetData() const {
  std::vector<float> out(data_.size());
  // Uses the same 32767 as ToPcm16, so full scale comes back as exactly 1.
  for (size_t i = 0; i < data_.size(); ++i) out[i] = float(data_[i]) / 32767.f;
  return out;
}

bool AssetTraits<AudioClipPtr>::Load(const std::string& path, AudioClipPtr& out,
                                     std::string& error) {
  out = AudioClip::Load(path);
  // Only a null clip counts as failure.
  if (!out) error = "audio clip '" + path + "' could not be loaded";
  return out != nullptr;
}

}  // namespace engine
