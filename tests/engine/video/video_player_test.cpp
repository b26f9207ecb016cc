#include "engine/video/video_player.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

extern "C" {
#include <libavutil/mem.h>
}

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/video/video_decoder.h"
#include "tests/support/test_runtime.h"
#include "tests/support/test_video.h"

namespace video_player_test {
namespace {

using engine::VideoDecoder;
using engine::VideoPlayer;
using testing_support::FadeColour;

// The middle pixel of a texture, compared with a frame's colour (the codec is lossy and
// the colour goes through limited-range YUV).
void ExpectColourNear(const engine::UITexture& t, testing_support::Rgb want) {
  const uint8_t* p = t.PixelAt(t.width() / 2, t.height() / 2);
  EXPECT_NEAR(p[0], want.r, 40);
  EXPECT_NEAR(p[1], want.g, 40);
  EXPECT_NEAR(p[2], want.b, 40);
  EXPECT_EQ(p[3], 255);
}

class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testing_support::MakeTempDir("video");
    path = dir + "/clip.mp4";
    std::string error;
    ASSERT_TRUE(testing_support::WriteTestVideo(path, video, error)) << error;
  }
  std::string dir, path;
  testing_support::TestVideo video;  // 64 x 48, 10 frames at 10 fps
};

TEST_F(VideoTest, Decoder_ReadsEveryFrameInOrderThenEnds) {
  VideoDecoder d;
  std::string error;
  ASSERT_TRUE(d.Open(path, error)) << error;
  EXPECT_EQ(d.width(), 64);
  EXPECT_EQ(d.height(), 48);
  EXPECT_DOUBLE_EQ(d.frameRate(), 10.0);
  engine::UITexture tex(d.width(), d.height());
  double pts = -1, last = -1;
  int frames = 0;
  while (d.NextFrame(pts, error) == VideoDecoder::Result::Frame) {
    EXPECT_GT(pts, last);
    last = pts;
    d.CopyFrame(tex);
    if (frames == 0) ExpectColourNear(tex, FadeColour(0, video.frames));
    ++frames;
  }
  EXPECT_EQ(frames, video.frames);
  EXPECT_NEAR(last, 0.9, 1e-6);
  ExpectColourNear(tex, FadeColour(video.frames - 1, video.frames));
  // Back to the start: the first picture again.
  ASSERT_TRUE(d.Rewind(error)) << error;
  ASSERT_EQ(d.NextFrame(pts, error), VideoDecoder::Result::Frame);
  EXPECT_NEAR(pts, 0.0, 1e-6);
}

TEST_F(VideoTest, Decoder_PicturesAreStoredBottomRowFirst) {
  testing_support::TestVideo split;
  split.frames = 1;
  split.pixel = [](int, int, int y) {  // top half white, bottom half black (rows from the top)
    return y < 24 ? testing_support::Rgb{255, 255, 255} : testing_support::Rgb{0, 0, 0};
  };
  std::string error;
  ASSERT_TRUE(testing_support::WriteTestVideo(dir + "/split.mp4", split, error)) << error;
  VideoDecoder d;
  ASSERT_TRUE(d.Open(dir + "/split.mp4", error)) << error;
  double pts;
  ASSERT_EQ(d.NextFrame(pts, error), VideoDecoder::Result::Frame);
  engine::UITexture tex(64, 48);
  d.CopyFrame(tex);
  EXPECT_LT(tex.PixelAt(32, 4)[0], 40);    // texture row 4 is near the bottom: black
  EXPECT_GT(tex.PixelAt(32, 44)[0], 215);  // near the top: white
}

TEST_F(VideoTest, Decoder_RefusesWhatItMustNotOpen) {
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
    return dir + "/" + name;
  };
  struct Case {
    const char* what;
    std::string file;
    engine::VideoLimits limits;
    const char* expected;
  };
  engine::VideoLimits small;
  small.maxWidth = 32;
  const Case cases[] = {
      {"not a video", write("text.mp4", "hello, this is no video at all"), {}, "cannot open"},
      // A playlist would make the decoder read other files (or URLs): not a container we open.
      {"a concat playlist",
       write("list.ffconcat", "ffconcat version 1.0\nfile 'clip.mp4'\n"),
       {},
       "cannot open"},
      {"an HLS playlist", write("list.m3u8", "#EXTM3U\n#EXTINF:1,\nclip.mp4\n"), {}, "cannot open"},
      {"a missing file", dir + "/missing.mp4", {}, "cannot open"},
      {"too wide", path, small, "picture size 64 x 48 is not allowed"},
  };
  for (const Case& c : cases) {
    VideoDecoder d;
    std::string error;
    EXPECT_FALSE(d.Open(c.file, error, c.limits)) << c.what;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(c.file), std::string::npos) << c.what << ": the error names the file";
    EXPECT_FALSE(d.isOpen());
  }
}

