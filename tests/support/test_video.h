#pragma once
// Small test videos made at test time with FFmpeg's own MPEG-4 encoder in an MP4 file:
// nothing downloaded, nothing committed. Frame i is filled with colourOf(i), so a test can
// tell which picture is on a texture.

#include <cstdint>
#include <functional>
#include <string>

namespace testing_support {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

struct TestVideo {
  int width = 64;
  int height = 48;
  int fps = 10;
  int frames = 10;
  int64_t bitRate = 400000;
  // Colour of a whole frame (default: red fading to blue over the video).
  std::function<Rgb(int frame, int x, int y)> pixel;
};

// Writes the video to `path`; false with the reason.
bool WriteTestVideo(const std::string& path, const TestVideo& video, std::string& error);

// The default colour of frame i of n.
Rgb FadeColour(int frame, int frames);

}  // namespace testing_support
