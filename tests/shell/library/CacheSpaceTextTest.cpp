// The movie cache manager's space texts and the low-space rule, as tables.
#include "shell/library/CacheSpaceText.h"

#include <gtest/gtest.h>

#include "tests/shell/session/QtTestSupport.h"
#include "winmsg/ViewerContract.h"

// Sizes of one GiB and up are shown in GB, smaller ones in MB, rounded to three decimals with
// trailing zeros dropped but the dot kept; for example, 123456789 bytes / 1048576 = 117.7375…
// gives "117.738MB", 1536 MiB gives "1.5GB", and 0 gives "0.MB". A negative size gives an empty
// text.
TEST(CacheSpaceTextTest, SizesInGigabytesFromOneGibiByteElseMegabytes) {
  constexpr qint64 MiB = CacheSpaceText::kMiB;
  constexpr qint64 GiB = CacheSpaceText::kGiB;
  const struct {
    qint64 bytes;
    const char* text;
  } cases[] = {
      {1536 * MiB, "1.5GB"},
      {512 * MiB, "512.MB"},
      {0, "0.MB"},
      {GiB, "1.GB"},
      {GiB - 1, "1024.MB"},  // under one GiB stays in megabytes, even when it rounds up to 1024
      {123456789, "117.738MB"},
      {MiB / 2, "0.5MB"},
      {1000, "0.001MB"},
      {100, "0.MB"},
      {2048 * GiB + 123 * MiB, "2048.12GB"},
      {-1, ""},
  };
  // The streamed byte count names the failing row in the test output.
  for (const auto& c : cases) EXPECT_EQ(CacheSpaceText::sizeText(c.bytes), c.text) << c.bytes;
}

// The free space, rounded to whole GiB, counts as low when it rounds below one; for example,
// 400000000 bytes is 0.37 GiB, which rounds to 0 and is low, while 600000000 bytes is 0.56 GiB,
// which rounds to 1 and is not.
TEST(CacheSpaceTextTest, WarnsWhenTheRoundedSpaceIsBelowOne) {
  const struct {
    qint64 freeBytes;
    bool low;
  } cases[] = {
      {400000000, true},  {600000000, false}, {0, true},          {winmsg::kLowSpaceMarkBytes - 1, true},
      {winmsg::kLowSpaceMarkBytes, true},  // exactly half rounds to the even 0
      {winmsg::kLowSpaceMarkBytes + 1, false}, {1536000000, false}, {50LL * 1024 * 1024 * 1024, false},
  };
  for (const auto& c : cases) EXPECT_EQ(CacheSpaceText::isLow(c.freeBytes), c.low) << c.freeBytes;
  // The warning is compared word for word, including its double space after the second sentence.
  EXPECT_EQ(CacheSpaceText::lowSpaceWarning(),
            "You have less than 1GB left in your harddrive for storing video cache. You might have problems viewing "
            "videos.  Please free up more space on the current harddrive or use the movie cache manager to select "
            "another harddrive with more than 1GB of harddrive space.");
}
