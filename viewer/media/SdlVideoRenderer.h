// Draws pictures into a window of another process (an X11 window id) through SDL: on a machine
// with a graphics device, SDL's OpenGL renderer takes the YUV planes as they are and converts and
// scales them on the device (mode 0); elsewhere SDL's software renderer gets each picture scaled to
// its letterboxed place and converted to 32-bit RGB (mode 1), straight into the window's pixels
// when nothing is drawn over it.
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
  // Which SDL renderer draws: chosen once a process (a graphics device and an OpenGL driver that is
  // not a software rasteriser), or set for a test.
  enum class Backend { Automatic, Software, Accelerated };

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
  void forceBackend(Backend backend) { backend_ = backend; }
  // The renderer in use draws on a graphics device (valid once attached).
  bool accelerated() const { return accelerated_; }
  Rect lastTarget() const;
  int presents() const { return presents_; }

 private:
  bool ensureOutput();
  bool makeRenderer();
  void dropOutput();
  bool windowSize(int& w, int& h);
  // Scales (when needed) and converts the picture into `pixels` at `pitch`, as `width` x `height`.
  bool convertInto(const MyFrame& frame, int width, int height, std::uint8_t* pixels, int pitch);
  bool scaleInto(const MyFrame& frame, int width, int height);
  // Mode 1 without anything to draw over the picture: converted into the window's own pixels, so
  // neither the texture copy nor the clearing of the picture's area is needed.
  bool presentStraight(const MyFrame& frame, const Rect& target);
  // Brings the texture back in step after straight presents, from the window's pixels.
  void keepTextureCurrent();

  std::uint64_t window_ = 0;
  _XDisplay* display_ = nullptr;
  bool attached_ = false;
  int surfaceWidth_ = 0;
  int surfaceHeight_ = 0;
  std::atomic<int> mode_{kUndecided};
  SDL_Window* sdlWindow_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  Backend backend_ = Backend::Automatic;
  bool accelerated_ = false;
  bool deviceRefused_ = false;  // OpenGL was tried and is no use here
  // After a straight present the picture is only in the window's pixels (at straightRect_), which
  // nothing has been drawn over yet; the texture holds an older one.
  bool textureBehind_ = false;
  Rect straightRect_;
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