TEST_F(VideoTest, Decoder_DamagedFilesEndOrFailWithinBounds) {
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(bytes.size(), 200u);
  std::string scrambled = bytes;
  for (size_t i = bytes.size() / 3; i < bytes.size(); i += 7)
    scrambled[i] = char(scrambled[i] ^ 0x5a);
  const std::pair<const char*, std::string> cases[] = {
      {"cut in half", bytes.substr(0, bytes.size() / 2)},
      {"cut after the header", bytes.substr(0, 64)},
      {"scrambled after its first third", scrambled},
  };
  for (const auto& [what, content] : cases) {
    const std::string file = dir + "/damaged.mp4";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
    VideoDecoder d;
    std::string error;
    if (!d.Open(file, error)) {
      EXPECT_FALSE(error.empty()) << what;
      continue;
    }
    engine::UITexture tex(d.width(), d.height());
    int frames = 0;
    double pts = 0;
    VideoDecoder::Result r;
    while ((r = d.NextFrame(pts, error)) == VideoDecoder::Result::Frame && frames < 1000) {
      d.CopyFrame(tex);
      ++frames;
    }
    EXPECT_LE(frames, video.frames) << what << ": no more pictures than the file had";
    if (r == VideoDecoder::Result::Error) {
      EXPECT_FALSE(error.empty()) << what;
    }
  }
}

// Peak resident memory of this process so far, in MB.
int64_t PeakResidentMb() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return int64_t(use.ru_maxrss) / 1024;
}

void PutBigEndian32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char((value >> (24 - 8 * i)) & 0xff);
}

// A small MP4 whose sample tables claim 67 million samples of one size made
// FFmpeg build a 1.6 GB index while opening it. FFmpeg's blocks are capped, so it opens
// (or fails) without that, and what opens yields no more pictures than the file holds.
TEST_F(VideoTest, Decoder_DeclaredSampleCountsDoNotSizeTheIndex) {
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const size_t stsc = bytes.find("stsc"), stsz = bytes.find("stsz");
  ASSERT_NE(stsc, std::string::npos);
  ASSERT_NE(stsz, std::string::npos);
  PutBigEndian32(bytes, stsc + 16, 0x7374636f);  // samples in the first chunk
  PutBigEndian32(bytes, stsz + 8, 237);          // every sample 237 bytes...
  PutBigEndian32(bytes, stsz + 12, 0x04000003);  // ...and 67 million of them
  const std::string file = dir + "/claims.mp4";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

  const int64_t before = PeakResidentMb();
  VideoDecoder d;
  std::string error;
  if (d.Open(file, error)) {
    engine::UITexture tex(d.width(), d.height());
    double pts = 0;
    int frames = 0;
    while (d.NextFrame(pts, error) == VideoDecoder::Result::Frame && frames <= video.frames) {
      d.CopyFrame(tex);
      ++frames;
    }
    EXPECT_LE(frames, video.frames);
  } else {
    EXPECT_NE(error.find(file), std::string::npos) << error;
  }
  EXPECT_LT(PeakResidentMb() - before, 256)
      << "MB more at the peak for a " << bytes.size() << "-byte file";
  // The cap itself, now that a decoder has opened.
  void* block = av_malloc(engine::kVideoMaxAllocBytes + 1);
  EXPECT_EQ(block, nullptr);
  av_free(block);
}

class VideoPlayerTest : public VideoTest {
 protected:
  void SetUp() override {
    VideoTest::SetUp();
    go = engine::GameObject::Create("Screen");
    player = go->AddComponent<VideoPlayer>();
    player->url = path;
    player->prepareCompleted.Subscribe([this](VideoPlayer&) { ++prepared; });
    player->loopPointReached.Subscribe([this](VideoPlayer&) {
      ++ends;
      endFrame = engine::Time::frameCount();
    });
    player->errorReceived.Subscribe([this](VideoPlayer&, const std::string&) { ++errors; });
  }
  engine::Runtime rt{testing_support::QuietOptions()};
  engine::GameObject* go = nullptr;
  VideoPlayer* player = nullptr;
  int prepared = 0, ends = 0, errors = 0;
  int64_t endFrame = -1;
};

