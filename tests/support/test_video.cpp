/*
 * Encodes generated pictures into an MP4 file through FFmpeg. WriteTestVideo sets up muxer,
 * encoder and output file in the order they depend on each other, then for each frame computes the
 * colours, converts them to YUV and sends them to the encoder, while Drain moves finished packets
 * into the file. One Writer owns the FFmpeg objects, so an early return releases them too. A last
 * flush and the trailer complete the file.
 */
#include "tests/support/test_video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <algorithm>

namespace testing_support {

Rgb FadeColour(int frame, int frames) {
  // The divisor is one less than the count so that the last frame is fully blue: of 10 frames,
  // frame 0 is (255, 32, 0), frame 3 (170, 32, 85) and frame 9 (0, 32, 255). The max keeps a
  // one-frame video from dividing by zero.
  const int span = std::max(1, frames - 1);
  return Rgb{uint8_t(255 - 255 * frame / span), 32, uint8_t(255 * frame / span)};
}

namespace {

struct Writer {
  AVFormatContext* out = nullptr;
  AVCodecContext* enc = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  AVStream* stream = nullptr;
  ~Writer() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    if (out) {
      if (out->pb) avio_closep(&out->pb);
      avformat_free_context(out);
    }
  }
  bool Drain(bool flush) {
    if (flush && avcodec_send_frame(enc, nullptr) < 0) return false;
    while (true) {
      int r = avcodec_receive_packet(enc, packet);
      // EAGAIN means the encoder wants another frame, EOF that a flush has emptied it; neither is
      // an error.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      packet->duration = 1;  // one frame: the muxer needs it for the last sample's length
      // Timestamps count frames until here; the muxer may have picked another time base when the
      // header was written.
      av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av_interleaved_write_frame(out, packet) < 0) return false;
    }
  }
};

uint8_t Clamp(int v) { return uint8_t(std::clamp(v, 0, 255)); }

}  // namespace

bool WriteTestVideo(const std::string& path, const TestVideo& v, std::string& error) {
  Writer w;
  if (avformat_alloc_output_context2(&w.out, nullptr, "mp4", path.c_str()) < 0 || !w.out) {
    error = "no mp4 muxer";
    return false;
  }
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!codec) {
    error = "no MPEG-4 encoder";
    return false;
  }
  w.stream = avformat_new_stream(w.out, nullptr);
  w.enc = avcodec_alloc_context3(codec);
  w.enc->width = v.width;
  w.enc->height = v.height;
  w.enc->time_base = AVRational{1, v.fps};
  w.enc->framerate = AVRational{v.fps, 1};
  w.enc->pix_fmt = AV_PIX_FMT_YUV420P;
  w.enc->gop_size = 5;
  w.enc->max_b_frames = 0;
  w.enc->bit_rate = v.bitRate;
  w.enc->thread_count = 1;
  if (w.out->oformat->flags & AVFMT_GLOBALHEADER) w.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(w.enc, codec, nullptr) < 0) {
    error = "cannot open the encoder";
    return false;
  }
  avcodec_parameters_from_context(w.stream->codecpar, w.enc);
  w.stream->time_base = w.enc->time_base;
  if (avio_open(&w.out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
    error = "cannot write '" + path + "'";
    return false;
  }
  if (avformat_write_header(w.out, nullptr) < 0) {
    error = "cannot write the header";
    return false;
  }
  w.frame = av_frame_alloc();
  w.packet = av_packet_alloc();
  w.frame->format = w.enc->pix_fmt;
  w.frame->width = v.width;
  w.frame->height = v.height;
  if (av_frame_get_buffer(w.frame, 0) < 0) {
    error = "no frame buffer";
    return false;
  }
  for (int i = 0; i < v.frames; ++i) {
    // The encoder may still hold a reference to the last picture's buffer; writing into it would
    // change that picture.
    av_frame_make_writable(w.frame);
    for (int y = 0; y < v.height; ++y)
      for (int x = 0; x < v.width; ++x) {
        const Rgb c = v.pixel ? v.pixel(i, x, y) : FadeColour(i, v.frames);
        // BT.601, limited range (what the decoder's scaler assumes for MPEG-4).
        const int Y = ((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8) + 16;
        w.frame->data[0][y * w.frame->linesize[0] + x] = Clamp(Y);
        // 4:2:0 has one U and one V sample per 2 x 2 block, taken here from the block's top-left
        // pixel without averaging.
        if (x % 2 == 0 && y % 2 == 0) {
          const int U = ((-38 * c.r - 74 * c.g + 112 * c.b + 128) >> 8) + 128;
          const int V = ((112 * c.r - 94 * c.g - 18 * c.b + 128) >> 8) + 128;
          w.frame->data[1][(y / 2) * w.frame->linesize[1] + x / 2] = Clamp(U);
          w.frame->data[2][(y / 2) * w.frame->linesize[2] + x / 2] = Clamp(V);
        }
      }
    w.frame->pts = i;
    if (avcodec_send_frame(w.enc, w.frame) < 0 || !w.Drain(false)) {
      error = "encoding failed at frame " + std::to_string(i);
      return false;
    }
  }
  if (!w.Drain(true) || av_write_trailer(w.out) < 0) {
    error = "cannot finish the file";
    return false;
  }
  return true;
}

}  // namespace testing_support
