#include "engine/video/video_player.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>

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

}  // namespace
}  // namespace video_player_test
