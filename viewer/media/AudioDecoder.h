// Audio decoder (AAC, layer 3 or AC-3) whose output is converted to 16-bit stereo at one rate.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "viewer/media/StreamInfo.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace VidarinCore {

class AudioDecoder {
 public:
  // Receives interleaved 16-bit stereo bytes; the first call tells the rate the decoder really
  // delivers, so the caller can open its device at that rate before any sound is converted.
  using SoundHandler = std::function<void(const std::uint8_t* pcm, int bytes)>;
  using RateChooser = std::function<int(int decoderRate)>;

  AudioDecoder() = default;
  ~AudioDecoder();
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;

  bool open(const AudioStreamInfo& info);
  bool isOpen() const { return ctx_ != nullptr; }
  // Output rate: asked of `chooseRate` once, with the rate of the first decoded frame.
  void setRateChooser(RateChooser chooseRate) { chooseRate_ = std::move(chooseRate); }
  int outputRate() const { return outRate_; }
  // Decodes every frame of one unit. Returns the bytes of sound delivered, or -1 on a refusal.
  int decode(const std::uint8_t* data, int size, const SoundHandler& onSound);
  void flush();

 private:
  int decodeGuarded(const std::uint8_t* data, int size, const SoundHandler& onSound);
  bool convert(const SoundHandler& onSound, int& delivered);
  AVCodecContext* ctx_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwrContext* swr_ = nullptr;
  int swrInRate_ = 0;
  int swrInFormat_ = -1;
  std::uint64_t swrInLayout_ = 0;
  int swrInChannels_ = 0;
  int outRate_ = 0;
  RateChooser chooseRate_;
  std::vector<std::uint8_t> out_;
};

}  // namespace VidarinCore