TEST_F(VideoPlayerTest, Prepare_CompletesOnALaterFrameWithTheFirstPicture) {
  player->Prepare();
  EXPECT_EQ(prepared, 0) << "never inside the call";
  rt.Frame();
  EXPECT_EQ(prepared, 1);
  ASSERT_TRUE(player->isPrepared());
  ASSERT_TRUE(player->texture());
  EXPECT_EQ(player->texture()->width(), 64);
  ExpectColourNear(*player->texture(), FadeColour(0, video.frames));
  EXPECT_FALSE(player->isPlaying());
}

TEST_F(VideoPlayerTest, Play_RunsToItsEndOnceAndStopsOnTheLastPicture) {
  player->Play();
  rt.RunFrames(2);
  const int64_t startFrame = engine::Time::frameCount();
  ASSERT_TRUE(player->isPlaying());
  rt.RunFrames(120);  // 2 s of a 1 s video
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(errors, 0);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(player->frame(), video.frames) << "every picture was shown";
  // The last picture stays for its frame's time: the end comes a second after the start.
  EXPECT_NEAR(double(endFrame - startFrame) / 60.0, 1.0, 2.0 / 60.0);
  ExpectColourNear(*player->texture(), FadeColour(video.frames - 1, video.frames));
}

TEST_F(VideoPlayerTest, TimeScaleZero_HoldsThePicture) {
  player->Play();
  rt.RunFrames(12);
  const int64_t shown = player->frame();
  engine::Time::SetTimeScale(0);
  rt.RunFrames(120);
  EXPECT_EQ(player->frame(), shown);
  EXPECT_EQ(ends, 0);
  engine::Time::SetTimeScale(1);
  rt.RunFrames(120);
  EXPECT_EQ(ends, 1);
}

TEST_F(VideoPlayerTest, Looping_StartsOverAtEachEnd) {
  player->isLooping = true;
  player->Play();
  rt.RunFrames(1 + 60 * 3 + 10);
  EXPECT_EQ(ends, 3);
  EXPECT_TRUE(player->isPlaying());
}

TEST_F(VideoPlayerTest, BrokenFile_RaisesTheErrorAndLogsIt) {
  engine::LogCapture log;
  std::ofstream(dir + "/bad.mp4") << "garbage";
  player->url = dir + "/bad.mp4";
  player->Play();
  rt.RunFrames(3);
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(prepared, 0);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_TRUE(log.ContainsSubstring("VideoPlayer: video '" + dir + "/bad.mp4': cannot open"));
}

TEST_F(VideoPlayerTest, Targets_ShowTheVideoTexture) {
  engine::GameObject* quad = engine::GameObject::Create("Quad");
  auto* renderer = quad->AddComponent<engine::MeshRenderer>();
  auto* image = go->AddComponent<engine::Image>();
  player->targetImage = image;
  player->targetRenderer = renderer;
  player->Prepare();
  rt.Frame();
  ASSERT_TRUE(image->sprite);
  EXPECT_EQ(image->sprite->texture, player->texture());
  ASSERT_TRUE(renderer->material().texture);
  EXPECT_EQ(renderer->material().texture->texture, player->texture());
}

// How many of this process's open files are `file`.
int OpenCount(const std::string& file) {
  const std::filesystem::path want = std::filesystem::weakly_canonical(file);
  int n = 0;
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    if (std::filesystem::read_symlink(fd.path(), linkError) == want) ++n;
  }
  return n;
}

std::string FileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every picture of a file as VideoDecoder gives it, read on this thread.
std::vector<std::vector<uint8_t>> DecodeAll(const std::string& file) {
  std::vector<std::vector<uint8_t>> pictures;
  VideoDecoder d;
  std::string error;
  EXPECT_TRUE(d.Open(file, error)) << error;
  engine::UITexture tex(d.width(), d.height());
  double pts = 0;
  while (d.NextFrame(pts, error) == VideoDecoder::Result::Frame) {
    d.CopyFrame(tex);
    pictures.push_back(tex.pixels());
  }
  return pictures;
}

