// The viewer's playback controller: reading thread, information blocks, commands and restarts.
#include "viewer/app/Vidarin.h"

#include <chrono>
#include <cmath>

#include "viewer/app/CommandLine.h"
#include "viewer/media/LogFile.h"
#include "viewer/media/TrickPlay.h"
#include "viewer/rvs/RVSAInfoPacket.h"
#include "viewer/rvs/RVSMInfoPacket.h"
#include "viewer/rvs/RVSOInfoPacket.h"
#include "viewer/rvs/RVSPacket.h"
#include "viewer/rvs/RVSPacketO.h"
#include "viewer/rvs/RVSVInfoPacket.h"

namespace VidarinCore {

namespace {
constexpr auto kPoll = std::chrono::milliseconds(10);
}

Vidarin::Vidarin(winmsg::Handle drawingWindow, winmsg::Handle notifyWindow, winmsg::Handle viewerWindow)
    : drawingWindow_(drawingWindow),
      notifyWindow_(notifyWindow),
      viewerWindow_(viewerWindow),
      pipeline_(renderer_, audioOutput_, *this) {
  pipeline_.gauge().setTarget(BufferGauge::kDefaultTargetMs);
  pipeline_.duration = -1.0;
}

Vidarin::~Vidarin() {
  stopping_ = true;
  receiver_.close();
  if (readThread_.joinable()) readThread_.join();
}

void Vidarin::openStream(const char* url, int startSeconds, int prebufferSeconds) {
  if (!url || readThread_.joinable()) return;
  startSeconds_ = startSeconds;
  pipeline_.gauge().setTarget(prebufferSeconds > 0 ? prebufferSeconds * 1000 : kDefaultPrebufferSeconds * 1000);
  url_ = url;
  readThread_ = std::thread(&Vidarin::readLoop, this);
}

void Vidarin::post(winmsg::MessageId message, std::int64_t wParam) { winmsg::post(notifyWindow_, message, wParam); }

void Vidarin::positionChanged(int seconds) { post(winmsg::WM_VIEWER_POSITION, seconds); }
void Vidarin::bandwidthChanged(int low) { post(winmsg::WM_VIEWER_BANDWIDTH, low); }

void Vidarin::readLoop() {
  pipeline_.speedStep = 0;
  restartRequested_ = false;
  pipeline_.reset();

  const int sequence = receiver_.open(url_.c_str(), static_cast<int>(startSeconds_));
  if (sequence < 0) return;
  // Attached while the connection is made, so that preparing the output costs no time of its own.
  // Without a usable window the sound still plays.
  renderer_.attach(drawingWindow_);
  pipeline_.sequence = sequence;
  post(winmsg::WM_VIEWER_ACTIVE, 1);
  pipeline_.trickPlay = false;
  pipeline_.duration = -1.0;
  bool endOfStream = false;

  ServerCore::RVSPacket packet;
  while (!stopping_) {
    if (restartRequested_) {
      endOfStream = false;
      restart();
    }
    if (pipeline_.queuesOverLimit()) {
      pipeline_.gauge().stop();
      std::this_thread::sleep_for(kPoll);
      continue;
    }
    if (endOfStream) {
      pipeline_.gauge().stop();
      if (pipeline_.playedOut()) break;
      std::this_thread::sleep_for(kPoll);
      continue;
    }
    packet.reset();
    if (receiver_.readPacket(packet) < 0) {
      endOfStream = true;
      pipeline_.queueEndMarkers(pipeline_.sequence);
      post(winmsg::WM_VIEWER_STREAM_ENDED, 0);
      continue;
    }
    // A command may have come while the read waited: its restart must run before the first unit
    // of the new request is queued, or the restart would flush that unit (often a key frame).
    if (restartRequested_) restart();
    const std::int32_t current = pipeline_.sequence;
    if (packet.sequence() != current) continue;
    UnitRecord record;
    if (const ServerCore::RVSPacketO* info = packet.info()) {
      if (handleInfo(*info, record)) {
        endOfStream = true;
        continue;
      }
    }
    if (const auto* v = packet.video()) {
      if (v->length() != 0) {
        record.data = v->payload();
        record.size = v->length();
      }
      record.dts = static_cast<std::int64_t>(v->timestamp());
      pipeline_.putVideo(record, current);
    } else if (const auto* a = packet.audio()) {
      if (a->length() != 0) {
        record.data = a->payload();
        record.size = a->length();
      }
      record.pts = static_cast<std::int64_t>(a->timestamp());
      pipeline_.putAudio(record, current);
    }
  }
  pipeline_.joinDecoders();
  if (stopping_) return;
  post(winmsg::WM_VIEWER_FINISHED, 0);
  winmsg::post(viewerWindow_, winmsg::WM_CLOSE);
}

bool Vidarin::handleInfo(const ServerCore::RVSPacketO& info, UnitRecord& record) {
  if (info.endOfStream()) {
    pipeline_.queueEndMarkers(pipeline_.sequence);
    return true;
  }
  if (const auto* programme = info.programme()) {
    pipeline_.duration = programme->duration();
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
  }
  if (const auto* a = info.audio(); a && pipeline_.audioState() == StreamState::Unannounced) {
    AudioStreamInfo ai;
    ai.timeBase = a->timeBase();
    ai.sampleRate = a->sampleRate();
    ai.bitsPerSample = a->bitsPerSample();
    ai.codec = audioCodecFor(a->codecSelector());
    if (a->config() && a->configLength() > 0) ai.config.assign(a->config(), a->config() + a->configLength());
    pipeline_.openAudio(ai);
  }
  if (const auto* m = info.metadata()) {
    // Carried into its queue by a unit of the same packet that has no payload of its own.
    record.data = m->data();
    record.size = m->length();
  }
  return false;
}

void Vidarin::restart() {
  if (pipeline_.speedStep != 0) pipeline_.setTrickText();
  pipeline_.flushDecoding();
  restartRequested_ = false;
  pipeline_.trickPlay = pipeline_.speedStep != 0;
  // The new request starts from what is in flight: seek and back to normal speed do not buffer.
  pipeline_.gauge().stop();
}

void Vidarin::seekTo(int seconds) {
  if (pipeline_.duration < 0 || pipeline_.trickPlay) return;
  const int s = receiver_.sendSeek(double(seconds));
  if (s < 0) return;
  pipeline_.sequence = s;
  pipeline_.gauge().arm();
  pipeline_.speedStep = 0;
  restartRequested_ = true;
}

void Vidarin::fastForward() {
  if (pipeline_.duration < 0 || pipeline_.speedStep < 0) return;
  const int step = nextTrickStep(pipeline_.speedStep);
  const int s = receiver_.sendFastForward(static_cast<std::uint8_t>(trickSpeed(step)), currentClock());
  if (s < 0) {
    logLine("error");
    return;
  }
  pipeline_.sequence = s;
  pipeline_.gauge().stop();
  pipeline_.speedStep = step;
  restartRequested_ = true;
}

void Vidarin::rewind() {
  if (pipeline_.duration < 0 || pipeline_.speedStep > 0) return;
  const int step = nextTrickStep(pipeline_.speedStep);
  const int s = receiver_.sendRewind(static_cast<std::uint8_t>(trickSpeed(step)), currentClock());
  if (s < 0) return;
  pipeline_.sequence = s;
  pipeline_.gauge().stop();
  pipeline_.speedStep = -step;
  restartRequested_ = true;
}

void Vidarin::resumeNormalSpeed() {
  if (!pipeline_.trickPlay) return;
  const int s = receiver_.sendSeek(currentClock());
  if (s < 0) return;
  pipeline_.sequence = s;
  pipeline_.gauge().arm();
  pipeline_.speedStep = 0;
  restartRequested_ = true;
}

}  // namespace VidarinCore
