/*
 * Encodes one-colour pictures wholly in memory: a packed RGB pixel buffer goes to an stb writer,
 * whose callback adds the encoded bytes to the returned string.
 */
#include "tests/support/test_images.h"

#include <stb_image_write.h>

#include <vector>

namespace testing_support {

namespace {
std::vector<uint8_t> Fill(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 3);
  for (size_t i = 0; i < px.size(); i += 3) {
    px[i] = r;
    px[i + 1] = g;
    px[i + 2] = b;
  }
  return px;
}
void Append(void* context, void* data, int size) {
  // stb may hand over the file in several pieces, so each call must append; assigning would keep
  // just the last one.
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}
}  // namespace

std::string PngBytes(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  std::string out;
  const std::vector<uint8_t> px = Fill(width, height, r, g, b);
  stbi_write_png_to_func(&Append, &out, width, height, 3, px.data(), width * 3);
  return out;
}

std::string JpegBytes(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  std::string out;
  const std::vector<uint8_t> px = Fill(width, height, r, g, b);
  // At quality 90 JPEG is lossy: decoded colours may be slightly off r, g, b.
  stbi_write_jpg_to_func(&Append, &out, width, height, 3, px.data(), 90);
  return out;
}

}  // namespace testing_support
