// When a programme whose stream broke is tried again, and when that is given up.
#pragma once

#include <vector>

struct ReconnectSchedule {
  // Short first pauses catch a server restart; later ones don't hammer a server that is down.
  std::vector<int> pausesMs{1000, 2000, 4000, 8000};
  int thenEveryMs = 10000;
  // Past this since the break the stream is taken as gone for good.
  int giveUpAfterMs = 120000;
  // A stream that breaks again sooner than this after coming back continues the same round, so a
  // server that accepts and drops at once cannot keep the picture "Reconnecting…" for ever.
  int stableAfterMs = 30000;
};
