// The local player over a fake control: cache rule, reopen or resume, playlists, and the bookmark it keeps.
#include "shell/local/PlayerAdaptor.h"

#include <QFileInfo>

#include "shell/local/Bookmark.h"
#include "tests/shell/local/LocalPlaybackFixture.h"

using kelvotest::pump;
using kelvotest::waitUntil;
using PlayState = MediaControl::PlayState;

class PlayerAdaptorTest : public LocalPlaybackFixture {
 protected:
  // Ends the entry that plays the way the main window reacts to it.
  void endEntry() {
    control.reachEnd();
    adaptor.nextItemInPlaylist();
  }
};

TEST_F(PlayerAdaptorTest, NamesWithoutAFolderOpenInTheMovieCache) {
  struct Case {
    QString path;
    QString opened;
  } cases[] = {
      {"film.wmv", cache + "film.wmv"},
      {"/media/usb/film.wmv", "/media/usb/film.wmv"},
      {"http://host/film.wmv", "http://host/film.wmv"},
  };
  for (const auto& c : cases) {
    adaptor.loadContent(c.path);
    EXPECT_EQ(control.URL(), c.opened) << c.path.toStdString();
    EXPECT_TRUE(adaptor.isCurrentFileLoaded(c.path)) << c.path.toStdString();
  }
  EXPECT_FALSE(adaptor.isCurrentFileLoaded("film.wmv"));
  EXPECT_FALSE(adaptor.isCurrentFileLoaded(QString()));
}

TEST_F(PlayerAdaptorTest, StreamingAddressesOpenUnchanged) {
  adaptor.loadStreamingContent("film.wmv");
  EXPECT_EQ(control.URL(), QString("film.wmv"));
  EXPECT_EQ(adaptor.bookmarkedFile(), QString()) << "streams get no bookmark";
}

TEST_F(PlayerAdaptorTest, LoadingTheMediaAlreadySetPlaysInsteadOfReopening) {
  adaptor.loadContent("film.mp4");
  control.pause();
  control.calls.clear();

  adaptor.loadContent("film.mp4");
  EXPECT_EQ(control.calls, QStringList({"play"}));
  EXPECT_EQ(control.playState(), PlayState::Playing);

  control.calls.clear();
  adaptor.loadContentAndResume("film.mp4", "42");
  EXPECT_EQ(control.calls, QStringList({"play", "pos:42"})) << "the same media resumes at the position";

  control.calls.clear();
  adaptor.loadContent("other.mp4");
  EXPECT_EQ(control.calls, QStringList({"url:" + cache + "other.mp4"}));
}

TEST_F(PlayerAdaptorTest, ResumePositionAppliesOnceAfterTheMediaIsSet) {
  struct Case {
    QString pos;
    QStringList calls;
  } cases[] = {
      {"125", {"url:" + cache + "a.mp4", "pos:125"}},
      {" 12.5 ", {"url:" + cache + "a.mp4", "pos:12.5"}},
      {"-3", {"url:" + cache + "a.mp4", "pos:0"}},
      {"abc", {"url:" + cache + "a.mp4"}},
      {"", {"url:" + cache + "a.mp4"}},
  };
  for (const auto& c : cases) {
    adaptor.unloadContent();
    control.calls.clear();
    adaptor.loadContentAndResume("a.mp4", c.pos);
    EXPECT_EQ(control.calls, c.calls) << c.pos.toStdString();
  }
  // The position was used up: the next opening starts at the beginning.
  adaptor.unloadContent();
  control.calls.clear();
  adaptor.loadContent("a.mp4");
  EXPECT_EQ(control.calls, QStringList({"url:" + cache + "a.mp4"}));
}

TEST_F(PlayerAdaptorTest, PlayPauseTogglesAndUnmutesOnPlay) {
  adaptor.loadContent("a.mp4");
  control.calls.clear();
  adaptor.playPause();
  EXPECT_EQ(control.calls, QStringList({"pause"}));
  adaptor.playPause();
  EXPECT_EQ(control.calls, QStringList({"pause", "play", "mute:0"}));
  EXPECT_FALSE(control.mute());
}

