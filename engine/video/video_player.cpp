#include "engine/video/video_player.h"

#include "engine/content/type_registry.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(VideoPlayer) {
  t.Field("url", &VideoPlayer::url);
  t.Field("isLooping", &VideoPlayer::isLooping);
  t.Field("playOnAwake", &VideoPlayer::playOnAwake);
  t.Field("ignoreTimeScale", &VideoPlayer::ignoreTimeScale);
  t.Field("targetImage", &VideoPlayer::targetImage);
  t.Field("targetRenderer", &VideoPlayer::targetRenderer);
  t.Method("Prepare", &VideoPlayer::Prepare);
  t.Method("Play", &VideoPlayer::Play);
  t.Method("Pause", &VideoPlayer::Pause);
  t.Method("Stop", &VideoPlayer::Stop);
}

namespace {
// Pictures decoded in one Update at most: after a long frame the video skips ahead
// rather than spending the next frame catching up.
constexpr int kMaxDecodesPerUpdate = 8;
}  // namespace

void VideoPlayer::Start() {
  if (playOnAwake && !url.empty()) Play();
}

void VideoPlayer::Prepare() {
  decoder_.Close();
  prepared_ = false;
  playing_ = false;
  prepareAsked_ = true;
}

void VideoPlayer::Play() {
  if (!prepared_ && !prepareAsked_) Prepare();
  playAsked_ = true;
  if (prepared_ && !playing_) {
    playing_ = true;
    started.Invoke(*this);
  }
}

void VideoPlayer::Pause() {
  playAsked_ = false;
  playing_ = false;
}

void VideoPlayer::Stop() {
  decoder_.Close();
  prepareAsked_ = playAsked_ = prepared_ = playing_ = false;
  time_ = 0;
  frames_ = 0;
  havePending_ = ended_ = false;
}

void VideoPlayer::OnDestroy() { decoder_.Close(); }

void VideoPlayer::Fail(const std::string& error) {
  Log::Error("VideoPlayer: " + error);
  Stop();
  errorReceived.Invoke(*this, error);
}

void VideoPlayer::ShowOnTargets() {
  if (targetImage) targetImage->sprite = sprite_;
  if (targetRenderer) targetRenderer->material().texture = sprite_;
}

void VideoPlayer::Open() {
  prepareAsked_ = false;
  std::string error;
  if (!decoder_.Open(url, error)) return Fail(error);
  if (!texture_ || texture_->width() != decoder_.width() ||
      texture_->height() != decoder_.height()) {
    texture_ = std::make_shared<UITexture>(decoder_.width(), decoder_.height());
    sprite_ = Sprites::Create(texture_);
  }
  time_ = 0;
  frames_ = 0;
  ended_ = false;
  havePending_ = false;
  // The first picture goes on the texture now, so a prepared player shows something.
  switch (decoder_.NextFrame(nextPts_, error)) {
    case VideoDecoder::Result::Frame:
      decoder_.CopyFrame(*texture_);
      lastPts_ = nextPts_;
      frames_ = 1;
      break;
    case VideoDecoder::Result::End:
      ended_ = true;
      break;
    case VideoDecoder::Result::Error:
      return Fail(error);
  }
  prepared_ = true;
  ShowOnTargets();
  prepareCompleted.Invoke(*this);
  if (playAsked_ && prepared_ && !playing_) {
    playing_ = true;
    started.Invoke(*this);
  }
}

void VideoPlayer::Advance(double seconds) {
  time_ += seconds;
  std::string error;
  for (int i = 0; i < kMaxDecodesPerUpdate && !ended_; ++i) {
    if (!havePending_) {
      switch (decoder_.NextFrame(nextPts_, error)) {
        case VideoDecoder::Result::Frame:
          havePending_ = true;
          break;
        case VideoDecoder::Result::End:
          ended_ = true;
          continue;
        case VideoDecoder::Result::Error:
          return Fail(error);
      }
    }
    if (nextPts_ > time_) break;
    havePending_ = false;
    lastPts_ = nextPts_;
    ++frames_;
    // Only the last due picture needs converting, but the decoder holds one at a time.
    decoder_.CopyFrame(*texture_);
  }
  // The end: every picture shown and the last one on screen for its frame's time.
  const double frameTime = decoder_.frameRate() > 0 ? 1.0 / decoder_.frameRate() : 0.0;
  if (ended_ && !havePending_ && time_ + 1e-9 >= lastPts_ + frameTime) ReachEnd();
}

void VideoPlayer::ReachEnd() {
  if (isLooping) {
    std::string error;
    if (!decoder_.Rewind(error)) return Fail(error);
    time_ = 0;
    lastPts_ = 0;
    frames_ = 0;
    ended_ = false;
    havePending_ = false;
    loopPointReached.Invoke(*this);
    return;
  }
  playing_ = false;
  playAsked_ = false;
  loopPointReached.Invoke(*this);
}

void VideoPlayer::Update() {
  if (prepareAsked_) {
    Open();
    return;
  }
  if (!playing_ || !prepared_) return;
  const double dt = ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime();
  if (dt <= 0) return;
  Advance(dt);
}

}  // namespace engine
