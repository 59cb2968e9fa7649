// Zapping: previous and next channel with wrap-around, typed numbers taken on Enter or after the
// pause (a fake timer fired by hand), numbers shown while typed, and nothing while no channel plays.
#include "shell/guide/ChannelZapper.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "tests/shell/session/QtTestSupport.h"

namespace {

// A timer the test fires by hand. start records the delay and keeps the callback, stop drops the
// callback, and running is true while one is kept.
class HandTimer : public ChannelZapper::Timer {
 public:
  void start(int ms, std::function<void()> fired) override {
    startedMs = ms;
    fired_ = std::move(fired);
  }
  void stop() override { fired_ = nullptr; }
  bool running() const { return bool(fired_); }
  void fire() {
    // The callback is taken out and cleared before it runs, so a start made from inside it is not
    // wiped afterwards.
    auto f = std::move(fired_);
    fired_ = nullptr;
    if (f) f();
  }
  int startedMs = 0;

 private:
  std::function<void()> fired_;
};

MediaInfo channel(const char* id, const char* cid) {
  MediaInfo m;
  m.iptvID = QString::fromLatin1(id);
  m.remoteFileName = QStringLiteral("rvs://h/") + id;
  m.streamtype = QStringLiteral("iptv");
  m.cid = QString::fromLatin1(cid);
  return m;
}

// Wires the zapper's hooks to the rig's own fields. tune logs the id and makes the item current,
// so the next step starts from it. showDigits logs "number/digits". The channels are numbered 1,
// 2, 3 and 12, with news (1) playing.
struct Rig {
  Rig() {
    kelvotest::coreApp();
    ChannelZapper::Hooks h;
    h.liveChannelPlaying = [this] { return live; };
    h.current = [this] { return current; };
    h.tune = [this](const MediaInfo& item) {
      tuned << item.iptvID;
      current = item;
    };
    h.showDigits = [this](int number, int digits) { shown << QStringLiteral("%1/%2").arg(number).arg(digits); };
    auto t = std::make_unique<HandTimer>();
    timer = t.get();
    // The timer moves into the zapper, which owns it; the raw pointer stays usable for firing it.
    zapper = std::make_unique<ChannelZapper>(std::move(h), std::move(t));
    zapper->setChannels(ChannelList::fromItems({channel("news", "1"), channel("sports", "2"), channel("loop", "3"),
                                                channel("film", "12")}));
    current = channel("news", "1");
  }
  bool live = true;
  MediaInfo current;
  QStringList tuned, shown;
  HandTimer* timer = nullptr;
  std::unique_ptr<ChannelZapper> zapper;
};

}  // namespace

// Four steps from news pass every channel and wrap back to news. One step back from news wraps to
// film.
TEST(ChannelZapperTest, NextAndPreviousWrapAround) {
  Rig r;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(r.zapper->step(1));
  EXPECT_EQ(r.tuned, QStringList({"sports", "loop", "film", "news"}));
  r.tuned.clear();
  EXPECT_TRUE(r.zapper->step(-1));
  EXPECT_EQ(r.tuned, QStringList({"film"}));
}

// Each digit shows the number typed so far and its digit count, and "0/0" closes the display once
// the number is taken or dropped. Leading zeros vanish from the number, so 0 then 3 gives channel
// 3. The fourth digit ends typing at once.
TEST(ChannelZapperTest, TypedNumbers) {
  const struct {
    const char* what;
    QList<int> digits;
    bool enter;  // Enter after the digits, else the pause runs out
    QStringList tuned;
    QStringList shown;
  } cases[] = {
      {"one digit, the pause", {2}, false, {"sports"}, {"2/1", "0/0"}},
      {"two digits, Enter", {1, 2}, true, {"film"}, {"1/1", "12/2", "0/0"}},
      {"a leading zero", {0, 3}, true, {"loop"}, {"0/1", "3/2", "0/0"}},
      {"no such channel: nothing new", {9}, true, {}, {"9/1", "0/0"}},
      {"the channel already on: no restart", {1}, false, {}, {"1/1", "0/0"}},
      {"the fourth digit tunes at once", {0, 0, 1, 2}, false, {"film"}, {"0/1", "0/2", "1/3", "12/4", "0/0"}},
  };
  for (const auto& c : cases) {
    Rig r;
    for (int d : c.digits) EXPECT_TRUE(r.zapper->digit(d)) << c.what;
    // After a fourth digit, typing is already over, so neither Enter nor the timer is used.
    if (r.zapper->typing()) {
      EXPECT_EQ(r.timer->startedMs, ChannelZapper::kDigitPauseMs) << c.what;
      if (c.enter) EXPECT_TRUE(r.zapper->enter()) << c.what;
      else r.timer->fire();
    }
    EXPECT_FALSE(r.zapper->typing()) << c.what;
    EXPECT_FALSE(r.timer->running()) << c.what;
    EXPECT_EQ(r.tuned, c.tuned) << c.what;
    EXPECT_EQ(r.shown, c.shown) << c.what;
  }
}

// With no live channel, every key is refused and nothing is shown.
TEST(ChannelZapperTest, NothingHappensWhileNoChannelPlays) {
  Rig r;
  r.live = false;
  EXPECT_FALSE(r.zapper->step(1));
  EXPECT_FALSE(r.zapper->digit(2));
  EXPECT_FALSE(r.zapper->enter());
  EXPECT_TRUE(r.tuned.isEmpty());
  EXPECT_TRUE(r.shown.isEmpty());

  // A channel that stops while its number is typed: the number goes, nothing is tuned.
  r.live = true;
  EXPECT_TRUE(r.zapper->digit(2));
  // The channel stops before the pause runs out. Firing the timer then only closes the display.
  r.live = false;
  r.timer->fire();
  EXPECT_TRUE(r.tuned.isEmpty());
  EXPECT_EQ(r.shown, QStringList({"2/1", "0/0"}));
}

// A step while a number is half typed tunes the next channel and drops the number, together with
// its display and its timer.
TEST(ChannelZapperTest, AStepDropsAHalfTypedNumberAndAPageWithoutChannelsKeepsTheList) {
  Rig r;
  EXPECT_TRUE(r.zapper->digit(3));
  EXPECT_TRUE(r.zapper->step(1));
  EXPECT_FALSE(r.zapper->typing());
  EXPECT_FALSE(r.timer->running());
  EXPECT_EQ(r.tuned, QStringList({"sports"}));
  EXPECT_EQ(r.shown, QStringList({"3/1", "0/0"}));

  // A list without channels leaves the old four in place; a non-empty list replaces them.
  r.zapper->setChannels(ChannelList::fromItems({}));
  EXPECT_EQ(r.zapper->channels().size(), 4);
  r.zapper->setChannels(ChannelList::fromItems({channel("other", "1")}));
  EXPECT_EQ(r.zapper->channels().size(), 1);

  // An empty list from the start: the keys do nothing.
  Rig empty;
  // A zapper built from hooks alone, with no timer argument and never given channels. The hooks
  // are positional: live, current, tune, showDigits.
  empty.zapper = std::make_unique<ChannelZapper>(ChannelZapper::Hooks{[] { return true; }, [] { return MediaInfo(); },
                                                                      [&](const MediaInfo&) { empty.tuned << "?"; },
                                                                      [](int, int) {}});
  EXPECT_FALSE(empty.zapper->step(1));
  EXPECT_TRUE(empty.tuned.isEmpty());
}
