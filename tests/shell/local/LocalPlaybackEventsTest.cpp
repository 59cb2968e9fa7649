// The main window's reactions to the local control, over a fake control and fake messages.
#include "shell/local/LocalPlaybackEvents.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include "shell/local/Bookmark.h"
#include "shell/session/CTimeout.h"
#include "tests/shell/local/LocalPlaybackFixture.h"

using kelvotest::pump;
using kelvotest::waitUntil;
using PlayState = MediaControl::PlayState;

class LocalPlaybackEventsTest : public LocalPlaybackFixture {
 protected:
  CTimeout mediaClipTimer{1};
  CTimeout terminateWmpError{4};
  LocalPlaybackEvents events{control, adaptor, messages, mediaClipTimer, terminateWmpError};
};

TEST_F(LocalPlaybackEventsTest, PlayStatesDriveTheClipTimerAndTheWaitingMessage) {
  struct Step {
    PlayState state;
    bool clipTimerRuns;
    QString locked;  // the locked message showing afterwards
  } steps[] = {
      {PlayState::Buffering, false, LocalPlaybackEvents::kBufferingText},
      {PlayState::Playing, true, ""},
      {PlayState::Paused, false, ""},
      {PlayState::Playing, true, ""},
      {PlayState::Undefined, true, ""},  // any other state changes nothing
      {PlayState::Buffering, true, LocalPlaybackEvents::kBufferingText},
      {PlayState::Stopped, false, LocalPlaybackEvents::kBufferingText},
      {PlayState::Playing, true, ""},
      {PlayState::MediaEnded, false, ""},
  };
  for (const auto& s : steps) {
    control.setState(s.state);
    SCOPED_TRACE(MediaControl::describe(s.state).toStdString());
    EXPECT_EQ(mediaClipTimer.isRunning(), s.clipTimerRuns);
    EXPECT_EQ(messages.locked, s.locked);
  }
}

