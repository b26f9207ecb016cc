// The video decoder on any file: the input is written to a file in a temporary folder and
// opened as a downloaded advert video would be, under small picture limits, then read for
// a few pictures (each converted onto a small texture) and rewound once. Whatever opens is
// within the limits; every failure says why.
//
// FFmpeg itself is the system's library, not instrumented: the fuzzer sees coverage of the
// decoder's own code only, and the sanitizers catch faults in what it does with FFmpeg.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/ui/ui_texture.h"
#include "engine/video/video_decoder.h"

namespace {

// One folder for the run, removed when it ends.
struct TempFolder {
  std::filesystem::path dir;
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz_video_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

constexpr int kFramesRead = 12;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempFolder folder;
  const std::string path = (folder.dir / "advert.mp4").string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (!out) std::abort();
  }
  engine::VideoLimits limits;
  limits.maxWidth = 256;
  limits.maxHeight = 256;
  limits.maxPixels = 256 * 192;
  engine::VideoDecoder decoder;
  std::string error;
  if (!decoder.Open(path, error, limits)) {
    if (error.empty() || decoder.isOpen()) std::abort();
    return 0;
  }
  if (decoder.width() <= 0 || decoder.height() <= 0 || decoder.width() > limits.maxWidth ||
      decoder.height() > limits.maxHeight ||
      int64_t(decoder.width()) * decoder.height() > limits.maxPixels)
    std::abort();
  engine::UITexture texture(16, 12);
  for (int pass = 0; pass < 2; ++pass) {
    double pts = 0;
    for (int i = 0; i < kFramesRead; ++i) {
      error.clear();
      const engine::VideoDecoder::Result r = decoder.NextFrame(pts, error);
      if (r == engine::VideoDecoder::Result::Error && error.empty()) std::abort();
      if (r != engine::VideoDecoder::Result::Frame) break;
      decoder.CopyFrame(texture);
    }
    error.clear();
    if (pass == 0 && !decoder.Rewind(error)) {
      if (error.empty()) std::abort();
      break;
    }
  }
  return 0;
}
