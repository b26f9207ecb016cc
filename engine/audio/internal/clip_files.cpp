/*
 * Turns content files into AudioClips by two routes: a sound definition is parsed and rendered to
 * float samples, while a WAV goes through SDL's loader and converter to become 16-bit PCM. Both
 * routes report trouble by appending to the errors list and returning null.
 */
#include "engine/audio/internal/clip_files.h"

#include <SDL.h>

#include <cstring>
#include <filesystem>

#include "engine/audio/sound_definition.h"
#include "engine/audio/synthesizer.h"

namespace engine::audio_internal {

std::shared_ptr<AudioClip> BuildDefinitionClip(const std::string& filePath, const std::string& name,
                                               const std::string& resourcePath,
                                               std::vector<std::string>& errors) {
  SoundDefinition def;
  if (!LoadSoundDefinitionFile(filePath, def, errors)) return nullptr;
  RenderedSound sound = RenderSound(def);
  return AudioClip::FromFloat(name, resourcePath, sound.samples, sound.channels);
}

std::shared_ptr<AudioClip> ReadWavClip(const std::string& filePath, const std::string& name,
                                       const std::string& resourcePath,
                                       std::vector<std::string>& errors) {
  std::error_code ec;
  // The size is checked before SDL loads anything, so an oversized file is refused without being
  // read into memory.
  uintmax_t size = std::filesystem::file_size(filePath, ec);
  if (ec) {
    errors.push_back(filePath + ": could not read: " + ec.message());
    return nullptr;
  }
  if (size > kMaxWavBytes) {
    errors.push_back(filePath + ": " + std::to_string(size) + " bytes, larger than the " +
                     std::to_string(kMaxWavBytes) + " a sound may have");
    return nullptr;
  }
  SDL_AudioSpec wavFormat;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(filePath.c_str(), &wavFormat, &buffer, &length)) {
    errors.push_back(filePath + ": not a WAV file SDL can read: " + SDL_GetError());
    return nullptr;
  }
  // A file with more than two channels is mixed down to stereo by the conversion below.
  const int channels = wavFormat.channels >= 2 ? 2 : 1;
  // The length is in the file's own format, so the frame size uses the file's channel count, not
  // the reduced one. 16-bit stereo has 4 bytes per frame, so at 44100 Hz one second is 176400
  // bytes.
  const int bytesPerFrame = int(SDL_AUDIO_BITSIZE(wavFormat.format) / 8) * wavFormat.channels;
  if (bytesPerFrame <= 0 || wavFormat.freq <= 0 ||
      double(length) / bytesPerFrame / wavFormat.freq > kMaxWavSeconds) {
    SDL_FreeWAV(buffer);
    errors.push_back(filePath + ": longer than the " + std::to_string(int(kMaxWavSeconds)) +
                     " s a sound may last");
    return nullptr;
  }
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, wavFormat.format, wavFormat.channels, wavFormat.freq, AUDIO_S16SYS, Uint8(channels),
                        AudioClip::kFrequency) < 0) {
    SDL_FreeWAV(buffer);
    errors.push_back(filePath + ": its sample format cannot be converted: " + SDL_GetError());
    return nullptr;
  }
  // SDL converts in place and may need up to len_mult times the input on the way.
  std::vector<uint8_t> work(size_t(length) * size_t(cvt.len_mult > 0 ? cvt.len_mult : 1));
  std::memcpy(work.data(), buffer, length);
  SDL_FreeWAV(buffer);
  size_t converted = length;
  // When no conversion is needed the bytes are already in the target format.
  if (cvt.needed) {
    cvt.len = int(length);
    cvt.buf = work.data();
    if (SDL_ConvertAudio(&cvt) != 0) {
      errors.push_back(filePath + ": conversion failed: " + SDL_GetError());
      return nullptr;
    }
    converted = size_t(cvt.len_cvt);
  }
  // The division drops an odd last byte, which is no whole sample.
  std::vector<int16_t> pcm(converted / sizeof(int16_t));
  std::memcpy(pcm.data(), work.data(), pcm.size() * sizeof(int16_t));
  return AudioClip::FromPcm(name, resourcePath, std::move(pcm), channels);
}

}  // namespace engine::audio_internal
