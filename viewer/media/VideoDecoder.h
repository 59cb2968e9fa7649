// H.264 decoder: one access unit in, the pictures it completes out, each with the time it came with.
#pragma once

#include <cstdint>
#include <functional>

#include "viewer/media/FrameRing.h"
#include "viewer/media/StreamInfo.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace VidarinCore {

class VideoDecoder {
 public:
  struct Picture {
    PictureView view;
    std::int64_t time = 0;  // the timestamp of the unit the picture was sent with, in ticks
    bool intra = false;
  };
  using PictureHandler = std::function<void(const Picture&)>;

  VideoDecoder() = default;
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  bool open(const VideoStreamInfo& info);
  bool isOpen() const { return ctx_ != nullptr; }
  // Decodes one access unit; `onPicture` runs for every picture it completes. Returns the number
  // of pictures, or -1 when the decoder refused the data (a library fault is logged as well).
  // `alone` decodes the unit with a fresh decoder state and takes out every picture it holds
  // (trick play: each unit stands on its own).
  int decode(const std::uint8_t* data, int size, std::int64_t time, const PictureHandler& onPicture,
             bool alone = false);
  void flush();
  int width() const;
  int height() const;

 private:
  int decodeGuarded(const std::uint8_t* data, int size, std::int64_t time, const PictureHandler& onPicture, bool alone);
  int receive(const PictureHandler& onPicture);
  AVCodecContext* ctx_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
};

}  // namespace VidarinCore
