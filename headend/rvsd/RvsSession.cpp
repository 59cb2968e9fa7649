// One connection of kelvo-rvsd: a poll loop over the client's commands, the paced media and the rate cap.
#include "headend/rvsd/RvsSession.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace kelvo::rvsd {

using ServerCore::RVSPacket;
using ServerCore::RVSPacketBaseMultimedia;
using ServerCore::RVSPacketC;
using ServerCore::RVSPacketO;
using namespace ServerCore::RVSInfoPackets;

namespace {

constexpr int kReceiveBuffer = 4096;  // commands are a few bytes each; more just waits for the next read

// Every viewer of a live channel derives its position from local wall-clock time, so all viewers
// see the same point of the loop.
double secondsSinceMidnight() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
}

}  // namespace

RvsSession::RvsSession(int fd, std::string peer, const TitleCatalogue& catalogue, int rateKbps)
    : fd_(fd), peer_(std::move(peer)), catalogue_(catalogue), limiter_(rateKbps) {}

RvsSession::~RvsSession() { ::close(fd_); }

void RvsSession::setState(State state) { state_ = state; }

// Wall-clock seconds since the current stream or trick-play run was anchored.
double RvsSession::elapsed() const { return std::chrono::duration<double>(Clock::now() - anchorWall_).count(); }

void RvsSession::run() {
  for (;;) {
    int timeoutMs = -1;
    bool wantWrite = false;
    if (outboxSent_ < outbox_.size()) {
      // The limiter gives how long the remaining bytes must wait. When that is 0, the socket is
      // polled for writing; otherwise the poll only sleeps until the budget refills.
      timeoutMs = limiter_.delayMs(static_cast<std::int64_t>(outbox_.size() - outboxSent_));
      wantWrite = timeoutMs == 0;
      if (wantWrite) {
        timeoutMs = -1;  // until the socket takes more, or the viewer speaks
      }
    } else if (state_ == State::Closing) {
      return;
    } else {
      // Anything produce() queued is sent before the next production step. Otherwise the poll
      // sleeps for produce()'s delay, where -1 means until the viewer sends a command.
      timeoutMs = produce();
      if (outboxSent_ < outbox_.size()) {
        continue;
      }
    }
    pollfd p{fd_, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready < 0 && errno != EINTR) {
      return;
    }
    // A timeout, or a poll interrupted by a signal, goes back to the top of the loop to produce or
    // send.
    if (ready <= 0) {
      continue;
    }
    if ((p.revents & (POLLIN | POLLHUP | POLLERR)) && !readInput()) {
      return;
    }
    if ((p.revents & POLLOUT) && !flush()) {
      return;
    }
  }
}

bool RvsSession::readInput() {
  std::uint8_t buffer[kReceiveBuffer];
  // A would-block or interrupted read is not an error.
  const ssize_t received = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
  if (received < 0) {
    return errno == EAGAIN || errno == EINTR;
  }
  if (received == 0) {
    return false;  // the viewer went away (possibly mid-packet): nothing else to clean up
  }
  int offset = 0;
  while (offset < received) {
    // parse() returns how many bytes it consumed. An incomplete packet keeps its state in
    // incoming_ and continues with the next read.
    const int used = incoming_.parse(buffer + offset, static_cast<int>(received) - offset);
    if (used < 0) {
      std::fprintf(stderr, "kelvo-rvsd: %s sent malformed data; closing its connection\n", peer_.c_str());
      return false;
    }
    offset += used;
    if (!incoming_.isComplete()) {
      break;
    }
    if (incoming_.command() == nullptr) {
      std::fprintf(stderr, "kelvo-rvsd: %s sent a packet without a command; closing its connection\n", peer_.c_str());
      return false;
    }
    handleCommand(*incoming_.command());
    // Resetting the parser lets several commands in one read each be handled in turn.
    incoming_.reset();
  }
  return true;
}

void RvsSession::handleCommand(const RVSPacketC& command) {
  if (state_ == State::Closing) {
    return;
  }
  // Everything queued from now on answers this command. What is already queued still goes out
  // first (it may hold the stream information); the viewer drops its media by the old number.
  sequence_ = command.sequence();
  // A unit already read for the previous request is discarded rather than sent under the new
  // number.
  hasPending_ = false;
  const ServerCore::RVSValueList& values = command.values();
  // at(1) may give null, so a missing second value falls back to a default below.
  const ServerCore::RVSValue* second = values.at(1);
  switch (command.code()) {
    case RVSPacketC::kOpen:
      openTitle(values.at(0)->text(), second != nullptr ? second->asDouble() : 0.0);
      return;
    case RVSPacketC::kSeek:
    case RVSPacketC::kFastForward:
    case RVSPacketC::kRewind:
      break;
    default:
      return;  // carried by the protocol, without meaning for this server
  }
  if (!source_) {
    return;  // nothing opened yet
  }
  if (live_) {
    joinLive();  // a live channel has no other place to go than its live position
    return;
  }
  if (command.code() == RVSPacketC::kSeek) {
    startStreaming(values.at(0)->asDouble());
    return;
  }
  // Speeds below 1 are raised to 1. Without a given position, trick play starts from the last unit
  // sent.
  const int speed = std::max(1, values.at(0)->asInt());
  const double from = second != nullptr ? second->asDouble() : lastSentSeconds_;
  startTrick(command.code() == RVSPacketC::kFastForward ? 1 : -1, speed, from);
}

