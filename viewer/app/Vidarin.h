// The viewer's playback controller. For now a stand-in that only records what it is asked; the
// entry point depends on nothing but this public interface.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "winmsg/Endpoint.h"

namespace VidarinCore {

class Vidarin {
 public:
  Vidarin(winmsg::Handle drawingWindow, winmsg::Handle notifyWindow, winmsg::Handle viewerWindow);
  virtual ~Vidarin();
  Vidarin(const Vidarin&) = delete;
  Vidarin& operator=(const Vidarin&) = delete;

  // A missing (null) URL does nothing. prebufferSeconds 0 or negative means the default 5 s.
  void openStream(const char* url, int startSeconds, int prebufferSeconds);
  void seekTo(int seconds);
  void fastForward();
  void rewind();
  void resumeNormalSpeed();

  // What the stand-in was asked, one line per call ("seekTo 30"), in order.
  std::vector<std::string> requests() const;

 private:
  void record(std::string request);

  winmsg::Handle drawingWindow_;
  winmsg::Handle notifyWindow_;
  winmsg::Handle viewerWindow_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

}  // namespace VidarinCore
