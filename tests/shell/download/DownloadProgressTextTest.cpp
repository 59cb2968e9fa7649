// The running download's figures beside its bar.
#include "shell/download/DownloadProgressText.h"

#include <gtest/gtest.h>

TEST(DownloadProgressText, ShareSizeRateAndTimeLeft) {
  constexpr qint64 MB = 1024 * 1024;
  struct Case {
    qint64 bytes, size;
    double rate;
    const char* shown;
  };
  const Case cases[] = {
      {2 * MB + MB / 10, 7 * MB + 3 * MB / 10, 128 * 1024.0, "29%  \u00b7  2.1 MB of 7.3 MB  \u00b7  128 KB/s  \u00b7  0:42 left"},
      // Not measured yet: no rate and no guess at the time left.
      {300 * 1024, 7 * MB, 0.0, "4%  \u00b7  300 KB of 7.0 MB"},
      // Hours left on a slow line; a size past a gigabyte.
      {0, 3LL * 1024 * MB / 2, 100 * 1024.0, "0%  \u00b7  0 KB of 1.5 GB  \u00b7  100 KB/s  \u00b7  4:22:09 left"},
      // Unknown size: what has come, and the rate.
      {5 * MB, 0, 2 * MB, "5.0 MB  \u00b7  2.0 MB/s"},
      // Done: nothing left to count down.
      {7 * MB, 7 * MB, 1 * MB, "100%  \u00b7  7.0 MB of 7.0 MB  \u00b7  1.0 MB/s"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(downloadProgressText(c.bytes, c.size, c.rate).toStdString(), c.shown);
}
