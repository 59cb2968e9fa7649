// The viewer's playback controller: reading thread, information blocks, commands and restarts.
#include "viewer/app/Vidarin.h"

#include <cerrno>
#include <chrono>
#include <cmath>

#include "rvs/RVSAInfoPacket.h"
#include "rvs/RVSMInfoPacket.h"
#include "rvs/RVSOInfoPacket.h"
#include "rvs/RVSPacket.h"
#include "rvs/RVSPacketO.h"
#include "rvs/RVSVInfoPacket.h"
#include "viewer/app/CommandLine.h"
#include "viewer/media/LogFile.h"
#include "viewer/media/TrickPlay.h"
#include "winmsg/ViewerContract.h"

namespace VidarinCore {

namespace {
// Waiting for the last sound and picture at the end of the stream: a command cuts it short, and it
// looks again at least this often.
constexpr auto kEndWait = std::chrono::milliseconds(500);
// Seconds between two timeshift notices while nothing changes: the bar's "-0:10" moves smoothly.
constexpr double kTimeshiftReport = 0.25;
// Seconds between two notices of a growing recording's length.
constexpr double kRecordingReport = 0.5;
// A channel describes its streams together as a rule: one still missing this long after the first
// was described is taken as not there (a channel of picture or of sound alone).
constexpr double kStreamsSettleSeconds = 1.0;
// A joined picture keeps its payload up to this: the recorder and the store keep pictures too
// large for the decoder, and no real picture comes near it, so a server that never ends one
// cannot take the memory.
constexpr std::int32_t kKeptPictureBytes = 64 * 1024 * 1024;
}  // namespace

Vidarin::Vidarin(winmsg::Handle drawingWindow, winmsg::Handle notifyWindow, winmsg::Handle viewerWindow,
                 Outputs outputs, std::unique_ptr<StreamReceiver> receiver)
    : drawingWindow_(drawingWindow),
      notifyWindow_(notifyWindow),
      viewerWindow_(viewerWindow),
      outputs_(std::move(outputs)),
      pipeline_(*outputs_.video, *outputs_.sound, *this),
      receiver_(receiver ? std::move(receiver) : std::make_unique<StreamReceiver>()),
      joiner_(kKeptPictureBytes) {
  pipeline_.gauge().setTarget(BufferGauge::kDefaultTargetMs);
  pipeline_.request().duration = -1.0;
  recorder_.stateChanged = [this](const ChannelRecorder::Status& s) { reportRecording(s); };
}

Vidarin::~Vidarin() {
  stopping_ = true;
  // Wake the reading thread wherever it waits (receive, back-pressure, end of stream) and let it
  // leave before the connection it reads from is closed under it.
  receiver_->interrupt();
  pipeline_.nudge();
  if (readThread_.joinable()) readThread_.join();
  receiver_->close();
  pipeline_.shutdown();
}

void Vidarin::openStream(const char* url, int startSeconds, int prebufferSeconds) {
  if (!url || readThread_.joinable()) return;
  startSeconds_ = startSeconds;
  pipeline_.gauge().setTarget(prebufferSeconds > 0 ? prebufferSeconds * 1000 : kDefaultPrebufferSeconds * 1000);
  url_ = url;
  readThread_ = std::thread(&Vidarin::readLoop, this);
}

void Vidarin::post(winmsg::MessageId message, std::int64_t wParam, std::int64_t lParam) {
  // Once shutdown has begun the shell hears nothing more from this controller.
  if (stopping_) return;
  winmsg::post(notifyWindow_, message, wParam, lParam);
}

void Vidarin::enableTimeshift(TimeshiftStore::Limits limits, const std::string& directory) {
  if (readThread_.joinable()) return;
  timeshift_ = std::make_unique<TimeshiftPlayback>(pipeline_, limits, directory);
}

void Vidarin::reportTimeshift() {
  if (!timeshift_ || !timeshift_->active()) return;
  if (timeshift_->takeFallbackNotice()) post(winmsg::WM_VIEWER_TIMESHIFT_MEMORY_ONLY, 1);
  const TimeshiftPlayback::State state = timeshift_->state();
  const double now = PlaybackClock::wallSeconds();
  if (state == reportedState_ && now - reportedAt_ < kTimeshiftReport) return;
  reportedState_ = state;
  reportedAt_ = now;
  const TimeshiftPlayback::Status s = timeshift_->status();
  post(winmsg::WM_VIEWER_TIMESHIFT, s.behindMs, s.spanMs);
  post(winmsg::WM_VIEWER_TIMESHIFT_CLOCK, s.clockMs, s.positionMs);
}

std::string Vidarin::recordingPath(const std::string& folder, std::int64_t number) {
  return folder + "/" + winmsg::recordingWorkingName(number);
}

void Vidarin::reportRecording(const ChannelRecorder::Status& s) {
  pipeline_.overlay().setRecording(s.state == ChannelRecorder::State::Recording
                                       ? OnScreenOverlay::recordingText(s.lengthMs)
                                       : std::string());
  const std::int64_t detail = s.state == ChannelRecorder::State::Refused ? s.error : s.lengthMs;
  post(winmsg::WM_VIEWER_RECORDING, static_cast<std::int64_t>(s.state), detail);
}

void Vidarin::startRecording(std::int64_t number) {
  if (number <= 0) return;
  std::lock_guard<std::mutex> g(recordingLock_);
  if (!streamsKnown_) {
    // The reading thread takes it up once the streams are known.
    pendingRecording_ = number;
    return;
  }
  beginRecording(number);
}

void Vidarin::beginRecording(std::int64_t number) {
  // Only a live channel is recorded, into a folder the shell named, under a number it gave.
  if (!live_ || recordingFolder_.empty()) {
    logLine("recording refused: not a live channel, or no folder for it");
    post(winmsg::WM_VIEWER_RECORDING, static_cast<std::int64_t>(ChannelRecorder::State::Refused), EINVAL);
    return;
  }
  recorder_.start(recordingPath(recordingFolder_, number));
}

void Vidarin::stopRecording() {
  std::lock_guard<std::mutex> g(recordingLock_);
  if (pendingRecording_ != 0) {
    // Called off before it began: finished with nothing, so the shell lets go of the name it held.
    pendingRecording_ = 0;
    ChannelRecorder::Status none;
    none.state = ChannelRecorder::State::Finished;
    reportRecording(none);
    return;
  }
  recorder_.stop();
}

void Vidarin::settleStreams() {
  if (streamsSettled_ || !programmeKnown_) return;
  const bool video = videoTimeBase_ > 0;
  const bool audio = audioTimeBase_ > 0;
  if (!video && !audio) return;
  const double now = PlaybackClock::wallSeconds();
  if (firstDescribedAt_ == 0.0) firstDescribedAt_ = now;
  if (!(video && audio) && now - firstDescribedAt_ < kStreamsSettleSeconds) return;
  streamsSettled_ = true;
  std::lock_guard<std::mutex> g(recordingLock_);
  recorder_.describe(videoInfo_, audioInfo_);
  streamsKnown_ = true;
  if (const std::int64_t asked = pendingRecording_) {
    pendingRecording_ = 0;
    beginRecording(asked);
  }
}

void Vidarin::pauseLive() {
  if (timeshift_) timeshift_->command(TimeshiftPlayback::Command::Pause);
}

void Vidarin::stepTimeshift(int seconds) {
  if (timeshift_ && timeshift_->command(TimeshiftPlayback::Command::Step, seconds)) pipeline_.nudge();
}

void Vidarin::backToLive() {
  if (timeshift_ && timeshift_->command(TimeshiftPlayback::Command::Live)) pipeline_.nudge();
}

void Vidarin::positionChanged(int seconds) { post(winmsg::WM_VIEWER_POSITION, seconds); }
void Vidarin::bandwidthChanged(int low) { post(winmsg::WM_VIEWER_BANDWIDTH, low); }

void Vidarin::readLoop() {
  PlaybackRequest& r = pipeline_.request();
  r.speedStep = 0;
  pipeline_.reset();

  const int sequence = receiver_->open(url_.c_str(), static_cast<int>(startSeconds_));
  if (sequence < 0) return;
  const std::string host = receiver_->hostName();
  pipeline_.setServer((host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
                      std::to_string(receiver_->serverPort()));
  // Attached while the connection is made, so that preparing the output costs no time of its own.
  // Without a usable window the sound still plays.
  outputs_.video->attach(drawingWindow_);
  {
    std::lock_guard<std::mutex> g(requestLock_);
    r.sequence = sequence;
    netSequence_ = sequence;
  }
  post(winmsg::WM_VIEWER_ACTIVE, 1);
  r.trickPlay = false;
  r.duration = -1.0;
  bool endOfStream = false;

  ServerCore::RVSPacket packet;
  int step = 0;
  while (!stopping_) {
    if (takeRestart(step)) {
      endOfStream = false;
      restart(step);
    }
    if (pipeline_.queuesOverLimit()) {
      pipeline_.gauge().stop();
      pipeline_.waitWhileOverLimit();
      continue;
    }
    if (endOfStream) {
      pipeline_.gauge().stop();
      if (pipeline_.waitUntilPlayedOut(kEndWait)) break;
      continue;
    }
    packet.reset();
    if (receiver_->readPacket(packet) < 0) {
      if (stopping_) break;  // interrupted by the destructor: no end of stream to report
      endOfStream = true;
      releaseVideo();
      pipeline_.queueEndMarkers(r.sequence);
      post(winmsg::WM_VIEWER_STREAM_ENDED, 0);
      continue;
    }
    // The command this packet may answer was recorded before it was sent: its restart runs now,
    // before the first unit of the answer is queued.
    if (takeRestart(step)) restart(step);
    std::int32_t expected;
    {
      std::lock_guard<std::mutex> g(requestLock_);
      expected = netSequence_;
    }
    if (packet.sequence() != expected) continue;
    UnitRecord record;
    if (const ServerCore::RVSPacketO* info = packet.info()) {
      if (handleInfo(*info, record)) {
        endOfStream = true;
        continue;
      }
    }
    settleStreams();
    // Kept in the store first; at the live point it goes on as it always did.
    const bool shifting = timeshift_ && timeshift_->active();
    if (const auto* v = packet.video()) {
      if (v->length() != 0) {
        record.data = v->payload();
        record.size = v->length();
      }
      record.dts = videoStamps_.widen(v->timestamp());
      joinVideo(record, packet.sequence(), shifting);
    } else if (const auto* a = packet.audio()) {
      if (a->length() != 0) {
        record.data = a->payload();
        record.size = a->length();
      }
      record.pts = audioStamps_.widen(a->timestamp());
      recorder_.write(ChannelRecorder::Kind::Audio, record);
      if (!shifting || timeshift_->received(TimeshiftStore::Kind::Audio, record)) pipeline_.putAudio(record, r.sequence);
    }
    if (shifting) {
      timeshift_->pump();
      reportTimeshift();
    }
    if (const double now = PlaybackClock::wallSeconds(); now - recordingReportedAt_ >= kRecordingReport) {
      recordingReportedAt_ = now;
      const ChannelRecorder::Status s = recorder_.status();
      if (s.state == ChannelRecorder::State::Recording) reportRecording(s);
    }
  }
  if (stopping_) return;
  pipeline_.joinDecoders();
  post(winmsg::WM_VIEWER_FINISHED, 0);
  winmsg::post(viewerWindow_, winmsg::WM_CLOSE);
}

void Vidarin::joinVideo(const UnitRecord& record, std::int32_t sequence, bool shifting) {
  // Most units are whole pictures already: they go on as they are, without a copy.
  if (!joiner_.holding() && record.size < AccessUnitJoiner::kFullPiece) {
    splitVideo(record, shifting);
    return;
  }
  MyPacket piece;
  piece.dts = record.dts;
  piece.sequence = sequence;
  piece.size = record.size;
  if (record.data && record.size > 0) piece.data.assign(record.data, record.data + record.size);
  for (std::optional<MyPacket> unit = joiner_.push(std::move(piece)); unit; unit = joiner_.next())
    splitJoined(*unit, shifting);
}

void Vidarin::splitJoined(const MyPacket& unit, bool shifting) {
  // Past kKeptPictureBytes a picture kept its size but not its payload: nobody can use it.
  if (unit.size > 0 && unit.data.size() < std::size_t(unit.size)) return;
  UnitRecord record;
  record.dts = unit.dts;
  record.data = unit.data.empty() ? nullptr : unit.data.data();
  record.size = unit.size;
  splitVideo(record, shifting);
}

void Vidarin::splitVideo(const UnitRecord& record, bool shifting) {
  recorder_.write(ChannelRecorder::Kind::Video, record);
  if (!shifting || timeshift_->received(TimeshiftStore::Kind::Video, record))
    pipeline_.putVideo(record, pipeline_.request().sequence);
}

void Vidarin::releaseVideo() {
  if (std::optional<MyPacket> last = joiner_.release()) splitJoined(*last, timeshift_ && timeshift_->active());
}

bool Vidarin::handleInfo(const ServerCore::RVSPacketO& info, UnitRecord& record) {
  if (info.endOfStream()) {
    releaseVideo();
    pipeline_.queueEndMarkers(pipeline_.request().sequence);
    return true;
  }
  if (const auto* programme = info.programme()) {
    pipeline_.request().duration = programme->duration();
    live_ = programme->duration() < 0;
    programmeKnown_ = true;
    post(winmsg::WM_VIEWER_DURATION, static_cast<std::int64_t>(std::trunc(programme->duration())));
  }
  if (const auto* v = info.video(); v && pipeline_.videoState() == StreamState::Unannounced) {
    pipeline_.gauge().arm();
    VideoStreamInfo vi;
    vi.timeBase = v->timeBase();
    vi.decoderTimeBaseNum = v->decoderTimeBaseNum();
    vi.decoderTimeBaseDen = v->decoderTimeBaseDen();
    vi.bitsPerSample = v->bitsPerSample();
    vi.bFrameDelay = v->bFrameDelay();
    if (v->config() && v->configLength() > 0) vi.config.assign(v->config(), v->config() + v->configLength());
    pipeline_.openVideo(vi);
    videoTimeBase_ = vi.timeBase;
    videoInfo_ = vi;
  }
  if (const auto* a = info.audio(); a && pipeline_.audioState() == StreamState::Unannounced) {
    AudioStreamInfo ai;
    ai.timeBase = a->timeBase();
    ai.sampleRate = a->sampleRate();
    ai.bitsPerSample = a->bitsPerSample();
    ai.codec = audioCodecFor(a->codecSelector());
    if (a->config() && a->configLength() > 0) ai.config.assign(a->config(), a->config() + a->configLength());
    pipeline_.openAudio(ai);
    audioTimeBase_ = ai.timeBase;
    audioInfo_ = ai;
  }
  // A live channel is kept from the moment both of its streams can be timed.
  if (timeshift_ && live_ && videoTimeBase_ > 0 && audioTimeBase_ > 0) timeshift_->begin(videoTimeBase_, audioTimeBase_);
  if (const auto* m = info.metadata()) {
    // Carried into its queue by a unit of the same packet that has no payload of its own.
    record.data = m->data();
    record.size = m->length();
  }
  return false;
}

bool Vidarin::takeRestart(int& speedStep) {
  std::lock_guard<std::mutex> g(requestLock_);
  if (restarted_ == commands_) return false;
  restarted_ = commands_;
  speedStep = pipeline_.request().speedStep;
  return true;
}

void Vidarin::restart(int speedStep) {
  // A picture still open belongs to the request that was answered before: it is not shown.
  joiner_.clear();
  videoStamps_.reset();
  audioStamps_.reset();
  if (speedStep != 0) pipeline_.setOsdText(trickText(speedStep));
  pipeline_.flushDecoding();
  pipeline_.request().trickPlay = speedStep != 0;
  // The new request starts from what is in flight: seek and back to normal speed do not buffer.
  pipeline_.gauge().stop();
}

int Vidarin::issue(int speedStep, GateMove gate, const Send& send) {
  PlaybackRequest& r = pipeline_.request();
  std::int32_t previousSequence = 0;
  int previousStep = 0;
  bool recorded = false;
  // Runs once the command's sequence number is known and before a byte of it leaves: the reading
  // thread then takes the answer's first unit (often the key frame asked for) as current.
  const auto record = [&](int sequence) {
    std::lock_guard<std::mutex> g(requestLock_);
    previousSequence = r.sequence;
    previousStep = r.speedStep;
    r.sequence = sequence;
    netSequence_ = sequence;
    r.speedStep = speedStep;
    if (gate == GateMove::Arm) {
      pipeline_.gauge().arm();
    } else {
      pipeline_.gauge().stop();
    }
    ++commands_;
    recorded = true;
  };
  const int s = send(record);
  if (s < 0 && recorded) {
    // The command never reached the server: back to the request that is still being answered.
    std::lock_guard<std::mutex> g(requestLock_);
    r.sequence = previousSequence;
    netSequence_ = previousSequence;
    r.speedStep = previousStep;
    ++commands_;
  }
  if (recorded) pipeline_.nudge();
  return s;
}

void Vidarin::setVolume(int level, bool muted, bool show) {
  outputs_.sound->setVolume(level, muted);
  if (show) pipeline_.overlay().showVolume(level, muted);
}

void Vidarin::showChannelDigits(std::int64_t number, std::int64_t count) {
  pipeline_.overlay().showDigits(number, count);
}

void Vidarin::showStatistics(bool shown) { pipeline_.overlay().setStatisticsShown(shown); }

void Vidarin::seekTo(int seconds) {
  const PlaybackRequest& r = request();
  if (r.duration < 0 || r.trickPlay) return;
  issue(0, GateMove::Arm, [&](const auto& beforeSend) { return receiver_->sendSeek(double(seconds), beforeSend); });
}

void Vidarin::fastForward() {
  if (timeshift_ && timeshift_->active()) {
    if (timeshift_->command(TimeshiftPlayback::Command::Forward)) pipeline_.nudge();
    return;
  }
  const PlaybackRequest& r = request();
  if (r.duration < 0 || r.speedStep < 0) return;
  const int step = nextTrickStep(r.speedStep);
  const double at = currentClock();
  const int s = issue(step, GateMove::Stop, [&](const auto& beforeSend) {
    return receiver_->sendFastForward(static_cast<std::uint8_t>(trickSpeed(step)), at, beforeSend);
  });
  if (s < 0) logLine("error");
}

void Vidarin::rewind() {
  if (timeshift_ && timeshift_->active()) {
    if (timeshift_->command(TimeshiftPlayback::Command::Backward)) pipeline_.nudge();
    return;
  }
  const PlaybackRequest& r = request();
  if (r.duration < 0 || r.speedStep > 0) return;
  const int step = nextTrickStep(r.speedStep);
  const double at = currentClock();
  issue(-step, GateMove::Stop, [&](const auto& beforeSend) {
    return receiver_->sendRewind(static_cast<std::uint8_t>(trickSpeed(step)), at, beforeSend);
  });
}

void Vidarin::resumeNormalSpeed() {
  if (timeshift_ && timeshift_->active()) {
    if (timeshift_->command(TimeshiftPlayback::Command::Resume)) pipeline_.nudge();
    return;
  }
  if (!request().trickPlay) return;
  const double at = currentClock();
  issue(0, GateMove::Arm, [&](const auto& beforeSend) { return receiver_->sendSeek(at, beforeSend); });
}

}  // namespace VidarinCore
