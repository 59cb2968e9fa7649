// The shell benchmarks' figures: the median of a few runs, printed with every run beside it.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

namespace shellbench {

// -1 when nothing was measured.
inline double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// "<what, padded to width> median <n> ms  (<each run>)": bench/run reads these lines.
inline void printMedian(int width, const char* what, const std::vector<double>& ms) {
  std::printf("%-*s median %6.0f ms  (", width, what, median(ms));
  for (size_t i = 0; i < ms.size(); ++i) std::printf(i ? " %.0f" : "%.0f", ms[i]);
  std::printf(")\n");
}

}  // namespace shellbench
