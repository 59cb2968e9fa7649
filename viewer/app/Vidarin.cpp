// Recording stand-in of the controller: keeps each request and echoes it on stderr so a run of the
// program shows what reached the controller. Plays nothing.
#include "viewer/app/Vidarin.h"

#include <cstdio>

#include "viewer/app/CommandLine.h"

namespace VidarinCore {

Vidarin::Vidarin(winmsg::Handle drawingWindow, winmsg::Handle notifyWindow, winmsg::Handle viewerWindow)
    : drawingWindow_(drawingWindow), notifyWindow_(notifyWindow), viewerWindow_(viewerWindow) {
  record("create " + std::to_string(drawingWindow_) + " " + std::to_string(notifyWindow_) + " " +
         std::to_string(viewerWindow_));
}

Vidarin::~Vidarin() = default;

void Vidarin::openStream(const char* url, int startSeconds, int prebufferSeconds) {
  if (!url) return;
  int prebuffer = prebufferSeconds > 0 ? prebufferSeconds : kDefaultPrebufferSeconds;
  record("openStream " + std::string(url) + " " + std::to_string(startSeconds) + " " + std::to_string(prebuffer));
}

void Vidarin::seekTo(int seconds) { record("seekTo " + std::to_string(seconds)); }
void Vidarin::fastForward() { record("fastForward"); }
void Vidarin::rewind() { record("rewind"); }
void Vidarin::resumeNormalSpeed() { record("resumeNormalSpeed"); }

std::vector<std::string> Vidarin::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void Vidarin::record(std::string request) {
  std::fprintf(stderr, "vidarin: %s\n", request.c_str());
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(request));
}

}  // namespace VidarinCore
