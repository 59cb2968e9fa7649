// RVS parse throughput on a realistic stream (video units of 1 to 60 KB, audio between them),
// beside a plain memcpy of the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "rvs/RVSPacket.h"

namespace {

using namespace ServerCore;

// About 64 MB: large enough to leave the caches, as a stream does.
constexpr std::size_t kStreamBytes = 64u << 20;
// The receiver reads the socket in pieces of this size.
constexpr int kReceiveChunk = 8192;

void append(std::vector<std::uint8_t>& out, RVSPacket& packet) {
  RVSBufferSink sink;
  sink.bytes().swap(out);
  packet.write(sink);
  sink.bytes().swap(out);
}

// Mostly small inter frames, a large key frame every 25 units, AAC-sized audio units between.
const std::vector<std::uint8_t>& stream() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> out;
    out.reserve(kStreamBytes + (1 << 20));
    std::mt19937 random(1);
    std::vector<std::uint8_t> payload(65535);
    for (auto& b : payload) b = static_cast<std::uint8_t>(random());
    std::uint32_t timestamp = 0;
    for (int i = 0; out.size() < kStreamBytes; ++i) {
      const int videoSize = i % 25 == 0 ? 40000 + static_cast<int>(random() % 20000) : 1000 + static_cast<int>(random() % 30000);
      RVSPacket video;
      video.setSequence(1);
      auto unit = std::make_unique<RVSPacketBaseMultimedia>();
      unit->attachPayload(payload.data(), videoSize, nullptr);
      unit->setTimestamp(timestamp += 3600);
      video.setVideo(std::move(unit));
      append(out, video);
      RVSPacket audio;
      audio.setSequence(1);
      auto sound = std::make_unique<RVSPacketBaseMultimedia>();
      sound->attachPayload(payload.data(), 300 + static_cast<int>(random() % 300), nullptr);
      sound->setTimestamp(timestamp);
      audio.setAudio(std::move(sound));
      append(out, audio);
    }
    return out;
  }();
  return bytes;
}

void BM_Memcpy(benchmark::State& state) {
  const std::vector<std::uint8_t>& in = stream();
  std::vector<std::uint8_t> out(in.size(), 1);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

// The same bytes copied piece by piece into one 64 KB buffer: the destination stays in the cache,
// as the parser's payload buffers (freed and reused every packet) do.
void BM_MemcpyIntoUnitBuffer(benchmark::State& state) {
  const std::vector<std::uint8_t>& in = stream();
  std::vector<std::uint8_t> out(65536, 1);
  for (auto _ : state) {
    for (std::size_t at = 0; at < in.size(); at += kReceiveChunk) {
      const std::size_t length = std::min<std::size_t>(kReceiveChunk, in.size() - at);
      std::memcpy(out.data() + (at % 65536), in.data() + at, length);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void BM_ParseStream(benchmark::State& state) {
  const std::vector<std::uint8_t>& in = stream();
  std::int64_t packets = 0;
  for (auto _ : state) {
    RVSPacket packet;
    for (std::size_t at = 0; at < in.size(); at += kReceiveChunk) {
      const int length = static_cast<int>(std::min<std::size_t>(kReceiveChunk, in.size() - at));
      for (int offset = 0; offset < length;) {
        const int used = packet.parse(in.data() + at + offset, length - offset);
        if (used < 0) {
          state.SkipWithError("parse failed");
          return;
        }
        offset += used;
        if (packet.isComplete()) {
          benchmark::DoNotOptimize(packet.video());
          ++packets;
          packet.reset();
        }
      }
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
  state.counters["packets/s"] = benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_MemcpyIntoUnitBuffer)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ParseStream)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Keeps the console output and adds one summary line in MB/s.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  SummaryReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto rate = run.counters.find("bytes_per_second");
      if (rate != run.counters.end()) rates_[run.benchmark_name()] = rate->second.value / 1e6;
    }
  }
  void print() const {
    const auto parse = rates_.find("BM_ParseStream/min_time:1.000");
    const auto copy = rates_.find("BM_Memcpy/min_time:1.000");
    const auto cached = rates_.find("BM_MemcpyIntoUnitBuffer/min_time:1.000");
    if (parse == rates_.end() || copy == rates_.end() || cached == rates_.end()) return;
    std::printf("rvs parse: %.0f MB/s; memcpy of the same bytes: %.0f MB/s (ratio %.2f), into a cached 64 KB "
                "buffer: %.0f MB/s (ratio %.2f); target: at least 0.50\n",
                parse->second, copy->second, parse->second / copy->second, cached->second,
                parse->second / cached->second);
  }

 private:
  std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  stream();  // built before timing starts
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print();
  benchmark::Shutdown();
  return 0;
}
