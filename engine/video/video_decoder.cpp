/*
 * Reads packets from a container file, feeds those of one video stream to the codec and converts
 * the resulting pictures to RGBA on request. Open builds the chain of FFmpeg objects held in Impl,
 * and a step that fails tears the whole chain down again. NextFrame leaves its picture in the
 * shared frame, where CopyFrame picks it up, so a picture must be copied before the next call
 * replaces it. Nothing locks this state: a decoder may move between threads, but must be used by
 * one at a time.
 */
#include "engine/video/video_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <mutex>

namespace engine {

namespace {

// Containers a downloaded advert video may come in (FFmpeg's demuxer names). Playlist and
// concatenation formats are not among them: they would open other files or URLs.
constexpr const char* kFormats = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm";
// Only plain files; a file can never make the decoder open a network address.
constexpr const char* kProtocols = "file";
// Packets read for one picture before the file is taken as broken.
constexpr int kMaxPacketsPerFrame = 2000;

// Decides by codec id, so a stream outside this list is refused even when the linked FFmpeg has a
// decoder for it.
bool CodecAllowed(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_HEVC:
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_VP8:
    case AV_CODEC_ID_VP9:
    case AV_CODEC_ID_AV1:
      return true;
    default:
      return false;
  }
}

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Both settings are process-wide and decoders may open on several threads at once, hence the
// once_flag.
void SetUpLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The decoder reports its own errors; FFmpeg's console chatter would not reach the log.
    av_log_set_level(AV_LOG_QUIET);
    // FFmpeg sizes some tables from counts a file declares (an MP4 claiming millions of
    // samples got a 1.6 GB index from under a kilobyte); no block of its may pass this.
    av_max_alloc(kVideoMaxAllocBytes);
  });
}

}  // namespace

struct VideoDecoder::Impl {
  std::string path;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  int stream = -1;
  int width = 0, height = 0;
  double frameRate = 0, duration = 0;
  double timeBase = 0;
  int64_t startPts = 0;
  // Set once the codec has been told that no more packets come; from then on NextFrame only
  // collects the pictures still held back.
  bool draining = false;
  bool haveFrame = false;
  VideoLimits limits;

  ~Impl() { Close(); }

  // Can run on a half-built or already closed decoder: the FFmpeg calls accept null, and those
  // given an address also reset the pointer. sws_freeContext does not, so scaler is cleared by
  // hand. The path stays, for later error messages.
  void Close() {
    sws_freeContext(scaler);
    scaler = nullptr;
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    stream = -1;
    width = height = 0;
    frameRate = duration = 0;
    draining = haveFrame = false;
  }

  // With the default limits 1920 x 1080 and 1080 x 1920 both pass, while 1920 x 1920 fails on
  // maxPixels. The product is taken in 64 bits so that raised limits cannot overflow an int.
  bool SizeAllowed(int w, int h) const {
    return w > 0 && h > 0 && w <= limits.maxWidth && h <= limits.maxHeight &&
           int64_t(w) * int64_t(h) <= limits.maxPixels;
  }

  // Returns false so that Open can report, clean up and leave in one statement. Callers build the
  // text from stream data before Close frees that data.
  bool Fail(std::string& error, const std::string& what) {
    error = "video '" + path + "': " + what;
    Close();
    return false;
  }
};

VideoDecoder::VideoDecoder() : impl_(std::make_unique<Impl>()) {}
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::isOpen() const { return impl_->codec != nullptr; }
int VideoDecoder::width() const { return impl_->width; }
int VideoDecoder::height() const { return impl_->height; }
double VideoDecoder::frameRate() const { return impl_->frameRate; }
double VideoDecoder::duration() const { return impl_->duration; }

void VideoDecoder::Close() { impl_->Close(); }

