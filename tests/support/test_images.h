#pragma once
// Small images encoded at test time (stb_image_write): PNG and JPEG files of one colour,
// for tests of code that downloads and decodes pictures.

#include <cstdint>
#include <string>

namespace testing_support {

std::string PngBytes(int width, int height, uint8_t r, uint8_t g, uint8_t b);
std::string JpegBytes(int width, int height, uint8_t r, uint8_t g, uint8_t b);

}  // namespace testing_support