void RvsSession::openTitle(const std::string& path, double startSeconds) {
  Title title;
  std::string error;
  if (!catalogue_.find(path, title)) {
    std::fprintf(stderr, "kelvo-rvsd: %s asked for '%s', which is not served\n", peer_.c_str(), path.c_str());
  } else if (!(source_ = MediaSource::open(title.file, error))) {
    std::fprintf(stderr, "kelvo-rvsd: cannot read '%s': %s\n", title.file.c_str(), error.c_str());
  }
  // An unknown or unreadable title gets only an end-of-stream packet, and then the session closes.
  if (!source_) {
    queueEndOfStream();
    setState(State::Closing);
    return;
  }
  path_ = path;
  live_ = title.live;
  std::fprintf(stderr, "kelvo-rvsd: %s opened %s%s\n", peer_.c_str(), path.c_str(), live_ ? " (live)" : "");

  RVSPacket packet;
  packet.setSequence(sequence_);
  auto info = std::make_unique<RVSPacketO>();
  auto programme = std::make_unique<RVSOInfoPacket>();
  // A duration of -1 announces a live channel.
  programme->setDuration(live_ ? -1.0 : source_->durationSeconds());
  info->setProgramme(std::move(programme));
  auto video = std::make_unique<RVSVInfoPacket>();
  source_->describeVideo(*video);
  info->setVideo(std::move(video));
  if (source_->hasAudio()) {
    auto audio = std::make_unique<RVSAInfoPacket>(true);
    source_->describeAudio(*audio);
    info->setAudio(std::move(audio));
  }
  packet.setInfo(std::move(info));
  // The stream information is queued ahead of the first media unit.
  queue(packet);
  if (live_) {
    joinLive();
  } else {
    startStreaming(startSeconds);
  }
}

void RvsSession::startStreaming(double seconds) {
  seconds = std::max(seconds, 0.0);
  // A start at or past the end, including any start in a file of unknown (0) duration, ends at
  // once.
  if (seconds >= source_->durationSeconds() || !source_->seek(seconds)) {
    queueEndOfStream();
    setState(State::Ended);
    return;
  }
  anchorWall_ = Clock::now();
  anchorMedia_ = seconds;
  // During the lead, units go out ahead of real time.
  lead_ = kOnDemandLead;
  loops_ = 0;
  setState(State::Streaming);
}

void RvsSession::joinLive() {
  const double length = source_->durationSeconds();
  const double position = length > 0 ? std::fmod(secondsSinceMidnight(), length) : 0.0;
  // For example, a 600 s loop at 3605 s past midnight plays at 5 s. A 10 s burst would start at -5
  // + 600 = 595 s in the previous pass, and lead_ lets those 10 s go out at once.
  const double burst = std::min(kLiveBurst, length);
  double from = position - burst;
  if (from < 0) {
    from += length;  // the burst starts in the previous pass of the loop
  }
  source_->seek(from);
  anchorWall_ = Clock::now();
  anchorMedia_ = from;
  lead_ = burst;
  loops_ = 0;
  setState(State::Streaming);
}

void RvsSession::startTrick(int direction, int speed, double fromSeconds) {
  direction_ = direction;
  speed_ = speed;
  // The start position is kept inside the title.
  trickFrom_ = std::clamp(fromSeconds, 0.0, source_->durationSeconds());
  trickStep_ = 0;
  lastKeyTicks_ = -1;
  anchorWall_ = Clock::now();
  setState(State::TrickPlay);
}

int RvsSession::produce() {
  switch (state_) {
    case State::Streaming:
      return produceStream();
    case State::TrickPlay:
      return produceTrick();
    default:
      return -1;
  }
}

