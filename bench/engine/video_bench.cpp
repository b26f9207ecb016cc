// Video decoding cost: one picture of the demo trailer (320 x 180, MPEG-4 part 2) decoded
// and converted into its RGBA texture, as VideoPlayer does each time a picture is due.
// The time per iteration is the time per picture (the rewind at each end is not timed).

#include <benchmark/benchmark.h>

#include <string>

#include "engine/ui/ui_texture.h"
#include "engine/video/video_decoder.h"

namespace {

void BM_VideoDecodePicture(benchmark::State& state) {
  const std::string path = PARASITE_SOURCE_DIR "/content/CrossPromo/Demo/jelly_trailer.mp4";
  engine::VideoDecoder d;
  std::string error;
  if (!d.Open(path, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  engine::UITexture texture(d.width(), d.height());
  for (auto _ : state) {
    double pts = 0;
    if (d.NextFrame(pts, error) != engine::VideoDecoder::Result::Frame) {
      state.PauseTiming();
      d.Rewind(error);
      state.ResumeTiming();
      continue;
    }
    d.CopyFrame(texture);
  }
}
BENCHMARK(BM_VideoDecodePicture)->Unit(benchmark::kMicrosecond);

}  // namespace
