// The channel list of a guide page: only live channels, in page order, numbered by their own field
// or by their place, stepping with wrap-around and found by number.
#include "shell/guide/ChannelList.h"

#include <gtest/gtest.h>

namespace {

MediaInfo item(const char* id, const char* type, const char* cid = "") {
  MediaInfo m;
  m.iptvID = QString::fromLatin1(id);
  m.remoteFileName = QStringLiteral("rvs://h/") + id;
  m.streamtype = QString::fromLatin1(type);
  m.cid = QString::fromLatin1(cid);
  return m;
}

// Renders each kept channel as "iptvID=number" in list order. One comparison then checks which
// items were kept, their order and their numbers.
QStringList ids(const ChannelList& list) {
  QStringList out;
  for (const auto& c : list.channels()) out << QStringLiteral("%1=%2").arg(c.item.iptvID).arg(c.number);
  return out;
}

}  // namespace

// Only "iptv" items are kept. A cid that reads as a number above zero is used as it is. Otherwise
// the channel gets its 1-based place among the kept channels. So in the second case news is 1
// although film stands before it, and cid "0" gives sports its place, 2.
TEST(ChannelListTest, KeepsTheChannelsInPageOrderWithTheirNumbers) {
  const struct {
    const char* what;
    QList<MediaInfo> items;
    QStringList expected;
  } cases[] = {
      {"own numbers",
       {item("news", "iptv", "7"), item("film", "vod", "1"), item("sports", "iptv", "12")},
       {"news=7", "sports=12"}},
      {"no number field: the place",
       {item("film", "vod"), item("news", "iptv"), item("sports", "iptv")},
       {"news=1", "sports=2"}},
      {"a number that is not one: the place",
       {item("news", "iptv", "seven"), item("sports", "iptv", "0"), item("loop", "iptv", " 3 ")},
       {"news=1", "sports=2", "loop=3"}},
      {"no channels", {item("film", "vod"), item("dl", "download")}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(ChannelList::fromItems(c.items)), c.expected) << c.what;
}

// The starting item carries no cid, so it is matched to a channel without its number. An item not
// in the list starts from the ends: +1 gives the first channel and -1 the last.
TEST(ChannelListTest, StepsWrapAroundAndAStrangerStartsAtTheEnds) {
  const ChannelList list =
      ChannelList::fromItems({item("a", "iptv", "1"), item("b", "iptv", "2"), item("c", "iptv", "3")});
  const struct {
    const char* from;
    int step;
    const char* to;
  } cases[] = {
      {"a", 1, "b"}, {"c", 1, "a"},  {"a", -1, "c"}, {"b", -1, "a"},
      {"x", 1, "a"}, {"x", -1, "c"},  // not in the list
  };
  for (const auto& c : cases) {
    const auto to = list.stepFrom(item(c.from, "iptv"), c.step);
    ASSERT_TRUE(to.has_value()) << c.from << c.step;
    EXPECT_EQ(to->item.iptvID, c.to) << c.from << c.step;
  }
  // A list with no channels has nothing to step to.
  EXPECT_FALSE(ChannelList().stepFrom(item("a", "iptv"), 1).has_value());
}

TEST(ChannelListTest, FindsAChannelByNumberAndTellsChannelsApart) {
  const ChannelList list =
      ChannelList::fromItems({item("a", "iptv", "5"), item("b", "iptv", "5"), item("c", "iptv", "9")});
  ASSERT_TRUE(list.byNumber(5).has_value());
  EXPECT_EQ(list.byNumber(5)->item.iptvID, "a");  // the first of a number given twice
  EXPECT_EQ(list.byNumber(9)->item.iptvID, "c");
  EXPECT_FALSE(list.byNumber(4).has_value());

  // Without channel ids the address decides.
  MediaInfo x = item("", "iptv"), y = item("", "iptv");
  // Both items have an empty iptvID, so their addresses are compared.
  x.remoteFileName = y.remoteFileName = "rvs://h/news";
  EXPECT_TRUE(ChannelList::sameChannel(x, y));
  y.remoteFileName = "rvs://h/sports";
  EXPECT_FALSE(ChannelList::sameChannel(x, y));
  // Two empty addresses never count as the same channel.
  x.remoteFileName = y.remoteFileName = "";
  EXPECT_FALSE(ChannelList::sameChannel(x, y));
}
