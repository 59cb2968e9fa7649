// Where pictures go: the renderer on the shell's window, or nothing in headless runs.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/media/Letterbox.h"
#include "viewer/media/MyFrame.h"
#include "viewer/media/OnScreenOverlay.h"

namespace VidarinCore {

class VideoSink {
 public:
  virtual ~VideoSink() = default;
  // Takes the window to draw into (an X11 window id); false when it is 0 or no window: nothing is
  // drawn then, and playback goes on.
  virtual bool attach(std::uint64_t windowId) = 0;
  // Prepares the frame surface for pictures up to width x height; false when there is none.
  virtual bool createFrameSurface(int width, int height) = 0;
  // Writes one picture into the frame surface; -1 when it cannot (the picture is skipped).
  virtual int upload(const MyFrame& frame) = 0;
  // Lays the last uploaded picture (of the given size and display aspect) out in the window, draws
  // `osdText` over it when given, and shows the result. `showPicture` false draws black only.
  virtual void present(int width, int height, float aspect, bool showPicture, const std::string* osdText) = 0;
  // The window area pictures are shown in when this sink wants them already scaled to their
  // letterboxed place there (so the decoding thread scales them on their way into the ring instead
  // of copying them at full size); 0 x 0 when it takes them at their own size.
  virtual Size pictureArea() const { return {}; }
  // The volume, digits and statistics texts drawn over every picture from now on (display thread,
  // only when they change); an empty overlay draws nothing.
  virtual void setOverlay(const OverlayText&) {}
};

class NullVideoSink : public VideoSink {
 public:
  bool attach(std::uint64_t) override { return false; }
  bool createFrameSurface(int, int) override { return false; }
  int upload(const MyFrame&) override { return 0; }
  void present(int, int, float, bool, const std::string*) override {}
};

}  // namespace VidarinCore