TEST_F(PlayerAdaptorTest, UnloadClosesTheMediaAndForgetsTheRecord) {
  adaptor.setCurrentPlayingItem(title("a"));
  adaptor.loadContent("a.mp4");
  ASSERT_TRUE(adaptor.currentPlayingMedia().has_value());
  EXPECT_EQ(adaptor.currentPlayingMedia()->mediaTitle, QString("Title a"));
  adaptor.unloadContent();
  EXPECT_EQ(control.URL(), QString());
  EXPECT_FALSE(adaptor.currentPlayingMedia().has_value());
}

TEST_F(PlayerAdaptorTest, ThreeEntryPlaylistWithRepeatOffAndOn) {
  for (bool repeat : {false, true}) {
    SCOPED_TRACE(repeat ? "repeat on" : "repeat off");
    control.calls.clear();
    control.openedAt.clear();
    adaptor.setCurrentPlayingItem(title("single"));
    adaptor.setPlayListToRepeat(repeat);
    adaptor.loadThisPlayList({title("one"), title("two", ".mkv"), title("three")});
    EXPECT_TRUE(adaptor.isOnPlayList());
    ASSERT_EQ(control.opened(), QStringList({cache + "one.mp4"}));
    EXPECT_EQ(messages.locked, QString(PlayerAdaptor::kLoadingText));
    EXPECT_EQ(adaptor.currentPlayingMedia()->mediaTitle, QString("Title one"));

    for (int entry = 2; entry <= 3; ++entry) {
      endEntry();
      const qsizetype before = control.opened().size();
      ASSERT_TRUE(waitUntil([&] { return control.opened().size() > before; }));
      const qint64 gap = control.openedAt.last() - control.openedAt.at(control.openedAt.size() - 2);
      EXPECT_GE(gap, 900) << "about one second between entries";
      EXPECT_LT(gap, 15000);
      EXPECT_EQ(adaptor.playlistIndex(), entry);
    }
    EXPECT_EQ(control.opened(), QStringList({cache + "one.mp4", cache + "two.mkv", cache + "three.mp4"}));
    EXPECT_EQ(adaptor.currentPlayingMedia()->mediaTitle, QString("Title three"));

    endEntry();
    EXPECT_EQ(adaptor.playlistIndex(), 1);
    if (repeat) {
      ASSERT_TRUE(waitUntil([&] { return control.opened().size() == 4; }));
      EXPECT_EQ(control.opened().last(), cache + "one.mp4");
    } else {
      pump(1800);
      EXPECT_EQ(control.opened().size(), 3) << "without repeat the playlist ends";
      EXPECT_EQ(control.playState(), PlayState::MediaEnded);
    }
    adaptor.unloadContent();
  }
}

TEST_F(PlayerAdaptorTest, EmptyPlaylistPlaysNothing) {
  adaptor.loadContent("a.mp4");
  control.calls.clear();
  adaptor.loadThisPlayList({});
  EXPECT_TRUE(adaptor.isOnPlayList());
  EXPECT_EQ(adaptor.playlistIndex(), 0);
  EXPECT_FALSE(adaptor.currentPlayingMedia().has_value());
  adaptor.setPlayListToRepeat(true);
  adaptor.nextItemInPlaylist();
  adaptor.playPlayListItem(1);
  pump(1500);
  EXPECT_EQ(control.calls, QStringList());
  EXPECT_EQ(adaptor.playlistIndex(), 0);
}

TEST_F(PlayerAdaptorTest, EntriesOutsideThePlaylistPlayNothing) {
  adaptor.loadThisPlayList({title("one"), title("two")});
  control.calls.clear();
  for (int item : {0, -1, 3}) adaptor.playPlayListItem(item);
  EXPECT_EQ(control.calls, QStringList());
  EXPECT_EQ(adaptor.playlistIndex(), 1);
}

