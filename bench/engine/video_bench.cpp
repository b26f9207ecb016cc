// Video decoding cost, on the demo trailer (320 x 180 at 15 fps, MPEG-4 part 2).
// - BM_VideoDecodePicture: one picture decoded and converted into its RGBA texture (the
//   time per iteration is the time per picture; the rewind at each end is not timed).
// - BM_VideoPlayerUpdate: what VideoPlayer's Update costs the main thread per game frame
//   (60 a second), decoding inside Update as it used to against taking the pictures its
//   worker thread decoded ahead, measured in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_texture.h"
#include "engine/video/video_decoder.h"
#include "engine/video/video_player.h"

namespace {

const char* const kTrailer = PARASITE_SOURCE_DIR "/content/CrossPromo/Demo/jelly_trailer.mp4";

void BM_VideoDecodePicture(benchmark::State& state) {
  const std::string path = kTrailer;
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

// The main thread's time in one player's Update, in microseconds.
double TimedUpdate(engine::VideoPlayer& player) {
  const auto t0 = std::chrono::steady_clock::now();
  player.Update();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

// Both players loop the trailer with the same clock. They are disabled so that the frame
// itself does not update them; each iteration is one game frame: the clocks advance, each
// player's Update is timed, then the rest of the frame's work is stood in for by a sleep
// (the time the worker has to decode ahead; a phone's frame has 16 ms). The reported time
// is the worker's Update; the counters give both, their worst frames and the ratio.
void BM_VideoPlayerUpdate(benchmark::State& state) {
  engine::RuntimeOptions opts;
  opts.console = false;
  engine::Runtime rt(opts);
  auto makePlayer = [](const char* name, bool decodeInline) {
    auto* player = engine::GameObject::Create(name)->AddComponent<engine::VideoPlayer>();
    player->url = kTrailer;
    player->isLooping = true;
    player->SetDecodeInline(decodeInline);
    player->SetEnabled(false);
    player->Play();
    return player;
  };
  engine::VideoPlayer* inlinePlayer = makePlayer("Inline", true);
  engine::VideoPlayer* worker = makePlayer("Worker", false);
  rt.Frame();
  inlinePlayer->Update();  // opens the file: the first picture, not a playing frame
  worker->Update();
  if (!inlinePlayer->isPlaying() || !worker->isPlaying()) {
    state.SkipWithError("the trailer does not play");
    return;
  }
  double inlineUs = 0, workerUs = 0, inlineMax = 0, workerMax = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    rt.Frame();
    const double a = TimedUpdate(*inlinePlayer);
    const double b = TimedUpdate(*worker);
    inlineUs += a;
    workerUs += b;
    inlineMax = std::max(inlineMax, a);
    workerMax = std::max(workerMax, b);
    ++frames;
    state.SetIterationTime(b * 1e-6);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (inlinePlayer->frame() != worker->frame()) state.SkipWithError("the players went apart");
  state.counters["inline_us_per_frame"] = inlineUs / double(frames);
  state.counters["worker_us_per_frame"] = workerUs / double(frames);
  state.counters["inline_worst_us"] = inlineMax;
  state.counters["worker_worst_us"] = workerMax;
  state.counters["inline_to_worker"] = workerUs > 0 ? inlineUs / workerUs : 0;
}
// 600 frames: 10 s of play, 150 pictures, the trailer's 3 s over three times.
BENCHMARK(BM_VideoPlayerUpdate)->UseManualTime()->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace
