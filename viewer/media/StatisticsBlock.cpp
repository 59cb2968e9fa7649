// The statistics block's lines and the bitrate received over the last seconds.
#include "viewer/media/StatisticsBlock.h"

#include <cstdio>

namespace VidarinCore {

namespace {
std::string line(const char* label, const std::string& value) {
  char head[16];
  std::snprintf(head, sizeof head, "%-11s", label);
  return head + value + "\n";
}
}  // namespace

// Emptying the samples makes the next `text` show "-" for the rate, and resetting `next_` to the
// clock's epoch makes `due` true at once.
void StatisticsBlock::restart() {
  samples_.clear();
  next_ = {};
}

std::string StatisticsBlock::text(const PlaybackCounters& c, const StreamFacts& facts, double clock,
                                  Clock::time_point now) {
  const std::uint64_t bytes = c.bytesReceived.load(std::memory_order_relaxed);
  // The new sample goes in before pruning. With samples every 0.5 s, at now=3.5 s the one at 0 s
  // goes because the one at 0.5 s is already 3 s old, leaving a 3 s span.
  samples_.push_back({now, bytes});
  // Keep one sample at least a window old, so the average always spans the whole window.
  while (samples_.size() > 2 && now - samples_[1].at >= kRateWindow) samples_.pop_front();
  // The next refresh counts from this call, not from the previous schedule.
  next_ = now + kRefresh;

  const int w = c.width.load(std::memory_order_relaxed), h = c.height.load(std::memory_order_relaxed);
  std::string codecs = facts.videoCodec.empty() ? "no video" : facts.videoCodec;
  if (facts.audioCodec.empty()) {
    codecs += ", no sound";
  } else {
    codecs += ", " + facts.audioCodec;
    if (facts.audioRate > 0) codecs += " " + std::to_string(facts.audioRate) + " Hz";
  }
  std::string rate = "-";
  const double span = std::chrono::duration<double>(now - samples_.front().at).count();
  // A single sample, or a span under 0.2 s, gives no rate. For example, 750000 bytes over 3 s
  // gives 750000*8/1000/3 = 2000 kbit/s.
  if (samples_.size() > 1 && span > 0.2) {
    const double kbits = double(bytes - samples_.front().bytes) * 8.0 / 1000.0 / span;
    // Adding 0.5 before truncating rounds to the nearest kbit/s.
    rate = std::to_string(static_cast<long long>(kbits + 0.5)) + " kbit/s";
  }
  char buffered[32];
  std::snprintf(buffered, sizeof buffered, "%.1f s", c.bufferedSeconds(clock));
  const std::string pictures = std::to_string(c.picturesShown.load(std::memory_order_relaxed)) + " shown, " +
                               std::to_string(c.picturesLate.load(std::memory_order_relaxed)) + " late, " +
                               std::to_string(c.picturesDropped.load(std::memory_order_relaxed)) + " dropped";
  std::string out;
  // The resolution shows "-" until both dimensions are positive.
  out += line("Resolution", w > 0 && h > 0 ? std::to_string(w) + "x" + std::to_string(h) : "-");
  out += line("Codecs", codecs);
  out += line("Received", rate);
  out += line("Buffered", buffered);
  out += line("Pictures", pictures);
  out += line("Server", facts.server.empty() ? "-" : facts.server);
  // This drops the newline that `line` put after the last label.
  out.pop_back();  // no empty last line
  return out;
}

}  // namespace VidarinCore