// The worker thread decodes ahead, but the player shows what it showed when it decoded in
// Update: the same picture at the same frame, the same counts and events, whatever the
// clock does and whichever side is faster. Checked against a player that decodes inline
// and against the pictures the decoder gives when read directly.
TEST_F(VideoPlayerTest, Worker_ShowsThePicturesTheDecoderReadInlineShowsAtTheSameFrames) {
  testing_support::TestVideo longer;  // 1 s at 30 fps: a long frame has more than 8 due
  longer.fps = 30;
  longer.frames = 30;
  const std::string file = dir + "/thirty.mp4";
  std::string error;
  ASSERT_TRUE(testing_support::WriteTestVideo(file, longer, error)) << error;
  const std::vector<std::vector<uint8_t>> pictures = DecodeAll(file);
  ASSERT_EQ(int(pictures.size()), longer.frames);
  struct Case {
    const char* what;
    bool looping;
    std::function<int64_t(int frame)> ticks;  // the unscaled step of each frame
    int sleepMs;                              // main-thread work per frame
    int longFrame;                            // a frame with more than 8 pictures due, or -1
  };
  const Case cases[] = {
      {"steady frames, once through", false, [](int) { return int64_t(50); }, 0, -1},
      {"steady frames, looping", true, [](int) { return int64_t(50); }, 0, -1},
      // 0.6 s in one frame: 18 pictures are due, 8 are taken, the rest in the next frames.
      {"a long frame skips ahead", true,
       [](int f) { return f == 10 ? engine::SecondsToTicks(0.6) : int64_t(50); }, 0, 10},
      {"uneven frames", true,
       [](int f) {
         const int64_t pattern[] = {50, 7, 310, 1, 95, 50, 0, 420};
         return pattern[f % 8];
       },
       0, -1},
      {"the main thread slower than the decoder", true, [](int) { return int64_t(50); }, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Runtime caseRt{testing_support::QuietOptions()};
    engine::Time::SetMaximumDeltaTime(2);
    auto* worker = engine::GameObject::Create("Worker")->AddComponent<VideoPlayer>();
    auto* inlinePlayer = engine::GameObject::Create("Inline")->AddComponent<VideoPlayer>();
    inlinePlayer->SetDecodeInline(true);
    int workerEnds = 0, inlineEnds = 0, failures = 0;
    for (VideoPlayer* p : {worker, inlinePlayer}) {
      p->url = file;
      p->isLooping = c.looping;
      p->errorReceived.Subscribe([&](VideoPlayer&, const std::string&) { ++failures; });
      p->Play();
    }
    worker->loopPointReached.Subscribe([&](VideoPlayer&) { ++workerEnds; });
    inlinePlayer->loopPointReached.Subscribe([&](VideoPlayer&) { ++inlineEnds; });
    for (int f = 0; f < 240; ++f) {
      if (c.sleepMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c.sleepMs));
      const int64_t before = worker->frame();
      caseRt.Frame(c.ticks(f));
      ASSERT_TRUE(worker->isPrepared()) << "frame " << f;
      ASSERT_EQ(worker->frame(), inlinePlayer->frame()) << "frame " << f;
      ASSERT_EQ(worker->time(), inlinePlayer->time()) << "frame " << f;
      ASSERT_EQ(worker->isPlaying(), inlinePlayer->isPlaying()) << "frame " << f;
      ASSERT_EQ(workerEnds, inlineEnds) << "frame " << f;
      ASSERT_EQ(worker->texture()->version(), inlinePlayer->texture()->version()) << "frame " << f;
      ASSERT_EQ(worker->texture()->pixels(), inlinePlayer->texture()->pixels()) << "frame " << f;
      // Right after a lap nothing of the new round is shown yet: the last picture stays.
      const int64_t shown = worker->frame() > 0 ? worker->frame() - 1 : longer.frames - 1;
      ASSERT_EQ(worker->texture()->pixels(), pictures[size_t(shown)]) << "frame " << f;
      if (f == c.longFrame) {
        EXPECT_EQ(worker->frame() - before, 8) << "at most 8 in one frame";
      }
    }
    EXPECT_EQ(failures, 0);
    if (c.looping) {
      EXPECT_GE(workerEnds, 2) << "the case runs over laps";
    } else {
      EXPECT_EQ(workerEnds, 1);
    }
  }
}

