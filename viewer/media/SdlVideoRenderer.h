// Draws pictures into a window of another process (an X11 window id) through SDL's software
// renderer: the picture goes into a streaming texture, as YUV planes when the renderer takes them
// natively (mode 0, stretched by the renderer), else scaled to its letterboxed place and converted
// to 32-bit RGB (mode 1; the software renderer's case).
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "viewer/media/Letterbox.h"
#include "viewer/media/SdlOsdText.h"
#include "viewer/media/SdlOverlay.h"
#include "viewer/media/VideoSink.h"

struct SwsContext;
struct _XDisplay;

namespace VidarinCore {

class SdlVideoRenderer : public VideoSink {
 public:
  enum Mode { kYuv = 0, kRgb = 1, kUndecided = 2 };

  SdlVideoRenderer() = default;
  ~SdlVideoRenderer() override;
  SdlVideoRenderer(const SdlVideoRenderer&) = delete;
  SdlVideoRenderer& operator=(const SdlVideoRenderer&) = delete;

  // Remembers the window to draw into and prepares the output for it. An id that is 0 or names no
  // window fails: nothing is ever drawn then (sound still plays). The renderer is used by one
  // thread at a time: the one that attaches, then the display thread.
  bool attach(std::uint64_t windowId) override;
  bool createFrameSurface(int width, int height) override;
  int upload(const MyFrame& frame) override;
  void present(int width, int height, float aspect, bool showPicture, const std::string* osdText) override;
  // The window's size in mode 1 (pictures are scaled by us), from any thread.
  Size pictureArea() const override;
  void setOverlay(const OverlayText& overlay) override { overlay_.set(overlay); }
  const SdlOverlay& overlay() const { return overlay_; }

  // Chooses the path before the first picture instead of asking the renderer (to compare them).
  void forceMode(Mode mode) { mode_ = mode; }
  int mode() const { return mode_; }
  Rect lastTarget() const;
  int presents() const { return presents_; }

 private:
  bool ensureOutput();
  void dropOutput();
  bool windowSize(int& w, int& h);
  bool scaleInto(const MyFrame& frame, int width, int height);

  std::uint64_t window_ = 0;
  _XDisplay* display_ = nullptr;
  bool attached_ = false;
  int surfaceWidth_ = 0;
  int surfaceHeight_ = 0;
  std::atomic<int> mode_{kUndecided};
  SDL_Window* sdlWindow_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::atomic<int> outW_{0};  // written by the drawing thread, read by the decoding thread
  std::atomic<int> outH_{0};
  bool checkedSinceUpload_ = false;
  SwsContext* sws_ = nullptr;     // YUV to RGB at the size shown
  SwsContext* scaler_ = nullptr;  // YUV to YUV at the size shown, when that differs from the picture's
  std::unique_ptr<std::uint8_t[]> scaled_;  // the scaled planes
  std::size_t scaledBytes_ = 0;
  const MyFrame* pending_ = nullptr;  // mode 1: uploaded, converted when presented
  int scaledW_ = 0;
  int scaledH_ = 0;
  SdlOsdText osd_;
  SdlOverlay overlay_;
  mutable std::mutex targetLock_;
  Rect target_;
  std::atomic<int> presents_{0};
};

}  // namespace VidarinCore