int RvsSession::produceStream() {
  if (!hasPending_) {
    const MediaSource::Read read = source_->next(pending_);
    // At the end of a live loop the file restarts from 0, and loops_ counts the passes so that
    // timestamps keep rising.
    if (read == MediaSource::Read::End && live_ && source_->durationSeconds() > 0 && source_->seek(0)) {
      ++loops_;
      return 0;
    }
    if (read != MediaSource::Read::Unit) {
      if (read == MediaSource::Read::Error) {
        std::fprintf(stderr, "kelvo-rvsd: read error in %s; ending the stream\n", path_.c_str());
      }
      queueEndOfStream();
      setState(State::Ended);
      return -1;
    }
    hasPending_ = true;
  }
  const double loopSeconds = loops_ * source_->durationSeconds();
  const double media = pending_.seconds + loopSeconds;
  // The wait is media time since the anchor, minus the lead, minus wall time. For example, with an
  // anchor of 595, a lead of 10 and a unit at 600, the wait is 5 - 10 - elapsed < 0, so the unit
  // goes now.
  const double wait = (media - anchorMedia_) - lead_ - elapsed();
  if (wait > 0) {
    return static_cast<int>(std::ceil(wait * 1000.0));
  }
  // Each pass adds the loop length in that stream's ticks to the timestamp.
  const std::int64_t shift = pending_.video ? source_->videoTicks(loopSeconds) : source_->audioTicks(loopSeconds);
  queueUnit(pending_, pending_.ticks + shift);
  lastSentSeconds_ = pending_.seconds;
  hasPending_ = false;
  return 0;
}

int RvsSession::produceTrick() {
  // Steps are kTrickStep wall seconds apart.
  const double wait = trickStep_ * kTrickStep - elapsed();
  if (wait > 0) {
    return static_cast<int>(std::ceil(wait * 1000.0));
  }
  // Each step moves speed × kTrickStep media seconds, so playback covers the title at the
  // requested speed in the given direction.
  double target = trickFrom_ + direction_ * speed_ * kTrickStep * trickStep_;
  ++trickStep_;
  const bool atStart = direction_ < 0 && target <= 0.0;
  if (atStart) {
    target = 0.0;
  }
  MediaUnit key;
  const MediaSource::Read read =
      target >= source_->durationSeconds() ? MediaSource::Read::End : source_->keyFrameAtOrBefore(target, key);
  if (read != MediaSource::Read::Unit) {
    queueEndOfStream();
    setState(State::Ended);
    return -1;
  }
  // The same key frame reached again is skipped. Pinned at the start, it is re-sent every
  // kRepeatFirstSteps steps.
  if (key.ticks != lastKeyTicks_ || (atStart && trickStep_ % kRepeatFirstSteps == 0)) {
    lastKeyTicks_ = key.ticks;
    queueUnit(key, key.ticks);
    lastSentSeconds_ = key.seconds;
  }
  return 0;
}

void RvsSession::queueUnit(const MediaUnit& unit, std::int64_t ticks) {
  // An access unit beyond the 16-bit length goes as consecutive units with the same timestamp.
  std::size_t offset = 0;
  // The do-while form still sends one packet for an empty unit.
  do {
    const std::size_t piece = std::min<std::size_t>(unit.bytes.size() - offset, RVSPacketBaseMultimedia::kMaxPayload);
    RVSPacket packet;
    packet.setSequence(sequence_);
    auto part = std::make_unique<RVSPacketBaseMultimedia>();
    part->attachPayload(const_cast<std::uint8_t*>(unit.bytes.data()) + offset, static_cast<int>(piece), nullptr);
    // Timestamps are cut to 32 bits and wrap modulo 2^32.
    part->setTimestamp(static_cast<std::uint32_t>(ticks));
    if (unit.video) {
      packet.setVideo(std::move(part));
    } else {
      packet.setAudio(std::move(part));
    }
    queue(packet);
    offset += piece;
  } while (offset < unit.bytes.size());
}

void RvsSession::queueEndOfStream() {
  RVSPacket packet;
  packet.setSequence(sequence_);
  auto info = std::make_unique<RVSPacketO>();
  info->setEndOfStream(true);
  packet.setInfo(std::move(info));
  queue(packet);
}

void RvsSession::queue(RVSPacket& packet) {
  // Once everything has been sent, the buffer is emptied, so it does not keep growing.
  if (outboxSent_ == outbox_.size()) {
    outbox_.clear();
    outboxSent_ = 0;
  }
  ServerCore::RVSBufferSink sink;
  // The outbox's storage is swapped into the sink and back, so the new packet joins it without the
  // queued bytes being copied.
  sink.bytes().swap(outbox_);
  packet.write(sink);
  sink.bytes().swap(outbox_);
}

bool RvsSession::flush() {
  while (outboxSent_ < outbox_.size()) {
    // The limiter caps each send to the bytes the rate allows. At 0, sending stops until run()
    // polls again after the limiter's delay.
    const std::int64_t allowed = limiter_.allowance(static_cast<std::int64_t>(outbox_.size() - outboxSent_));
    if (allowed <= 0) {
      return true;
    }
    const ssize_t sent =
        ::send(fd_, outbox_.data() + outboxSent_, static_cast<std::size_t>(allowed), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0) {
      // Only would-block and interrupt errors keep the session alive.
      return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
    limiter_.spent(sent);
    outboxSent_ += static_cast<std::size_t>(sent);
  }
  return true;
}

}  // namespace kelvo::rvsd
