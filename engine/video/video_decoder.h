#pragma once
// VideoDecoder: reads a stored video file frame by frame into RGBA pixels, through the
// FFmpeg libraries (libavformat demuxes, libavcodec decodes, libswscale converts). Only
// the picture is decoded; sound tracks are skipped.
//
// The files it is given may come from outside (downloaded adverts), so opening is
// bounded: local files only (no network or other protocol inside a file, no playlists
// that point at other files), the MP4/QuickTime and Matroska/WebM containers, the usual
// web codecs (H.264, H.265, MPEG-4 part 2, VP8, VP9, AV1), and a largest picture size.
// FFmpeg's single allocations are capped (kVideoMaxAllocBytes, set for the whole process
// when the first decoder opens), so a file cannot make it size a table from a count it
// merely declares. Anything else fails to open with an error that says what was wrong.
//
//   engine::VideoDecoder d;
//   std::string error;
//   if (!d.Open(path, error)) Log::Error(error);
//   double pts;
//   while (d.NextFrame(pts, error) == VideoDecoder::Result::Frame) d.CopyFrame(texture);

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/ui/ui_texture.h"

namespace engine {

// Largest block FFmpeg may allocate at once: well above a 1920 x 1080 picture, a packet of
// a downloaded advert (at most 16 MB) or the index of such a file.
inline constexpr size_t kVideoMaxAllocBytes = size_t(64) << 20;

struct VideoLimits {
  int maxWidth = 1920;
  int maxHeight = 1920;
  int64_t maxPixels = 1920 * 1080;
};

class VideoDecoder {
 public:
  enum class Result : int32_t { Frame, End, Error };

  VideoDecoder();
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // Opens a file; false with the reason (naming the file) when it cannot be played.
  bool Open(const std::string& path, std::string& error, const VideoLimits& limits = {});
  void Close();
  bool isOpen() const;

  // Size of the picture (of the first frame's stream header), frames per second (0 when
  // the file does not say) and length in seconds (0 when unknown).
  int width() const;
  int height() const;
  double frameRate() const;
  double duration() const;

  // Decodes the next picture; `pts` is its time in seconds from the start of the video.
  Result NextFrame(double& pts, std::string& error);
  // The last decoded picture as RGBA into `texture` (bottom row first, scaled to the
  // texture's size), and marks the texture changed.
  void CopyFrame(UITexture& texture);
  // The same into `rgba` (width x height x 4 bytes, bottom row first); false when there
  // is no picture or it cannot be converted (the buffer is then left as it was).
  bool CopyFrame(uint8_t* rgba, int width, int height);
  // Back to the first frame.
  bool Rewind(std::string& error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
