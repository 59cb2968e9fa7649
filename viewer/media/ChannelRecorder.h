// Records the units of a live channel into an MPEG transport stream file as they are received:
// remuxed, never re-encoded, and flushed often so that a file cut by a crash or a kill still plays.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <mutex>
#include <queue>
#include <string>
#include <vector>

#include "viewer/media/MyPacket.h"
#include "viewer/media/StreamInfo.h"
#include "winmsg/ViewerContract.h"

struct AVFormatContext;
struct AVIOContext;

namespace VidarinCore {

struct MuxerLibrary;

class ChannelRecorder {
 public:
  // Idle: nothing asked yet. Recording: the file grows (it starts at the first key picture).
  // Finished: stopped by request with a readable file. Refused: not started (too little space, no
  // stream described yet, the file could not be made). DiskFull: the disk (or the file size limit)
  // stopped it; what was written stays. Failed: another write error stopped it the same way.
  // The numbers go to the shell as they are.
  using State = winmsg::RecordingState;
  enum class Kind { Video, Audio };

  // No recording starts at or below the movie cache manager's low-space mark.
  static constexpr std::int64_t kLowSpaceBytes = winmsg::kLowSpaceMarkBytes;
  // How often what the muxer holds goes to the file: at most this much is lost to a kill.
  static constexpr double kFlushSeconds = 0.25;

  struct Status {
    State state = State::Idle;
    std::int64_t lengthMs = 0;  // stream time from the first key picture to the latest unit
    std::int64_t bytes = 0;     // handed to the file so far
    int error = 0;              // errno of the failure that stopped it, 0 otherwise
  };

  // Free bytes for the subscriber on the volume that holds `folder`; negative when unknown.
  using FreeSpace = std::function<std::int64_t(const std::string& folder)>;
  static std::int64_t systemFreeSpace(const std::string& folder);

  explicit ChannelRecorder(std::int64_t minimumFreeBytes = kLowSpaceBytes, FreeSpace freeSpace = systemFreeSpace);
  ~ChannelRecorder();
  ChannelRecorder(const ChannelRecorder&) = delete;
  ChannelRecorder& operator=(const ChannelRecorder&) = delete;

  // The channel's streams, from its information blocks (reading thread); a stream whose time base
  // is not above 0 is not there. A recording needs one of them and takes those there are.
  void describe(const VideoStreamInfo& video, const AudioStreamInfo& audio);
  // Makes `path` anew (a file or link of that name goes first; the new file is the subscriber's
  // alone) and starts; returns the state it leads to: Recording, Refused, or DiskFull when not even
  // the file's start could be written. A recording already running goes on (Recording).
  State start(const std::string& path);
  // One received unit (reading thread), a whole picture for video (the reading thread joins the
  // pieces of a large one first). Does nothing unless recording.
  void write(Kind kind, const UnitRecord& record);
  // Ends the file cleanly; Finished, or the state it had already ended in.
  State stop();

  Status status() const;
  State state() const { return status().state; }
  // Called on every change of state, on the thread that made it, with the recorder's lock held:
  // it may read the given status but must not call back into the recorder.
  std::function<void(const Status&)> stateChanged;

 private:
  bool openMuxer();
  void closeMuxer(bool trailer);
  void writeVideo(const std::uint8_t* data, std::size_t size, std::int64_t stamp);
  void writeAudio(const std::uint8_t* data, std::size_t size, std::int64_t stamp);
  void emitPacket(int stream, const std::uint8_t* data, std::size_t size, std::int64_t pts90k, std::int64_t dts90k,
                  bool key);
  void checkFlush(double streamSeconds);
  void fail(int error);
  // The file holds nothing of the channel (no unit given to it, or none reached the disk before it
  // failed): it is emptied and removed, before the state is told.
  void discardFile();
  void setState(State s);
  // The muxer's output (libavformat 5 hands the bytes over as non-const).
  static int writeToFile(void* opaque, std::uint8_t* data, int size);

  const std::int64_t minimumFreeBytes_;
  const FreeSpace freeSpace_;
  mutable std::mutex lock_;
  Status status_;
  bool described_ = false;
  VideoStreamInfo video_;
  AudioStreamInfo audio_;

  int fd_ = -1;
  std::string path_;
  int videoIndex_ = -1;  // the muxer's stream of each kind; -1 when the channel has none
  int audioIndex_ = -1;
  std::int64_t unitsEmitted_ = 0;  // handed to the muxer
  bool unitsOnDisk_ = false;       // some of them went through a flush that succeeded
  const MuxerLibrary* mux_ = nullptr;  // set by the first openMuxer; muxer_ and io_ come from it
  AVFormatContext* muxer_ = nullptr;
  AVIOContext* io_ = nullptr;
  std::int64_t origin90k_ = -1;  // the first key picture's time; -1 until it came
  std::int64_t last90k_ = 0;
  std::int64_t lastDts90k_ = INT64_MIN;
  std::int64_t lastAudio90k_ = INT64_MIN;
  std::int64_t frame90k_ = 3600;  // one picture's duration
  std::int64_t videoCount_ = 0;
  std::priority_queue<std::int64_t, std::vector<std::int64_t>, std::greater<>> reorder_;
  double lastFlush_ = 0.0;
  int writeError_ = 0;
};

const char* recorderStateName(ChannelRecorder::State s);

}  // namespace VidarinCore
