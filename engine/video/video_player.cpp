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

void VideoPlayer::StartSource() {
  source_ = std::make_unique<VideoDecodeAhead>(
      url, decodeInline_ ? VideoDecodeAhead::Mode::Inline : VideoDecodeAhead::Mode::Thread);
}

void VideoPlayer::CloseSource() {
  source_.reset();  // waits for the thread to end; the file is closed
  info_ = {};
  pending_ = {};
  havePending_ = false;
}

void VideoPlayer::Prepare() {
  CloseSource();
  prepared_ = false;
  playing_ = false;
  prepareAsked_ = true;
  // The thread opens the file and decodes ahead while the frame goes on; the player
  // takes the result in its next Update.
  StartSource();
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
  CloseSource();
  prepareAsked_ = playAsked_ = prepared_ = playing_ = false;
  time_ = 0;
  frames_ = 0;
  ended_ = false;
}

void VideoPlayer::OnDestroy() { CloseSource(); }

void VideoPlayer::Fail(std::string error) {
  Log::Error("VideoPlayer: " + error);
  Stop();
  errorReceived.Invoke(*this, error);
}

void VideoPlayer::ShowOnTargets() {
  if (targetImage) targetImage->sprite = sprite_;
  if (targetRenderer) targetRenderer->material().texture = sprite_;
}

void VideoPlayer::Show(VideoDecodeAhead::Item& picture) {
  // A picture that could not be converted leaves the last one on the texture.
  if (!picture.rgba.empty() && picture.rgba.size() == texture_->pixels().size()) {
    texture_->pixels().swap(picture.rgba);
    texture_->MarkChanged();
  }
  source_->Recycle(std::move(picture.rgba));
}

void VideoPlayer::Open() {
  prepareAsked_ = false;
  // The url may have been set after Prepare; the file opened is the one named now.
  if (!source_ || source_->path() != url) StartSource();
  VideoDecodeAhead::Item opened = source_->Next();
  if (opened.kind != VideoDecodeAhead::Kind::Opened) return Fail(opened.error);
  info_ = opened.info;
  if (!texture_ || texture_->width() != info_.width || texture_->height() != info_.height) {
    texture_ = std::make_shared<UITexture>(info_.width, info_.height);
    sprite_ = Sprites::Create(texture_);
  }
  time_ = 0;
  frames_ = 0;
  ended_ = false;
  havePending_ = false;
  // The first picture goes on the texture now, so a prepared player shows something.
  VideoDecodeAhead::Item first = source_->Next();
  switch (first.kind) {
    case VideoDecodeAhead::Kind::Picture:
      Show(first);
      lastPts_ = first.pts;
      frames_ = 1;
      break;
    case VideoDecodeAhead::Kind::End:
      ended_ = true;
      break;
    default:
      return Fail(first.error);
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
  for (int i = 0; i < kMaxDecodesPerUpdate && !ended_; ++i) {
    if (!havePending_) {
      pending_ = source_->Next();
      switch (pending_.kind) {
        case VideoDecodeAhead::Kind::Picture:
          havePending_ = true;
          break;
        case VideoDecodeAhead::Kind::End:
          ended_ = true;
          continue;
        default:
          return Fail(pending_.error);
      }
    }
    if (pending_.pts > time_) break;
    havePending_ = false;
    lastPts_ = pending_.pts;
    ++frames_;
    Show(pending_);
  }
  // The end: every picture shown and the last one on screen for its frame's time.
  const double frameTime = info_.frameRate > 0 ? 1.0 / info_.frameRate : 0.0;
  if (ended_ && !havePending_ && time_ + 1e-9 >= lastPts_ + frameTime) ReachEnd();
}

void VideoPlayer::ReachEnd() {
  if (isLooping) {
    // The decoder went back to the start after the last picture (or could not).
    VideoDecodeAhead::Item lap = source_->Next();
    if (lap.kind != VideoDecodeAhead::Kind::Lap) return Fail(lap.error);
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