// A damaged file goes the same way on the worker as inline: the same pictures, the error
// or the end on the same frame.
TEST_F(VideoPlayerTest, Worker_ADamagedFileFailsOrEndsOnTheSameFrameAsInline) {
  const std::string bytes = FileBytes(path);
  // The sample data sits before the index (moov) at the end: damage it and keep the index.
  const size_t mdat = bytes.find("mdat"), moov = bytes.find("moov");
  ASSERT_NE(mdat, std::string::npos);
  ASSERT_NE(moov, std::string::npos);
  ASSERT_LT(mdat, moov);
  std::string scrambled = bytes;
  for (size_t i = (mdat + moov) / 2; i < moov; i += 5) scrambled[i] = char(scrambled[i] ^ 0x5a);
  // From the sixth picture on the index claims samples far past the end of the file.
  std::string oversized = bytes;
  const size_t stsz = bytes.find("stsz");
  ASSERT_NE(stsz, std::string::npos);
  for (int sample = 5; sample < video.frames; ++sample)
    PutBigEndian32(oversized, stsz + 16 + 4 * size_t(sample), 0x00ffffff);
  const std::pair<const char*, std::string> cases[] = {
      {"cut in half (no index)", bytes.substr(0, bytes.size() / 2)},
      {"its later pictures scrambled", scrambled},
      {"samples past the end of the file", oversized},
  };
  for (const auto& [what, content] : cases) {
    SCOPED_TRACE(what);
    const std::string file = dir + "/damaged.mp4";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
    engine::Runtime caseRt{testing_support::QuietOptions()};
    struct Seen {
      VideoPlayer* player = nullptr;
      int64_t errorFrame = -1, endFrame = -1;
      std::string error;
    };
    Seen worker, inlineSeen;
    for (Seen* s : {&worker, &inlineSeen}) {
      s->player = engine::GameObject::Create("Screen")->AddComponent<VideoPlayer>();
      s->player->SetDecodeInline(s == &inlineSeen);
      s->player->url = file;
      s->player->errorReceived.Subscribe([s](VideoPlayer&, const std::string& e) {
        s->errorFrame = engine::Time::frameCount();
        s->error = e;
      });
      s->player->loopPointReached.Subscribe(
          [s](VideoPlayer&) { s->endFrame = engine::Time::frameCount(); });
      s->player->Play();
    }
    for (int f = 0; f < 150; ++f) {
      caseRt.Frame();
      ASSERT_EQ(worker.player->frame(), inlineSeen.player->frame()) << "frame " << f;
      ASSERT_EQ(worker.player->isPlaying(), inlineSeen.player->isPlaying()) << "frame " << f;
      ASSERT_EQ(worker.errorFrame, inlineSeen.errorFrame) << "frame " << f;
      ASSERT_EQ(worker.endFrame, inlineSeen.endFrame) << "frame " << f;
      ASSERT_EQ(bool(worker.player->texture()), bool(inlineSeen.player->texture()));
      if (worker.player->texture()) {
        ASSERT_EQ(worker.player->texture()->pixels(), inlineSeen.player->texture()->pixels())
            << "frame " << f;
      }
    }
    EXPECT_EQ(worker.error, inlineSeen.error);
    EXPECT_TRUE(worker.errorFrame >= 0 || worker.endFrame >= 0) << "it failed or ended";
    EXPECT_EQ(OpenCount(file), int(worker.errorFrame < 0) + int(inlineSeen.errorFrame < 0))
        << "a failed file is closed; an ended one stays open for a replay";
  }
}

