// The display thread: shows the pictures of the ring at their time, paced to the master clock (by
// wall time in trick play), with the on-screen text, and reports positions and empty rings.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "viewer/media/BufferGauge.h"
#include "viewer/media/FrameRing.h"
#include "viewer/media/OnScreenOverlay.h"
#include "viewer/media/OsdTextSlot.h"
#include "viewer/media/Pacing.h"
#include "viewer/media/PlaybackClock.h"
#include "viewer/media/PlaybackCounters.h"
#include "viewer/media/PlaybackRequest.h"
#include "viewer/media/StatisticsBlock.h"
#include "viewer/media/VideoSink.h"

namespace VidarinCore {

// Notices the pipeline gives the shell through its owner.
class PipelineEvents {
 public:
  virtual ~PipelineEvents() = default;
  virtual void positionChanged(int seconds) = 0;
  virtual void bandwidthChanged(int low) = 0;
};

// What the display thread needs beside the pictures for the overlay: where to count, what to show,
// and the stream's facts for the statistics block.
struct PresenterOverlay {
  PlaybackCounters& counters;
  OnScreenOverlay& overlay;
  std::function<StreamFacts()> facts;
};

class Presenter {
 public:
  // The ring empty this long at normal speed, after a picture was shown, starts a rebuffer.
  static constexpr auto kEmptyBeforeRebuffer = std::chrono::milliseconds(200);
  // Longest single wait while the gate is closed or the sound has not started: the text still
  // gets redrawn and the end of decoding noticed.
  static constexpr auto kWaitStep = std::chrono::milliseconds(100);
  // While paused the last picture stays; the overlay is still redrawn this often.
  static constexpr auto kPausedStep = std::chrono::milliseconds(20);

  Presenter(FrameRing& ring, BufferGauge& gauge, PlaybackClock& clock, const PlaybackRequest& request,
            OsdTextSlot& osd, VideoSink& video, PipelineEvents& events, std::function<bool()> soundDrivesClock,
            PresenterOverlay overlay);
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  void start();
  // Video decoding has ended: the thread ends too (pictures still in the ring are not shown).
  void finish();
  void join();

  // Cleared by every flush: no picture of the new request shown yet.
  void forgetPicture() { pictureShown_ = false; }

 private:
  void run();
  // Waiting (gate closed, or no clock yet): redraws the last picture when text is waiting for it
  // or the overlay changed; true when it drew.
  bool redrawText();
  void show(const MyFrame& frame);
  // Writes the statistics when due and hands a changed overlay to the output; true when it changed.
  bool refreshOverlay();

  FrameRing& ring_;
  BufferGauge& gauge_;
  PlaybackClock& clock_;
  const PlaybackRequest& request_;
  OsdTextSlot& osd_;
  VideoSink& video_;
  PipelineEvents& events_;
  std::function<bool()> soundDrivesClock_;
  PresenterOverlay extra_;

  std::atomic<bool> finished_{false};
  std::atomic<bool> pictureShown_{false};
  std::thread thread_;
  // Display thread only.
  float aspect_ = 0.0f;
  int lastWidth_ = 0;
  int lastHeight_ = 0;
  double lastWall_ = 0.0;
  int lastPosted_ = 0;
  PictureInterval interval_;
  StatisticsBlock statistics_;
  bool statisticsWereShown_ = false;
  // The trick-play text drawn with the last picture: a redraw for the overlay alone keeps it.
  std::string lastText_;
};

}  // namespace VidarinCore