bool VideoDecoder::Open(const std::string& path, std::string& error, const VideoLimits& limits) {
  SetUpLibrary();
  Impl& I = *impl_;
  I.Close();
  I.path = path;
  I.limits = limits;
  I.format = avformat_alloc_context();
  if (!I.format) return I.Fail(error, "out of memory");
  // The context frees its option strings itself, so they must come from FFmpeg's allocator; the
  // constants cannot be assigned directly.
  I.format->format_whitelist = av_strdup(kFormats);
  I.format->protocol_whitelist = av_strdup(kProtocols);
  if (int r = avformat_open_input(&I.format, path.c_str(), nullptr, nullptr); r < 0) {
    I.format = nullptr;  // freed by the failed open
    return I.Fail(error, "cannot open (" + AvError(r) + ")");
  }
  if (int r = avformat_find_stream_info(I.format, nullptr); r < 0)
    return I.Fail(error, "cannot read the streams (" + AvError(r) + ")");
  const AVCodec* decoder = nullptr;
  I.stream = av_find_best_stream(I.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (I.stream < 0) return I.Fail(error, "no video stream");
  AVStream* st = I.format->streams[I.stream];
  if (!CodecAllowed(st->codecpar->codec_id))
    return I.Fail(error, std::string("the codec '") + avcodec_get_name(st->codecpar->codec_id) +
                             "' is not one the game plays");
  if (!decoder) return I.Fail(error, "no decoder for its codec");
  // Checks the size the header declares, before a codec is set up for it. NextFrame checks again,
  // because a stream can change size on the way.
  if (!I.SizeAllowed(st->codecpar->width, st->codecpar->height))
    return I.Fail(error, "the picture size " + std::to_string(st->codecpar->width) + " x " +
                             std::to_string(st->codecpar->height) + " is not allowed");
  I.codec = avcodec_alloc_context3(decoder);
  if (!I.codec) return I.Fail(error, "out of memory");
  if (int r = avcodec_parameters_to_context(I.codec, st->codecpar); r < 0)
    return I.Fail(error, "bad codec parameters (" + AvError(r) + ")");
  I.codec->thread_count = 1;  // small advert videos; one thread keeps decoding predictable
  if (int r = avcodec_open2(I.codec, decoder, nullptr); r < 0)
    return I.Fail(error, "cannot start the decoder (" + AvError(r) + ")");
  I.frame = av_frame_alloc();
  I.packet = av_packet_alloc();
  if (!I.frame || !I.packet) return I.Fail(error, "out of memory");
  I.width = st->codecpar->width;
  I.height = st->codecpar->height;
  I.timeBase = av_q2d(st->time_base);
  I.startPts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  // A rate of 30000/1001 gives about 29.97. Without a usable numerator and denominator the result
  // is 0, which callers must not divide by.
  const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
  I.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
  // The stream counts its length in its own time base, the container in microseconds: 12500000
  // there is 12.5 seconds. If neither is known, the 0 set by Close remains.
  if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
    I.duration = double(st->duration) * I.timeBase;
  else if (I.format->duration > 0)
    I.duration = double(I.format->duration) / double(AV_TIME_BASE);
  return true;
}

VideoDecoder::Result VideoDecoder::NextFrame(double& pts, std::string& error) {
  Impl& I = *impl_;
  if (!I.codec) {
    error = "video '" + I.path + "': not open";
    return Result::Error;
  }
  // Each turn asks for a picture first and feeds one packet only when the codec wants more, since
  // a packet may yield no picture yet. Packets of other streams count towards the limit too.
  for (int packets = 0; packets < kMaxPacketsPerFrame; ++packets) {
    int r = avcodec_receive_frame(I.codec, I.frame);
    if (r == 0) {
      if (!I.SizeAllowed(I.frame->width, I.frame->height)) {
        error = "video '" + I.path + "': a frame of size " + std::to_string(I.frame->width) +
                " x " + std::to_string(I.frame->height) + " is not allowed";
        return Result::Error;
      }
      const int64_t t = I.frame->best_effort_timestamp != AV_NOPTS_VALUE
                            ? I.frame->best_effort_timestamp
                            : I.frame->pts;
      // With startPts 3000 and a time base of 1/30000, a timestamp of 6000 becomes 0.1 seconds.
      // Subtracting the start makes a file whose timestamps begin late still start at 0.
      pts = t == AV_NOPTS_VALUE ? 0 : double(t - I.startPts) * I.timeBase;
      I.haveFrame = true;
      return Result::Frame;
    }
    if (r == AVERROR_EOF) return Result::End;
    if (r != AVERROR(EAGAIN)) {
      error = "video '" + I.path + "': decoding failed (" + AvError(r) + ")";
      return Result::Error;
    }
    if (I.draining) return Result::End;
    r = av_read_frame(I.format, I.packet);
    if (r < 0) {
      // End of the file (or a read error, which ends it the same way): drain the decoder.
      avcodec_send_packet(I.codec, nullptr);
      I.draining = true;
      continue;
    }
    if (I.packet->stream_index == I.stream) {
      r = avcodec_send_packet(I.codec, I.packet);
      // A damaged packet is skipped and decoding goes on with the next one; other errors end the
      // call.
      if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_INVALIDDATA) {
        av_packet_unref(I.packet);
        error = "video '" + I.path + "': decoding failed (" + AvError(r) + ")";
        return Result::Error;
      }
    }
    // The packet object is reused, so its data is released after every read, also when it belonged
    // to another stream.
    av_packet_unref(I.packet);
  }
  error =
      "video '" + I.path + "': no picture in " + std::to_string(kMaxPacketsPerFrame) + " packets";
  return Result::Error;
}

void VideoDecoder::CopyFrame(UITexture& texture) {
  if (CopyFrame(texture.pixels().data(), texture.width(), texture.height())) texture.MarkChanged();
}

bool VideoDecoder::CopyFrame(uint8_t* rgba, int width, int height) {
  Impl& I = *impl_;
  if (!I.haveFrame || !rgba || width <= 0 || height <= 0) return false;
  // Keeps the converter while sizes and format stay the same; otherwise the old one is freed and
  // replaced, so the returned pointer must be stored.
  I.scaler = sws_getCachedContext(I.scaler, I.frame->width, I.frame->height,
                                  AVPixelFormat(I.frame->format), width, height, AV_PIX_FMT_RGBA,
                                  SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!I.scaler) return false;
  // Bottom row first: write from the last row up.
  const int stride = width * 4;
  // A negative stride makes swscale walk upwards. For a 4 x 3 picture the stride is 16, and rows
  // land at offsets 32, 16 and 0.
  uint8_t* dst[4] = {rgba + size_t(height - 1) * size_t(stride), nullptr, nullptr, nullptr};
  int dstStride[4] = {-stride, 0, 0, 0};
  sws_scale(I.scaler, I.frame->data, I.frame->linesize, 0, I.frame->height, dst, dstStride);
  return true;
}

bool VideoDecoder::Rewind(std::string& error) {
  Impl& I = *impl_;
  if (!I.codec) {
    error = "video '" + I.path + "': not open";
    return false;
  }
  if (int r = av_seek_frame(I.format, I.stream, I.startPts, AVSEEK_FLAG_BACKWARD); r < 0) {
    error = "video '" + I.path + "': cannot go back to the start (" + AvError(r) + ")";
    return false;
  }
  // The seek moves only the file position. The flush drops pictures and references from the old
  // position and lets a drained codec take packets again; without it, NextFrame would go on
  // returning End.
  avcodec_flush_buffers(I.codec);
  I.draining = false;
  I.haveFrame = false;
  return true;
}

}  // namespace engine