// Stopping or destroying the player, or preparing another file, while its thread is in
// the middle of the file (or still opening it) ends the thread and closes the file; no
// event comes from the old file afterwards.
TEST_F(VideoPlayerTest, Worker_StopDestroyOrPrepareMidFileClosesTheFile) {
  testing_support::TestVideo longer;
  longer.fps = 30;
  longer.frames = 90;
  const std::string file = dir + "/long.mp4";
  const std::string other = dir + "/other.mp4";
  std::string error;
  ASSERT_TRUE(testing_support::WriteTestVideo(file, longer, error)) << error;
  ASSERT_TRUE(testing_support::WriteTestVideo(other, video, error)) << error;
  struct Case {
    const char* what;
    std::function<void(VideoPlayer&)> act;
    bool playerLives;
  };
  const Case cases[] = {
      {"Stop", [](VideoPlayer& p) { p.Stop(); }, true},
      {"Pause then Stop",
       [](VideoPlayer& p) {
         p.Pause();
         p.Stop();
       },
       true},
      {"another Prepare",
       [&](VideoPlayer& p) {
         p.url = other;
         p.Prepare();
       },
       true},
      {"its object destroyed", [](VideoPlayer& p) { engine::Destroy(p.gameObject()); }, false},
      {"the player destroyed", [](VideoPlayer& p) { engine::Destroy(&p); }, false},
  };
  for (const Case& c : cases) {
    for (int framesFirst : {0, 1, 20}) {  // still opening; prepared; playing mid-file
      SCOPED_TRACE(std::string(c.what) + " after " + std::to_string(framesFirst) + " frames");
      engine::Runtime caseRt{testing_support::QuietOptions()};
      auto* p = engine::GameObject::Create("Screen")->AddComponent<VideoPlayer>();
      int events = 0;
      p->url = file;
      p->prepareCompleted.Subscribe([&](VideoPlayer& v) { events += v.url == file; });
      p->loopPointReached.Subscribe([&](VideoPlayer& v) { events += v.url == file; });
      p->errorReceived.Subscribe([&](VideoPlayer&, const std::string&) { ++events; });
      p->Play();
      caseRt.RunFrames(framesFirst);
      if (framesFirst > 0) {
        ASSERT_EQ(OpenCount(file), 1) << "the thread has the file open";
        ASSERT_LT(p->frame(), longer.frames) << "and has not finished it";
      }
      const int eventsBefore = events;
      c.act(*p);
      if (c.playerLives) {
        EXPECT_EQ(OpenCount(file), 0) << "closed inside the call";
        caseRt.RunFrames(200);
        EXPECT_EQ(events, eventsBefore) << "nothing more from the old file";
      } else {
        caseRt.Frame();  // a destroyed object goes at the end of the frame
      }
      EXPECT_EQ(OpenCount(file), 0);
    }
  }
}

// A new Prepare replaces the file the thread is decoding: the next Update shows the new
// file's first picture at its own size, and what plays from then on is the new file only.
TEST_F(VideoPlayerTest, Worker_ANewPrepareMidFilePlaysOnlyTheNewFile) {
  testing_support::TestVideo green;
  green.width = 32;
  green.height = 32;
  green.frames = 5;
  green.pixel = [](int, int, int) { return testing_support::Rgb{20, 220, 40}; };
  const std::string other = dir + "/green.mp4";
  std::string error;
  ASSERT_TRUE(testing_support::WriteTestVideo(other, green, error)) << error;
  struct Case {
    const char* what;
    std::function<void(VideoPlayer&)> switchFiles;
  };
  const Case cases[] = {
      {"mid-play",
       [&](VideoPlayer& p) {
         p.url = other;
         p.Prepare();
       }},
      {"twice before an Update",
       [&](VideoPlayer& p) {
         p.Prepare();
         p.url = other;
         p.Prepare();
       }},
      {"the url changed after Prepare",
       [&](VideoPlayer& p) {
         p.Prepare();
         p.url = other;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Runtime caseRt{testing_support::QuietOptions()};
    auto* p = engine::GameObject::Create("Screen")->AddComponent<VideoPlayer>();
    std::vector<std::string> preparedUrls;
    int ends = 0;
    p->url = path;
    p->prepareCompleted.Subscribe([&](VideoPlayer& v) {
      preparedUrls.push_back(v.url);
      v.Play();
    });
    p->loopPointReached.Subscribe([&](VideoPlayer&) { ++ends; });
    p->Prepare();
    caseRt.RunFrames(20);
    ASSERT_TRUE(p->isPlaying());
    ASSERT_GT(p->frame(), 1);
    ASSERT_LT(p->frame(), video.frames);
    c.switchFiles(*p);
    EXPECT_EQ(preparedUrls.size(), 1u) << "never inside the call";
    caseRt.Frame();
    ASSERT_EQ(preparedUrls.size(), 2u);
    EXPECT_EQ(preparedUrls.back(), other);
    EXPECT_EQ(OpenCount(path), 0);
    EXPECT_EQ(p->width(), 32);
    ASSERT_EQ(p->texture()->width(), 32);
    EXPECT_EQ(p->frame(), 1);
    ExpectColourNear(*p->texture(), {20, 220, 40});
    caseRt.RunFrames(120);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(p->frame(), green.frames);
    ExpectColourNear(*p->texture(), {20, 220, 40});
  }
}

}  // namespace
}  // namespace video_player_test
