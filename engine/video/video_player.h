#pragma once
// VideoPlayer: plays a stored video file (VideoDecoder) into a texture, frame by frame
// as its clock advances, and shows it on an Image of the UI and/or a mesh renderer's
// material. Only the picture plays; the video is silent.
//
//   player->url = path;
//   player->prepareCompleted.Subscribe(*this, [](VideoPlayer& p) { p.Play(); });
//   player->loopPointReached.Subscribe(*this, [this](VideoPlayer&) { Next(); });
//   player->Prepare();
//
// Prepare never completes inside the call: the player's next Update completes it and
// raises prepareCompleted (the first picture is then on the texture) or errorReceived.
// Play on an unprepared player prepares first and then plays. The clock is the game's (it
// stands still at time scale 0) unless ignoreTimeScale is set. When the last frame has
// been shown, loopPointReached is raised; a looping player starts over, any other stops
// (isPlaying false, the last picture stays on the texture).
//
// From Prepare on, the file is opened and decoded on a thread of the player's own
// (VideoDecodeAhead), a few pictures ahead; Update only takes the picture that is due and
// puts it on the texture. When that picture is not decoded yet, Update waits for it rather
// than showing another, so a run with a fixed clock shows the same pictures at the same
// frames however the threads ran. Stop, a new Prepare and destroying the player end the
// thread and close the file.

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/render/render_components.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"
#include "engine/video/video_decode_ahead.h"

namespace engine {

class VideoPlayer : public Behaviour {
 public:
  std::string url;  // a local file path
  bool isLooping = false;
  bool playOnAwake = false;
  bool ignoreTimeScale = false;
  Ref<Image> targetImage;            // gets the video's sprite
  Ref<MeshRenderer> targetRenderer;  // its own material gets the video's texture

  Event<VideoPlayer&> prepareCompleted;
  Event<VideoPlayer&> started;
  Event<VideoPlayer&> loopPointReached;
  Event<VideoPlayer&, const std::string&> errorReceived;

  void Prepare();
  void Play();
  void Pause();
  // Stops and closes the file; the texture keeps the last picture shown.
  void Stop();

  bool isPrepared() const { return prepared_; }
  bool isPlaying() const { return playing_; }
  // Seconds played since the start of the video.
  double time() const { return time_; }
  // Pictures shown since the start (the first one counts 1).
  int64_t frame() const { return frames_; }
  double length() const { return info_.duration; }
  int width() const { return info_.width; }
  int height() const { return info_.height; }
  // The picture; made at the first prepare, replaced when a video of another size comes.
  const UITexturePtr& texture() const { return texture_; }
  const SpritePtr& sprite() const { return sprite_; }

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Decodes inside Update on the calling thread, as the player did before it had a worker
  // thread: only for measuring the two against each other (bench/) and comparing them in
  // tests. Takes effect at the next Prepare.
  void SetDecodeInline(bool decodeInline) { decodeInline_ = decodeInline; }

 private:
  void Open();
  void Advance(double seconds);
  void Fail(std::string error);
  void ShowOnTargets();
  void ReachEnd();
  void StartSource();
  void CloseSource();
  void Show(VideoDecodeAhead::Item& picture);

  std::unique_ptr<VideoDecodeAhead> source_;
  VideoDecodeAhead::Info info_;     // of the open file; zero when none is open
  VideoDecodeAhead::Item pending_;  // the decoded picture not yet due
  bool decodeInline_ = false;
  UITexturePtr texture_;
  SpritePtr sprite_;
  bool prepareAsked_ = false;
  bool playAsked_ = false;
  bool prepared_ = false;
  bool playing_ = false;
  double time_ = 0;
  double lastPts_ = 0;        // time of the picture on the texture
  bool havePending_ = false;  // pending_ holds a picture
  bool ended_ = false;
  int64_t frames_ = 0;
};

}  // namespace engine
