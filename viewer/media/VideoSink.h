// Where pictures go: the renderer on the shell's window, or nothing in headless runs.
#pragma once

#include <string>

#include "viewer/media/Letterbox.h"
#include "viewer/media/MyFrame.h"

namespace VidarinCore {

class VideoSink {
 public:
  virtual ~VideoSink() = default;
  // Prepares the frame surface for pictures up to width x height; false when there is none.
  virtual bool createFrameSurface(int width, int height) = 0;
  // Writes one picture into the frame surface; -1 when it cannot (the picture is skipped).
  virtual int upload(const MyFrame& frame) = 0;
  // Lays the last uploaded picture (of the given size and display aspect) out in the window, draws
  // `osdText` over it when given, and shows the result. `showPicture` false draws black only.
  virtual void present(int width, int height, float aspect, bool showPicture, const std::string* osdText) = 0;
};

class NullVideoSink : public VideoSink {
 public:
  bool createFrameSurface(int, int) override { return false; }
  int upload(const MyFrame&) override { return 0; }
  void present(int, int, float, bool, const std::string*) override {}
};

}  // namespace VidarinCore
