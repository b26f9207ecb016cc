/*
 * Decodes a video into a stream of items: opened, pictures, end, lap, then pictures again, until
 * an error closes it. Produce advances this state machine by one item per call. In thread mode Run
 * queues the items and Next takes them; otherwise Next calls Produce on the caller's thread. The
 * mutex covers the queue, spare buffers and flags, while decoder and step are used without it by
 * whichever thread runs Produce.
 */
#include "engine/video/video_decode_ahead.h"

#include <algorithm>
#include <utility>

namespace engine {

VideoDecodeAhead::VideoDecodeAhead(std::string path, Mode mode, int picturesAhead)
    : path_(std::move(path)), mode_(mode), picturesAhead_(picturesAhead > 0 ? picturesAhead : 1) {
  if (mode_ == Mode::Thread) thread_ = std::thread([this] { Run(); });
}

VideoDecodeAhead::~VideoDecodeAhead() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so the thread cannot miss it between checking its condition and going to
    // sleep.
    stop_ = true;
  }
  roomFreed_.notify_one();
  thread_.join();
}

VideoDecodeAhead::Item VideoDecodeAhead::Next() {
  if (mode_ == Mode::Inline) {
    std::vector<uint8_t> buffer;
    {
      std::lock_guard lock(mutex_);
      buffer = TakeSpare();
    }
    return Produce(std::move(buffer));
  }
  std::unique_lock lock(mutex_);
  playerWaiting_ = true;
  itemReady_.wait(lock, [this] { return !queue_.empty() || finished_; });
  playerWaiting_ = false;
  // Items still queued are handed out before the end is reported.
  if (queue_.empty()) {
    Item none;
    none.error = "video '" + path_ + "': no more pictures";
    return none;
  }
  Item item = std::move(queue_.front());
  queue_.pop_front();
  // Only pictures use up room; the other kinds are not counted.
  if (item.kind == Kind::Picture) --picturesQueued_;
  // The thread is woken once the queue runs low rather than for every picture taken: a
  // wake-up costs the main thread a system call, and then it decodes a few in a row.
  const bool wake = threadWaiting_ && picturesQueued_ <= std::max(0, picturesAhead_ - 2);
  // With `picturesAhead_` at 4 the wake-up comes at two pictures left, and at 1 or 2 once none is
  // left. Unlocking first lets the woken thread take the mutex at once.
  lock.unlock();
  if (wake) roomFreed_.notify_one();
  return item;
}

void VideoDecodeAhead::Recycle(std::vector<uint8_t> buffer) {
  if (buffer.empty()) return;
  std::lock_guard lock(mutex_);
  // The queue's pictures, the one a player holds back and the one being decoded.
  if (spare_.size() < size_t(picturesAhead_) + 2) spare_.push_back(std::move(buffer));
}

std::vector<uint8_t> VideoDecodeAhead::TakeSpare() {
  // The caller must hold the mutex.
  if (spare_.empty()) return {};
  std::vector<uint8_t> buffer = std::move(spare_.back());
  spare_.pop_back();
  return buffer;
}

void VideoDecodeAhead::Run() {
  for (;;) {
    std::vector<uint8_t> buffer;
    {
      std::unique_lock lock(mutex_);
      threadWaiting_ = true;
      roomFreed_.wait(lock, [this] { return stop_ || picturesQueued_ < picturesAhead_; });
      threadWaiting_ = false;
      if (stop_) break;
      buffer = TakeSpare();
    }
    // Decoding runs outside the lock, so Next and Recycle never wait for it.
    Item item = Produce(std::move(buffer));
    const bool last = step_ == Step::Done;
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      if (item.kind == Kind::Picture) ++picturesQueued_;
      queue_.push_back(std::move(item));
      // Changed together with the push, so Next cannot see the end without the last item.
      finished_ = last;
      wake = playerWaiting_;
    }
    if (wake) itemReady_.notify_one();
    if (last) break;
  }
  decoder_.Close();
}

VideoDecodeAhead::Item VideoDecodeAhead::Produce(std::vector<uint8_t> buffer) {
  Item item;
  std::string error;
  auto fail = [&](std::string why) {
    step_ = Step::Done;
    decoder_.Close();
    item.kind = Kind::Error;
    item.error = std::move(why);
    return std::move(item);
  };
  switch (step_) {
    case Step::Open:
      if (!decoder_.Open(path_, error)) return fail(error);
      info_ = {decoder_.width(), decoder_.height(), decoder_.frameRate(), decoder_.duration()};
      step_ = Step::Decode;
      item.kind = Kind::Opened;
      item.info = info_;
      return item;
    case Step::Decode: {
      double pts = 0;
      switch (decoder_.NextFrame(pts, error)) {
        case VideoDecoder::Result::Frame:
          item.kind = Kind::Picture;
          item.pts = pts;
          // Four bytes per pixel: 640 by 360 needs 921600. A recycled buffer of that size needs no
          // new allocation.
          buffer.resize(size_t(info_.width) * size_t(info_.height) * 4);
          if (decoder_.CopyFrame(buffer.data(), info_.width, info_.height))
            item.rgba = std::move(buffer);
          return item;
        case VideoDecoder::Result::End:
          // Straight back to the start: a looping player goes on without waiting for it.
          step_ = Step::Rewind;
          item.kind = Kind::End;
          return item;
        case VideoDecoder::Result::Error:
          return fail(error);
      }
      return fail("video '" + path_ + "': unknown decoder result");
    }
    case Step::Rewind:
      if (!decoder_.Rewind(error)) return fail(error);
      step_ = Step::Decode;
      item.kind = Kind::Lap;
      return item;
    case Step::Done:
      break;
  }
  return fail("video '" + path_ + "': no more pictures");
}

}  // namespace engine
