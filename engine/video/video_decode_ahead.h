#pragma once
// VideoDecodeAhead: one video file, opened and decoded ahead on a thread of its own into a
// small bounded queue of RGBA pictures (the video's size, bottom row first, ready to go
// into a texture), so that VideoPlayer's Update only takes the picture that is due.
//
// The items come in the file's order whatever the timing, so what a player shows at a
// given clock never depends on how fast the thread ran: first Opened (or Error), then one
// Picture per frame of the video, End after the last, then Lap once the decoder is back at
// the start (or Error), and the next round's pictures (what a looping player goes on
// with). After an Error nothing more comes. Next waits when the item is not decoded yet.
//
// Mode::Inline makes no thread: Next does the same work on the caller's thread, as the
// player did before it had a worker (kept to measure one against the other).
//
// Destroying it stops the thread (after the picture it is on) and closes the file.
//
//   VideoDecodeAhead video(path, VideoDecodeAhead::Mode::Thread);
//   VideoDecodeAhead::Item item = video.Next();  // Opened
//   item = video.Next();                         // the first Picture
//   texture.pixels().swap(item.rgba);
//   video.Recycle(std::move(item.rgba));

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/video/video_decoder.h"

namespace engine {

class VideoDecodeAhead {
 public:
  enum class Mode : int32_t { Thread, Inline };
  enum class Kind : int32_t { Opened, Picture, End, Lap, Error };

  // What Opened tells of the file (VideoDecoder's figures).
  struct Info {
    int width = 0;
    int height = 0;
    double frameRate = 0;
    double duration = 0;
  };

  struct Item {
    Kind kind = Kind::Error;
    double pts = 0;             // Picture: its time from the start of the video
    std::vector<uint8_t> rgba;  // Picture: width x height x 4; empty when it could not be converted
    Info info;                  // Opened
    std::string error;          // Error: what was wrong, naming the file
  };

  // Decoded pictures waiting at most: enough to ride over a slow picture, few enough
  // that a large video does not hold much memory.
  static constexpr int kPicturesAhead = 3;

  VideoDecodeAhead(std::string path, Mode mode, int picturesAhead = kPicturesAhead);
  ~VideoDecodeAhead();
  VideoDecodeAhead(const VideoDecodeAhead&) = delete;
  VideoDecodeAhead& operator=(const VideoDecodeAhead&) = delete;

  const std::string& path() const { return path_; }
  Mode mode() const { return mode_; }

  // The next item, waiting for it when it is not decoded yet.
  Item Next();
  // Gives a picture's buffer back, to be filled again instead of a new one.
  void Recycle(std::vector<uint8_t> buffer);

 private:
  enum class Step : int32_t { Open, Decode, Rewind, Done };

  // The decoder's next item; only the thread (or, inline, the caller) runs it.
  Item Produce(std::vector<uint8_t> buffer);
  void Run();
  std::vector<uint8_t> TakeSpare();  // with mutex_ held, or inline

  const std::string path_;
  const Mode mode_;
  const int picturesAhead_;

  // Owned by the producing side.
  VideoDecoder decoder_;
  Step step_ = Step::Open;
  Info info_;

  // Shared between the thread and the player, under mutex_.
  std::mutex mutex_;
  std::condition_variable itemReady_;  // the player waits on it
  std::condition_variable roomFreed_;  // the thread waits on it
  std::deque<Item> queue_;
  int picturesQueued_ = 0;
  std::vector<std::vector<uint8_t>> spare_;
  bool playerWaiting_ = false;
  bool threadWaiting_ = false;
  bool stop_ = false;
  bool finished_ = false;  // the thread has given its last item

  std::thread thread_;  // last: started once everything above is set up
};

}  // namespace engine
