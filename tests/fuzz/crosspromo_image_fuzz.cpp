// Advert images from any bytes. Whatever decodes carries a PNG or JPEG signature and is
// within the size limit; a refusal says why.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/crosspromo/cross_adv_media.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  const engine::UITexturePtr tex = crosspromo::DecodeAdvertImage(bytes, error);
  if (!tex) {
    if (error.empty()) std::abort();
    return 0;
  }
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const bool png = size >= 8 && std::memcmp(data, kPng, 8) == 0;
  const bool jpeg = size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
  if (!png && !jpeg) std::abort();
  const int w = tex->width(), h = tex->height();
  if (w <= 0 || h <= 0 || w > crosspromo::kMaxImageSide || h > crosspromo::kMaxImageSide ||
      int64_t(w) * h > crosspromo::kMaxImagePixels ||
      tex->pixels().size() != size_t(w) * size_t(h) * 4)
    std::abort();
  return 0;
}
