// The viewer's playback controller: owns the receiver, the media pipeline and the outputs, runs the
// reading thread and serves the shell's commands.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "viewer/app/Outputs.h"
#include "viewer/app/StreamReceiver.h"
#include "viewer/media/ChannelRecorder.h"
#include "viewer/media/H264Units.h"
#include "viewer/media/MediaPipeline.h"
#include "viewer/media/StampUnwrapper.h"
#include "viewer/media/TimeshiftPlayback.h"
#include "winmsg/Endpoint.h"

namespace ServerCore {
class RVSPacketO;
}

namespace VidarinCore {

class Vidarin : private PipelineEvents {
 public:
  // Queues above this (20 MiB) stop the reading thread until the decoders catch up.
  static constexpr std::int64_t kQueueLimitBytes = PacketQueue::kBackPressureBytes;

  // The outputs come from the table of Outputs.h; `receiver` is made here unless one is given.
  Vidarin(winmsg::Handle drawingWindow, winmsg::Handle notifyWindow, winmsg::Handle viewerWindow, Outputs outputs,
          std::unique_ptr<StreamReceiver> receiver = nullptr);
  // Orderly shutdown: the reading thread is woken and joined before the connection is closed, the
  // pipeline's threads are stopped, and nothing more is posted.
  virtual ~Vidarin();
  Vidarin(const Vidarin&) = delete;
  Vidarin& operator=(const Vidarin&) = delete;

  // Records the request and starts the reading thread; returns at once. A missing (null) URL does
  // nothing. prebufferSeconds 0 or negative means the default 5 s.
  void openStream(const char* url, int startSeconds, int prebufferSeconds);
  // The shell's commands, on the main thread. Each sets the new request (sequence number first)
  // before the command leaves, so the reading thread is ready for the answer before it can come;
  // the restart that follows runs on the reading thread before any unit of the answer is queued.
  void seekTo(int seconds);
  void fastForward();
  void rewind();
  void resumeNormalSpeed();

  // A live channel is kept in a timeshift store with these bounds, its file in `directory` (empty:
  // memory only). Called before openStream; without it a live channel plays as it comes.
  void enableTimeshift(TimeshiftStore::Limits limits, const std::string& directory);
  // Live channel keys over the store: pause (the stream is still received), a step of `seconds`
  // (negative: back), back to the live point. P (resumeNormalSpeed) plays on after a pause, F and
  // R wind within the store. Each does nothing when no store is kept.
  void pauseLive();
  void stepTimeshift(int seconds);
  void backToLive();
  bool timeshiftActive() const { return timeshift_ && timeshift_->active(); }
  // The viewer ends: the store's file gives its space back now, whatever the reading thread does.
  void releaseTimeshiftSpace() {
    if (timeshift_) timeshift_->giveBackSpace();
  }
  TimeshiftPlayback::State timeshiftState() const {
    return timeshift_ ? timeshift_->state() : TimeshiftPlayback::State::Off;
  }

  // Recordings of a live channel go into `folder` (empty: none can be made). Called before openStream.
  void setRecordingFolder(const std::string& folder) { recordingFolder_ = folder; }
  // Records the live channel into the folder's working file of that number (recordingWorkingName),
  // from its next key picture; on-demand titles are not recorded (refused). Asked before the stream
  // has described itself, it starts once it has (with the one stream of a channel that has only
  // one). Its state and length go to the shell.
  void startRecording(std::int64_t number);
  // Ends the file cleanly; also at the viewer's end, whichever way it came. A recording still
  // waiting for the channel to describe itself is called off: no file is made, and the shell
  // hears it finished with a length of 0.
  void stopRecording();
  ChannelRecorder::Status recordingStatus() const { return recorder_.status(); }
  static std::string recordingPath(const std::string& folder, std::int64_t number);

  // Volume 0..100 and mute for the sound, heard within a device period; `show` puts the level on
  // the picture for a moment. Works before the sound device opens too.
  void setVolume(int level, bool muted, bool show);
  // The channel number typed so far, `count` digits of it; a count of 0 takes it off the picture.
  void showChannelDigits(std::int64_t number, std::int64_t count);
  void showStatistics(bool shown);

