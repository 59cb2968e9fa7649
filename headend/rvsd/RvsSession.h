// One viewer's connection: reads its commands, streams the title it opened, paces and caps the sending.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "headend/rvsd/MediaSource.h"
#include "headend/rvsd/SendRateLimiter.h"
#include "headend/rvsd/TitleCatalogue.h"
#include "rvs/RVSPacket.h"

namespace kelvo::rvsd {

class RvsSession {
 public:
  enum class State {
    AwaitingOpen,  // connected, no title yet
    Streaming,     // units in decoding order, paced
    TrickPlay,     // key frames only, stepping forward or backward at a speed
    Ended,         // end of stream sent; a command may start again
    Closing,       // flush what is queued, then hang up
  };

  // Sending runs this far ahead of real time for on-demand titles, so a viewer's 5-second
  // prebuffer fills at once and a short stall costs no rebuffering.
  static constexpr double kOnDemandLead = 8.0;
  // A live channel starts this many seconds before the live position, sent in one burst.
  static constexpr double kLiveBurst = 6.0;
  // Trick play sends at most one key frame per step of wall-clock time.
  static constexpr double kTrickStep = 0.25;
  // Rewound to the start, the first key frame is sent again this often, so the viewer keeps a
  // picture and a live connection until it asks for something else.
  static constexpr int kRepeatFirstSteps = 4;

  // Takes ownership of the connected socket `fd`.
  RvsSession(int fd, std::string peer, const TitleCatalogue& catalogue, int rateKbps);
  ~RvsSession();
  RvsSession(const RvsSession&) = delete;
  RvsSession& operator=(const RvsSession&) = delete;

  // Serves the connection until the client leaves or breaks the protocol.
  void run();

 private:
  using Clock = std::chrono::steady_clock;

  bool readInput();
  void handleCommand(const ServerCore::RVSPacketC& command);
  void openTitle(const std::string& path, double startSeconds);
  void startStreaming(double seconds);
  void joinLive();
  void startTrick(int direction, int speed, double fromSeconds);
  // Queues the next packet when it is due; milliseconds until something is due (-1: nothing to do).
  int produce();
  int produceStream();
  int produceTrick();
  void queueUnit(const MediaUnit& unit, std::int64_t ticks);
  void queueEndOfStream();
  void queue(ServerCore::RVSPacket& packet);
  bool flush();
  void setState(State state);
  double elapsed() const;

  int fd_;
  std::string peer_;
  const TitleCatalogue& catalogue_;
  SendRateLimiter limiter_;
  State state_ = State::AwaitingOpen;
  int sequence_ = 0;

  ServerCore::RVSPacket incoming_;
  std::vector<std::uint8_t> outbox_;
  std::size_t outboxSent_ = 0;

  std::unique_ptr<MediaSource> source_;
  std::string path_;
  bool live_ = false;
  bool hasPending_ = false;
  MediaUnit pending_;
  // Pacing: a unit at media time m is due when m - anchorMedia_ <= elapsed() + lead_.
  Clock::time_point anchorWall_;
  double anchorMedia_ = 0.0;
  double lead_ = 0.0;
  double lastSentSeconds_ = 0.0;
  // Live channels loop: every pass adds the file's length to the timestamps.
  int loops_ = 0;
  // Trick play.
  int direction_ = 1;
  int speed_ = 1;
  double trickFrom_ = 0.0;
  int trickStep_ = 0;
  std::int64_t lastKeyTicks_ = -1;
};

}  // namespace kelvo::rvsd
