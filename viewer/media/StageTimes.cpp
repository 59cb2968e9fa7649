// Per-stage CPU time of the picture path, reported to a file for the benchmark.
#include "viewer/media/StageTimes.h"

#include <sys/resource.h>
#include <time.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace VidarinCore {

namespace {
// Sums shared by every thread: nanoseconds per stage, pictures shown, and the start point that the
// first shown picture sets (startWall stays -1 until then, which keeps report silent).
struct Totals {
  std::array<std::atomic<std::int64_t>, std::size_t(Stage::kCount)> nanos{};
  std::atomic<std::uint64_t> pictures{0};
  std::atomic<std::int64_t> startWall{-1};
  std::atomic<std::int64_t> startProcess{0};
  std::array<std::int64_t, std::size_t(Stage::kCount)> atStart{};
};
Totals totals;

// In the order of Stage, so kNames[i] labels nanos[i]; the static_assert keeps the count in step.
const char* const kNames[] = {"decode", "scale", "convert", "compose", "overlay", "present", "sound"};
static_assert(std::size(kNames) == std::size_t(Stage::kCount));

const char* reportFile() {
  // The variable is read once, on the first call; an empty value counts as unset, so nothing is
  // reported.
  static const char* const file = [] {
    const char* f = std::getenv(StageTimes::kVariable);
    return f && *f ? f : nullptr;
  }();
  return file;
}

std::int64_t clockNanos(clockid_t id) {
  timespec t{};
  clock_gettime(id, &t);
  return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::int64_t processNanos() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // User plus system CPU time of the whole process, all threads together.
  return (std::int64_t(u.ru_utime.tv_sec) + u.ru_stime.tv_sec) * 1000000000 +
         (std::int64_t(u.ru_utime.tv_usec) + u.ru_stime.tv_usec) * 1000;
}
}  // namespace

bool StageTimes::enabled() { return reportFile() != nullptr; }

std::int64_t StageTimes::threadNanos() { return clockNanos(CLOCK_THREAD_CPUTIME_ID); }

void StageTimes::add(Stage stage, std::int64_t nanos) {
  totals.nanos[std::size_t(stage)].fetch_add(nanos, std::memory_order_relaxed);
}

void StageTimes::pictureShown() {
  if (!enabled()) return;
  // Only the call that finds the counter at 0 takes the snapshot; every later one just counts.
  if (totals.pictures.fetch_add(1, std::memory_order_relaxed) != 0) return;
  // What came before the first picture (start, prebuffer) is left out, as the outside measure does.
  for (std::size_t i = 0; i < totals.nanos.size(); ++i) totals.atStart[i] = totals.nanos[i].load();
  totals.startProcess = processNanos();
  totals.startWall = clockNanos(CLOCK_MONOTONIC);
}

void StageTimes::report() {
  const char* file = reportFile();
  if (!file || totals.startWall < 0) return;
  const double wall = double(clockNanos(CLOCK_MONOTONIC) - totals.startWall) / 1e9;
  const double process = double(processNanos() - totals.startProcess) / 1e9;
  // The first picture marks the start and is not counted: 101 shown gives 100.
  const std::uint64_t pictures = totals.pictures.load() - 1;
  // Also keeps the divisions below from dividing by zero.
  if (wall <= 0 || pictures == 0) return;
  FILE* out = std::fopen(file, "w");
  if (!out) return;
  // process_cores is CPU seconds over wall seconds: 3 s of CPU in 2 s gives 1.5.
  std::fprintf(out, "pictures=%llu seconds=%.3f process_cores=%.4f\n", static_cast<unsigned long long>(pictures), wall,
               process / wall);
  double staged = 0;
  for (std::size_t i = 0; i < totals.nanos.size(); ++i) {
    // Only time since the first picture: 0.5 s over 100 pictures prints 5.000 ms per picture.
    const double s = double(totals.nanos[i].load() - totals.atStart[i]) / 1e9;
    staged += s;
    std::fprintf(out, "stage=%s ms_per_picture=%.3f cores=%.4f\n", kNames[i], s * 1e3 / double(pictures), s / wall);
  }
  // Reading the stream, queues, clocks, waking threads: everything no stage above covers.
  std::fprintf(out, "stage=rest ms_per_picture=%.3f cores=%.4f\n", (process - staged) * 1e3 / double(pictures),
               (process - staged) / wall);
  std::fclose(out);
}

}  // namespace VidarinCore