  double currentClock() const { return pipeline_.currentClock(); }
  int speedStep() const { return request().speedStep; }
  bool trickPlay() const { return request().trickPlay; }

 private:
  enum class GateMove { Arm, Stop };
  using Send = std::function<int(const RVSReceiver::RVSReceiverEngine::BeforeSend&)>;

  const PlaybackRequest& request() const { return const_cast<MediaPipeline&>(pipeline_).request(); }
  void readLoop();
  // Returns true when the block marks the end of the stream.
  bool handleInfo(const ServerCore::RVSPacketO& info, UnitRecord& record);
  // Reading thread: one received video unit, of request `sequence`; the pieces of a large picture
  // are joined first. Each whole unit goes on to the recorder, the timeshift store and the pipeline
  // (through the store while it is `shifting`).
  void joinVideo(const UnitRecord& record, std::int32_t sequence, bool shifting);
  void splitJoined(const MyPacket& unit, bool shifting);
  void splitVideo(const UnitRecord& record, bool shifting);
  // The stream ended: a picture still open goes on as it is.
  void releaseVideo();
  // The speed step of a command not carried out yet, if one came since the last restart.
  bool takeRestart(int& speedStep);
  void restart(int speedStep);
  int issue(int speedStep, GateMove gate, const Send& send);
  void post(winmsg::MessageId message, std::int64_t wParam, std::int64_t lParam = 0);
  // The store's notices to the shell: a few times a second and on every change of state.
  void reportTimeshift();
  void reportRecording(const ChannelRecorder::Status& s);
  // Caller holds recordingLock_.
  void beginRecording(std::int64_t number);
  // Reading thread: once the programme and its streams are known, the recorder is told them and a
  // recording asked for meanwhile starts.
  void settleStreams();
  void positionChanged(int seconds) override;
  void bandwidthChanged(int low) override;

  winmsg::Handle drawingWindow_;
  winmsg::Handle notifyWindow_;
  winmsg::Handle viewerWindow_;
  Outputs outputs_;
  MediaPipeline pipeline_;
  std::unique_ptr<StreamReceiver> receiver_;
  std::string url_;
  std::int64_t startSeconds_ = 0;
  // Commands count up, the reading thread's restarts catch up.
  std::mutex requestLock_;
  std::uint64_t commands_ = 0;
  std::uint64_t restarted_ = 0;
  // The receiver's sequence number of the request being answered; the pipeline's (request().sequence)
  // differs from it while the timeshift store feeds the pipeline.
  std::int32_t netSequence_ = 0;
  std::unique_ptr<TimeshiftPlayback> timeshift_;
  ChannelRecorder recorder_;
  // The shell's recording commands and the reading thread's news that the streams are known meet
  // here, so a stop can never come between a start's check and its recording.
  std::mutex recordingLock_;
  std::int64_t pendingRecording_ = 0;  // asked for before the streams were known (its number; 0: none)
  bool streamsKnown_ = false;
  double firstDescribedAt_ = 0.0;  // reading thread: wall time a stream was first described
  bool streamsSettled_ = false;    // reading thread's own copy of streamsKnown_
  std::string recordingFolder_;
  VideoStreamInfo videoInfo_;
  AudioStreamInfo audioInfo_;
  bool programmeKnown_ = false;  // reading thread only
  double recordingReportedAt_ = 0.0;
  double videoTimeBase_ = 0.0;
  double audioTimeBase_ = 0.0;
  // Reading thread: the wire's 32-bit stamps become rising 64-bit ones here, once, for the
  // pipeline, the timeshift store and the recorder alike.
  StampUnwrapper videoStamps_;
  StampUnwrapper audioStamps_;
  // Reading thread: the pieces of a large picture become one unit here, once, for the same three.
  AccessUnitJoiner joiner_;
  std::atomic<bool> live_{false};  // written by the reading thread, read by the commands
  TimeshiftPlayback::State reportedState_ = TimeshiftPlayback::State::Off;
  double reportedAt_ = 0.0;
  std::atomic<bool> stopping_{false};
  std::thread readThread_;
};

}  // namespace VidarinCore