TEST_F(LocalPlaybackEventsTest, TitleThatEndsLosesItsBookmarkWhileAStoppedOneKeepsIt) {
  const QString film = cache + "film.mp4";
  struct Case {
    const char* name;
    std::function<void()> finish;
    bool bookmarkStays;
  } cases[] = {
      {"ended", [&] { control.reachEnd(); }, false},
      {"stopped", [&] { adaptor.stopPlaying(); }, true},
      {"paused", [&] { adaptor.justPause(); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(Bookmark::fileFor(film), "50\r\n");
    adaptor.loadContent("film.mp4");
    control.playTo(70);
    c.finish();
    EXPECT_EQ(QFileInfo::exists(Bookmark::fileFor(film)), c.bookmarkStays);
    adaptor.unloadContent();
  }
}

TEST_F(LocalPlaybackEventsTest, EndingOutsideTheCacheLeavesForeignFilesAlone) {
  const QString outside = dir.filePath("elsewhere.mp4");
  writeFile(Bookmark::fileFor(outside), "someone else's file\r\n");
  adaptor.loadContent(outside);
  control.reachEnd();
  EXPECT_TRUE(QFileInfo::exists(Bookmark::fileFor(outside)));
}

TEST_F(LocalPlaybackEventsTest, EndOfAPlaylistEntryMovesOnAndKeepsBookmarks) {
  const QString pos = Bookmark::fileFor(cache + "one.mp4");
  writeFile(pos, "20\r\n");
  adaptor.loadThisPlayList({title("one"), title("two")});
  control.reachEnd();
  EXPECT_EQ(adaptor.playlistIndex(), 2);
  ASSERT_TRUE(waitUntil([&] { return control.URL() == cache + "two.mp4"; }));
  EXPECT_TRUE(QFileInfo::exists(pos));
  EXPECT_EQ(messages.locked, QString()) << "the entry plays, so its loading message went";
}

TEST_F(LocalPlaybackEventsTest, TheEndIsToldOnlyWhenNothingFollows) {
  int ended = 0;
  events.titleEnded = [&] { ++ended; };
  adaptor.loadContent("film.mp4");
  control.reachEnd();
  EXPECT_EQ(ended, 1) << "a title played alone";

  ended = 0;
  adaptor.loadThisPlayList({title("one"), title("two")});
  control.reachEnd();
  EXPECT_EQ(ended, 0) << "the playlist goes on";
  ASSERT_TRUE(waitUntil([&] { return control.URL() == cache + "two.mp4"; }));
  control.reachEnd();
  EXPECT_EQ(ended, 1) << "the playlist's last title";

  ended = 0;
  adaptor.setPlayListToRepeat(true);
  adaptor.loadThisPlayList({title("one")});
  control.reachEnd();
  EXPECT_EQ(ended, 0) << "a repeated playlist starts over";
}

TEST_F(LocalPlaybackEventsTest, ErrorShowsItsMessageAndPausesFourSecondsLater) {
  adaptor.loadStreamingContent("http://host/live");
  control.setState(PlayState::Buffering);
  QElapsedTimer since;
  since.start();
  control.failWith("loading failed");
  EXPECT_EQ(messages.locked, QString(LocalPlaybackEvents::kErrorText));
  EXPECT_EQ(control.URL(), QString("http://host/live")) << "the title stays loaded";
  pump(1500);
  EXPECT_FALSE(control.calls.contains("pause"));

  ASSERT_TRUE(waitUntil([&] { return control.calls.contains("pause"); }));
  EXPECT_GE(since.elapsed(), 3500);
  EXPECT_EQ(messages.locked, QString());
  EXPECT_FALSE(terminateWmpError.isRunning());
  pump(1500);
  EXPECT_EQ(control.calls.count("pause"), 1) << "one expiry only";
}

TEST_F(LocalPlaybackEventsTest, ATitleThatPlaysAfterAnErrorIsNotPaused) {
  adaptor.loadStreamingContent("http://host/dead");
  control.failWith("loading failed");
  adaptor.loadContent("film.mp4");
  ASSERT_EQ(control.playState(), PlayState::Playing);
  EXPECT_EQ(messages.locked, QString());
  pump(4800);
  EXPECT_FALSE(control.calls.contains("pause"));
  EXPECT_EQ(control.playState(), PlayState::Playing);
}

TEST_F(LocalPlaybackEventsTest, PreviewTestPausesBeforePlaybackOvertakesTheDownload) {
  for (bool overtakes : {false, true}) {
    SCOPED_TRACE(overtakes ? "overtakes" : "far behind");
    int asked = 0;
    events.previewTimeout = [&] {
      ++asked;
      return overtakes;
    };
    control.calls.clear();
    messages.log.clear();
    adaptor.loadContent("film.mp4");
    // Asked every second while playing; a pause ends the asking.
    ASSERT_TRUE(waitUntil([&] { return asked >= (overtakes ? 1 : 2); }, 20000));
    if (overtakes) {
      EXPECT_TRUE(control.calls.contains("pause"));
      EXPECT_TRUE(messages.log.contains(QString("message:") + LocalPlaybackEvents::kPreviewText));
      EXPECT_FALSE(mediaClipTimer.isRunning()) << "the pause stops the clip timer";
    } else {
      EXPECT_FALSE(control.calls.contains("pause"));
      EXPECT_TRUE(messages.log.filter("message:").isEmpty());
      EXPECT_TRUE(mediaClipTimer.isRunning());
    }
    adaptor.unloadContent();
    mediaClipTimer.StopTimer();
  }
}

TEST_F(LocalPlaybackEventsTest, FullScreenButtonWorksOnlyWhilePlaying) {
  struct Case {
    PlayState state;
    bool fullScreen;
  } cases[] = {
      {PlayState::Paused, false},  {PlayState::Stopped, false},    {PlayState::Buffering, false},
      {PlayState::MediaEnded, false}, {PlayState::Undefined, false}, {PlayState::Playing, true},
  };
  adaptor.loadContent("film.mp4");
  for (const auto& c : cases) {
    control.setFullScreen(false);
    control.setState(c.state);
    events.fullScreenClicked();
    EXPECT_EQ(control.fullScreen(), c.fullScreen) << MediaControl::describe(c.state).toStdString();
  }
}
