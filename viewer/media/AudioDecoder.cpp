// Audio decoder with conversion to 16-bit stereo.
#include "viewer/media/AudioDecoder.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include "viewer/media/LogFile.h"
#include "viewer/media/OpenDecoder.h"

namespace VidarinCore {

// Each libav free call takes the pointer's address and sets it to null. The resampler goes first,
// the codec context last.
AudioDecoder::~AudioDecoder() {
  swr_free(&swr_);
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&ctx_);
}

bool AudioDecoder::open(const AudioStreamInfo& info) {
  // Any codec other than Mp3 or Ac3 opens as AAC.
  const AVCodecID id = info.codec == AudioCodec::Mp3   ? AV_CODEC_ID_MP3
                       : info.codec == AudioCodec::Ac3 ? AV_CODEC_ID_AC3
                                                       : AV_CODEC_ID_AAC;
  return openDecoder(
      id, info.config,
      [&](AVCodecContext& c) {
        // These are only hints for the decoder. The layout and rate that `convert` works from are
        // the ones each decoded frame carries.
        av_channel_layout_default(&c.ch_layout, 2);
        c.sample_rate = info.sampleRate;
        c.bits_per_coded_sample = info.bitsPerSample;
      },
      ctx_, frame_, packet_);
}

int AudioDecoder::decode(const std::uint8_t* data, int size, const SoundHandler& onSound) {
  // The sound handler runs inside `decodeGuarded`, so an exception thrown by the sink is caught
  // here too, logged, and reported as -1.
  try {
    return decodeGuarded(data, size, onSound);
  } catch (...) {
    logLine("robust_avcodec_decode_audio");
    return -1;
  }
}

int AudioDecoder::decodeGuarded(const std::uint8_t* data, int size, const SoundHandler& onSound) {
  if (!ctx_) return -1;
  if (size <= 0) return 0;
  // The one packet is reused: its previous payload is dropped before `av_new_packet` allocates
  // `size` bytes plus padding.
  av_packet_unref(packet_);
  if (av_new_packet(packet_, size) < 0) return -1;
  std::memcpy(packet_->data, data, size);
  if (avcodec_send_packet(ctx_, packet_) < 0) return -1;
  int delivered = 0;
  // One unit can yield no frames or several. Each frame is released before the next receive, and
  // the loop ends once the decoder wants more input.
  while (avcodec_receive_frame(ctx_, frame_) == 0) {
    const bool ok = convert(onSound, delivered);
    av_frame_unref(frame_);
    if (!ok) return -1;
  }
  return delivered;
}

bool AudioDecoder::convert(const SoundHandler& onSound, int& delivered) {
  // Frames with no samples or no rate are skipped, not treated as refusals.
  if (frame_->nb_samples <= 0 || frame_->sample_rate <= 0) return true;
  // The output rate is fixed once, from the first usable frame. A chooser answer of 0 or less
  // falls back to that frame's own rate, e.g. 44100.
  if (outRate_ == 0) outRate_ = chooseRate_ ? chooseRate_(frame_->sample_rate) : frame_->sample_rate;
  if (outRate_ <= 0) outRate_ = frame_->sample_rate;
  // The layout mask is only meaningful in native order; other orders key as 0, leaving the channel
  // count to notice a change.
  const std::uint64_t layoutKey = frame_->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? frame_->ch_layout.u.mask : 0;
  // The resampler is rebuilt whenever the input rate, format, layout or channel count changes. The
  // output always stays 16-bit stereo at `outRate_`.
  if (!swr_ || swrInRate_ != frame_->sample_rate || swrInFormat_ != frame_->format ||
      swrInLayout_ != layoutKey || swrInChannels_ != frame_->ch_layout.nb_channels) {
    swr_free(&swr_);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout in;
    if (frame_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(&in, frame_->ch_layout.nb_channels);
    else
      av_channel_layout_copy(&in, &frame_->ch_layout);
    const int rc = swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_S16, outRate_, &in,
                                       static_cast<AVSampleFormat>(frame_->format), frame_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    // On failure `swr_` is left null, so the next frame tries to build it again.
    if (rc < 0 || swr_init(swr_) < 0) {
      swr_free(&swr_);
      return false;
    }
    swrInRate_ = frame_->sample_rate;
    swrInFormat_ = frame_->format;
    swrInLayout_ = layoutKey;
    swrInChannels_ = frame_->ch_layout.nb_channels;
  }
  // This is an upper bound that includes samples the resampler still holds. Each output frame is 4
  // bytes: 2 channels of 16 bits.
  const int maxOut = swr_get_out_samples(swr_, frame_->nb_samples);
  if (maxOut <= 0) return true;
  out_.resize(std::size_t(maxOut) * 4);
  uint8_t* outPlanes[1] = {out_.data()};
  const int got = swr_convert(swr_, outPlanes, maxOut, const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
  if (got < 0) return false;
  if (got > 0) {
    onSound(out_.data(), got * 4);
    delivered += got * 4;
  }
  return true;
}

void AudioDecoder::flush() {
  // Only the decoder's pending frames are dropped; the resampler and the chosen rate stay.
  if (ctx_) avcodec_flush_buffers(ctx_);
}

}  // namespace VidarinCore