TEST_F(PlayerAdaptorTest, LeavingThePlaylistCancelsTheEntryDueNext) {
  struct Case {
    const char* name;
    std::function<void(PlayerAdaptor&)> act;
    QString url;
  } cases[] = {
      {"loadContent", [](PlayerAdaptor& a) { a.loadContent("single.mp4"); }, cache + "single.mp4"},
      {"loadStreamingContent", [](PlayerAdaptor& a) { a.loadStreamingContent("http://h/s"); }, "http://h/s"},
      {"stopPlaying", [](PlayerAdaptor& a) { a.stopPlaying(); }, cache + "one.mp4"},
      {"unloadContent", [](PlayerAdaptor& a) { a.unloadContent(); }, QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    adaptor.loadThisPlayList({title("one"), title("two")});
    endEntry();
    c.act(adaptor);
    pump(1800);
    EXPECT_EQ(control.URL(), c.url) << "the second entry must not replace it";
  }
}

TEST_F(PlayerAdaptorTest, BookmarkIsWrittenOnPauseStopUnloadExitAndReplace) {
  const QString film = cache + "film.mp4";
  const QString pos = Bookmark::fileFor(film);
  struct Case {
    const char* name;
    std::function<void(PlayerAdaptor&)> act;
  } cases[] = {
      {"pause", [](PlayerAdaptor& a) { a.justPause(); }},
      {"stop", [](PlayerAdaptor& a) { a.stopPlaying(); }},
      {"unload", [](PlayerAdaptor& a) { a.unloadContent(); }},
      {"exit", [](PlayerAdaptor& a) { a.saveBookmark(); }},
      {"another title", [](PlayerAdaptor& a) { a.loadContent("other.mp4"); }},
      {"a stream", [](PlayerAdaptor& a) { a.loadStreamingContent("http://h/s"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    adaptor.unloadContent();
    QFile::remove(pos);
    adaptor.loadContent("film.mp4");
    EXPECT_EQ(adaptor.bookmarkedFile(), film);
    control.playTo(83.9);
    c.act(adaptor);
    EXPECT_EQ(readFile(pos), QByteArray("83\r\n"));
  }
  // Stopping and then unloading keeps the stopped title's place, not the stopped control's 0.
  adaptor.unloadContent();
  adaptor.loadContent("film.mp4");
  control.playTo(61);
  adaptor.stopPlaying();
  adaptor.unloadContent();
  EXPECT_EQ(readFile(pos), QByteArray("61\r\n"));
}

TEST_F(PlayerAdaptorTest, BookmarkIsWrittenEveryFewSecondsWhilePlaying) {
  const QString pos = Bookmark::fileFor(cache + "film.mp4");
  adaptor.loadContent("film.mp4");
  control.playTo(12);
  ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(pos); }, BookmarkWriter::kPeriodMs * 4));
  EXPECT_EQ(readFile(pos), QByteArray("12\r\n"));
  control.playTo(19);
  ASSERT_TRUE(waitUntil([&] { return readFile(pos) == "19\r\n"; }, BookmarkWriter::kPeriodMs * 4));
}

TEST_F(PlayerAdaptorTest, OnlySingleTitlesOfTheCacheGetABookmark) {
  const QString outside = dir.filePath("elsewhere.mp4");
  struct Case {
    const char* name;
    std::function<void(PlayerAdaptor&)> open;
    QString bookmark;
  } cases[] = {
      {"a file outside the cache", [&](PlayerAdaptor& a) { a.loadContent(outside); }, Bookmark::fileFor(outside)},
      {"a cache path with dots", [&](PlayerAdaptor& a) { a.loadContent(cache + "../up.mp4"); },
       Bookmark::fileFor(cache + "../up.mp4")},
      {"a playlist entry", [](PlayerAdaptor& a) { a.loadThisPlayList({title("entry")}); },
       Bookmark::fileFor(cache + "entry.mp4")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.open(adaptor);
    EXPECT_EQ(adaptor.bookmarkedFile(), QString());
    control.playTo(30);
    adaptor.stopPlaying();
    adaptor.unloadContent();
    EXPECT_FALSE(QFileInfo::exists(c.bookmark));
  }
}

TEST_F(PlayerAdaptorTest, StoppingInTheFirstSecondLeavesNothingToResume) {
  const QString pos = Bookmark::fileFor(cache + "film.mp4");
  writeFile(pos, "300\r\n");
  adaptor.loadContent("film.mp4");
  control.playTo(0.4);
  adaptor.stopPlaying();
  EXPECT_FALSE(QFileInfo::exists(pos));
}

TEST_F(PlayerAdaptorTest, WithoutAControlNothingHappens) {
  PlayerAdaptor bare;
  bare.loadContent("a.mp4");
  bare.loadContentAndResume("a.mp4", "5");
  bare.loadStreamingContent("http://h/s");
  bare.playPause();
  bare.justPause();
  bare.stopPlaying();
  bare.gotoPosition("3");
  bare.unloadContent();
  bare.saveBookmark();
  EXPECT_FALSE(bare.isCurrentFileLoaded("a.mp4"));
  EXPECT_EQ(bare.mediaPath(), QString());
}
