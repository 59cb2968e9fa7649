// H.264 decoder on the send/receive interface of the decoder library.
#include "viewer/media/VideoDecoder.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

#include "viewer/media/LogFile.h"
#include "viewer/media/OpenDecoder.h"

namespace VidarinCore {

VideoDecoder::~VideoDecoder() {
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&ctx_);
}

bool VideoDecoder::open(const VideoStreamInfo& info) {
  return openDecoder(
      AV_CODEC_ID_H264, info.config,
      [&](AVCodecContext& c) {
        c.pix_fmt = AV_PIX_FMT_YUV420P;
        c.has_b_frames = info.bFrameDelay;
        if (info.decoderTimeBaseNum > 0 && info.decoderTimeBaseDen > 0)
          c.time_base = AVRational{info.decoderTimeBaseNum, info.decoderTimeBaseDen};
        c.bits_per_coded_sample = info.bitsPerSample;
        c.sample_aspect_ratio = AVRational{0, 1};  // the decoder fills in the stream's own
      },
      ctx_, frame_, packet_);
}

int VideoDecoder::decode(const std::uint8_t* data, int size, std::int64_t time, const PictureHandler& onPicture,
                         bool alone) {
  // The library is C; this only guards against exceptions thrown by our own handler code.
  try {
    return decodeGuarded(data, size, time, onPicture, alone);
  } catch (...) {
    logLine("robust_avcodec_decode_video");
    return -1;
  }
}

int VideoDecoder::decodeGuarded(const std::uint8_t* data, int size, std::int64_t time, const PictureHandler& onPicture,
                                bool alone) {
  if (!ctx_) return -1;
  // An empty packet would tell the decoder that the stream has ended; an empty unit has nothing to
  // decode.
  if (size <= 0) return 0;
  av_packet_unref(packet_);
  if (av_new_packet(packet_, size) < 0) return -1;
  std::memcpy(packet_->data, data, size);
  // The unit's timestamp travels with its picture as the packet's pts.
  packet_->pts = time;
  packet_->dts = AV_NOPTS_VALUE;
  int rc = avcodec_send_packet(ctx_, packet_);
  if (rc < 0 && rc != AVERROR(EAGAIN)) return -1;
  int pictures = receive(onPicture);
  if (alone) {
    avcodec_send_packet(ctx_, nullptr);
    pictures += receive(onPicture);
    avcodec_flush_buffers(ctx_);
  }
  return pictures;
}

int VideoDecoder::receive(const PictureHandler& onPicture) {
  int pictures = 0;
  while (avcodec_receive_frame(ctx_, frame_) == 0) {
    if (frame_->format == AV_PIX_FMT_YUV420P || frame_->format == AV_PIX_FMT_YUVJ420P) {
      Picture p;
      for (int i = 0; i < 3; ++i) {
        p.view.planes[i] = frame_->data[i];
        p.view.linesize[i] = frame_->linesize[i];
      }
      p.view.width = frame_->width;
      p.view.height = frame_->height;
      p.view.sarNum = frame_->sample_aspect_ratio.num;
      p.view.sarDen = frame_->sample_aspect_ratio.den;
      p.time = frame_->pts != AV_NOPTS_VALUE ? frame_->pts
               : frame_->best_effort_timestamp != AV_NOPTS_VALUE ? frame_->best_effort_timestamp
                                                                  : 0;
      p.intra = frame_->pict_type == AV_PICTURE_TYPE_I;
      onPicture(p);
      ++pictures;
    }
    av_frame_unref(frame_);
  }
  return pictures;
}

void VideoDecoder::flush() {
  if (ctx_) avcodec_flush_buffers(ctx_);
}

int VideoDecoder::width() const { return ctx_ ? ctx_->width : 0; }
int VideoDecoder::height() const { return ctx_ ? ctx_->height : 0; }

}  // namespace VidarinCore
