// The local player as the control bar and the picture keys see it: pause, play on and stop a title
// from the movie cache, the preview or the library's playlist.
#pragma once

class LocalPlayback {
 public:
  virtual ~LocalPlayback() = default;
  // A title is loaded, playing or paused.
  virtual bool holdsTitle() const = 0;
  virtual void pauseTitle() = 0;
  virtual void resumeTitle() = 0;
  // Ends the title; its place is kept in its bookmark for a later resume.
  virtual void endTitle() = 0;
};
