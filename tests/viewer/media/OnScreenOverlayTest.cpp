// The texts over the picture: their wording, when they go by themselves, and that the display
// thread hears of each change once.
#include "viewer/media/OnScreenOverlay.h"

#include <gtest/gtest.h>

using namespace VidarinCore;
using namespace std::chrono_literals;

// Numbers are zero-padded to the count, and a wider number is shown whole (123 in 2). A count of 0
// or less, or a negative number, gives no text. A count of 2^40 still yields only nine characters.
TEST(OnScreenOverlay, Texts) {
  struct Case {
    std::int64_t number, count;
    const char* text;
  } digits[] = {{7, 2, "07"}, {7, 1, "7"}, {0, 3, "000"}, {123, 2, "123"}, {42, 0, ""},
                {42, -1, ""}, {-5, 2, ""}, {1, 1ll << 40, "000000001"}};
  for (const Case& c : digits)
    EXPECT_EQ(OnScreenOverlay::digitsText(c.number, c.count), c.text) << c.number << " in " << c.count;
  EXPECT_EQ(OnScreenOverlay::volumeText(40, false), "Volume 40%");
  EXPECT_EQ(OnScreenOverlay::volumeText(0, false), "Volume 0%");
  EXPECT_EQ(OnScreenOverlay::volumeText(40, true), "Muted");
}

// takeChange returns a value only when the visible texts differ from the ones last taken. The
// volume disappears 2 s after it was shown. The digits disappear 3 s after the last showDigits:
// shown at 2.5 s, they are still up at 5.4 s and gone at 5.5 s.
TEST(OnScreenOverlay, EachChangeIsTakenOnceAndTimedTextsGoByThemselves) {
  OnScreenOverlay o;
  const auto t0 = OnScreenOverlay::Clock::now();
  EXPECT_FALSE(o.takeChange(t0)) << "nothing shown, nothing to take";

  o.showDigits(7, 2, t0);
  o.showVolume(40, false, t0);
  auto c = o.takeChange(t0);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->digits, "07");
  EXPECT_EQ(c->volume, "Volume 40%");
  EXPECT_FALSE(o.takeChange(t0 + 1s)) << "unchanged";

  c = o.takeChange(t0 + 2s);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->volume, "") << "the level shows for 2 s";
  EXPECT_EQ(c->digits, "07");
  o.showDigits(71, 2, t0 + 2500ms);  // a further digit starts the 3 s again
  EXPECT_EQ(o.takeChange(t0 + 2500ms)->digits, "71");
  EXPECT_FALSE(o.takeChange(t0 + 5400ms));
  c = o.takeChange(t0 + 5500ms);
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->empty()) << "the digits go 3 s after the last message";

  o.showDigits(5, 1, t0 + 6s);
  EXPECT_EQ(o.takeChange(t0 + 6s)->digits, "5");
  o.showDigits(5, 0, t0 + 6s);
  EXPECT_TRUE(o.takeChange(t0 + 6s)->empty()) << "count 0 takes the number off at once";
}

// Statistics set while hidden produce no change. Hiding gives one change with empty statistics,
// and a later refresh stays hidden.
TEST(OnScreenOverlay, StatisticsShowOnlyWhileSwitchedOn) {
  OnScreenOverlay o;
  o.setStatistics("early");
  EXPECT_FALSE(o.takeChange()) << "a refresh while hidden shows nothing";
  o.setStatisticsShown(true);
  EXPECT_TRUE(o.statisticsShown());
  o.setStatistics("Resolution 320x180");
  EXPECT_EQ(o.takeChange()->statistics, "Resolution 320x180");
  o.setStatisticsShown(false);
  EXPECT_EQ(o.takeChange()->statistics, "");
  o.setStatistics("late refresh");
  EXPECT_FALSE(o.takeChange()) << "a refresh that raced the hiding does not bring it back";
}

// 65400 ms is 65.4 s, shown truncated as "REC 1:05". 3723000 ms is 1 h 2 min 3 s. Setting the same
// text again is no change, and no timeout removes the mark.
TEST(OnScreenOverlay, TheRecordingsMarkStaysUntilTakenOff) {
  OnScreenOverlay o;
  const auto t0 = OnScreenOverlay::Clock::now();
  o.setRecording(OnScreenOverlay::recordingText(65400));
  EXPECT_EQ(o.takeChange(t0)->recording, "REC 1:05");
  o.setRecording("REC 1:05");
  EXPECT_FALSE(o.takeChange(t0 + std::chrono::hours(1))) << "no time takes it off, the same text is no change";
  EXPECT_EQ(OnScreenOverlay::recordingText(3723000), "REC 1:02:03");
  o.setRecording("");
  EXPECT_TRUE(o.takeChange(t0)->empty());
}
