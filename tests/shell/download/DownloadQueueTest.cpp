// The guide's download queue with the real engine against a scripted FTP peer: requests, the engine's
// events and their texts, progress, cancel, preview and delete.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "shell/download/DownloadQueue.h"
#include "shell/library/ftp/ProgressFile.h"
#include "shell/library/ftp/Quorvex.h"
#include "shell/model/GuidePanelModel.h"
#include "shell/model/ShellMessages.h"
#include "shell/session/PlayerProperties.h"
#include "tests/shell/library/ftp/ScriptedFtpServer.h"
#include "tests/shell/model/FakeDesktopNotifier.h"
#include "tests/shell/session/FileTestSupport.h"
#include "tests/shell/session/QtTestSupport.h"

using kelvotest::pump;
using kelvotest::readFile;
using kelvotest::writeFile;
using kelvotest::waitUntil;
using Button = GuidePanelModel::Button;

namespace {

// Records every text, whatever channel it is shown through, in one list. popup and messageBox call
// their closed callback at once, as if the user closed them straight away. askYesNo shows nothing;
// it keeps the question and the callback so the test can answer later through answer.
class FakeMessages : public ShellMessages {
 public:
  void showMessage(const QString& text) override { shown << text; }
  void showLockedMessage(const QString& text) override { shown << text; }
  void releaseLockedMessage() override {}
  void popup(const QString& text, std::function<void()> closed) override {
    shown << text;
    // The callback runs before popup returns, so whatever the queue does after the close has
    // happened by the time the call comes back.
    if (closed) closed();
  }
  void messageBox(const QString& text, std::function<void()> closed) override {
    shown << text;
    if (closed) closed();
  }
  // The bool argument is ignored. The question does not go into shown, so the NoKeepsEverything
  // test can expect shown to stay empty.
  void askYesNo(const QString& q, bool, std::function<void(bool)> a) override {
    question = q;
    answer = std::move(a);
  }
  QStringList shown;
  QString question;
  std::function<void(bool)> answer;
};

// The remote name is id with a .mp4 extension. The tests expect the cached video as id + ".mp4"
// and its done marker as id + ".conf" in the media path.
MediaInfo title(const QString& id) {
  MediaInfo m;
  m.remoteFileName = id;
  m.setFileExtension(".mp4");
  m.localFileName = id + "-local";
  m.mediaTitle = "Movie " + id;
  return m;
}

// The tail of every "Start Downloading" message.
const QString kReady = "\r\nVideo is ready for playing after 5% download";

}  // namespace

class DownloadQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvotest::coreApp();
    // A fresh temporary folder serves as the media cache for each test.
    props.setMediaPath(cache.path());
    // Each hook reads or counts a fixture field. A test changes what the queue sees by assigning
    // guideVisible, fullScreen, selection or playerHasFile, and checks previews, mainShown,
    // unloads and askedLoaded.
    hooks.guideVisible = [this] { return guideVisible; };
    hooks.localFullScreen = [this] { return fullScreen; };
    hooks.currentSelection = [this] { return selection; };
    hooks.playCurrentSelection = [this] { ++previews; };
    hooks.showMainWindow = [this] { ++mainShown; };
    hooks.isFileLoaded = [this](const QString& path) {
      askedLoaded << path;
      return playerHasFile;
    };
    hooks.unloadLocalPlayer = [this] { ++unloads; };
    // Built last, once props, panel, messages, hooks and desktop are all set up, because it is
    // given every one of them.
    queue = std::make_unique<DownloadQueue>(engine, props, panel, messages, hooks, desktop);
  }

  // The delivery server of the settings is the scripted one; its port may be above 32767.
  void serveFrom(ScriptedFtpServer& server) {
    DeliveryServerInfo info("127.0.0.1");
    info.setAccountName("viewer");
    info.setPassword("s3cret");
    // The cast keeps the low 16 bits, so a port such as 40000 is carried as the qint16 -25536.
    info.setPort(qint16(server.port()));
    props.addDeliveryServer(info);
  }
  QString cached(const QString& name) const { return props.mediaPath() + name; }
  // Both must hold: the queue has no current title and the engine has gone back to Idle.
  bool idle() const { return !queue->IsDownloadingMedia() && engine.currentState() == Quorvex::State::Idle; }

  QTemporaryDir cache;
  PlayerProperties props;
  GuidePanelModel panel;
  FakeMessages messages;
  FakeDesktopNotifier desktop;
  Quorvex engine;
  DownloadQueueHooks hooks;
  // Declared after everything it is built from, so it is destroyed before any of them.
  std::unique_ptr<DownloadQueue> queue;
  bool guideVisible = true;
  bool fullScreen = false;
  bool playerHasFile = false;
  MediaInfo selection;
  int previews = 0;
  int mainShown = 0;
  int unloads = 0;
  QStringList askedLoaded;
};

TEST_F(DownloadQueueTest, IdleEngineStartsAtOnceAndTheFinishedTitleIsMarked) {
  const QByteArray content = patternBytes(0, 200000);
  ScriptedFtpServer server(content);
  serveFrom(server);
  QStringList percents;
  QObject::connect(&panel, &GuidePanelModel::changed, [&] {
    // value() returns an empty string past the end, so only changes of the text are kept, and an
    // empty text is never the first entry.
    if (percents.value(percents.size() - 1) != panel.percentText()) percents << panel.percentText();
  });
  queue->request(title("a"));
  // A request while the engine is idle starts at once: it is not queued and the queue button stays
  // hidden.
  EXPECT_EQ(messages.shown, QStringList{"Start Downloading Movie a" + kReady});
  EXPECT_EQ(panel.downloadTitle(), "Movie a");
  EXPECT_TRUE(queue->IsDownloadingMedia());
  EXPECT_TRUE(queue->mediaQueue().isEmpty());
  EXPECT_FALSE(panel.isVisible(Button::ViewQueue));

  ASSERT_TRUE(waitUntil([&] { return idle(); }));
  EXPECT_EQ(messages.shown.last(), "Movie a Download Completed");
  ASSERT_EQ(desktop.notices.size(), 1u);
  EXPECT_EQ(desktop.notices[0].event, DesktopNotifier::Event::DownloadFinished);
  EXPECT_EQ(desktop.notices[0].body, "Movie a is in the movie cache, ready to play.");
  EXPECT_EQ(readFile(cached("a.mp4")), content);
  EXPECT_EQ(readFile(cached("a.conf")), "done\r\n\r\n");
  // 100% must have been shown at some point before the panel was reset.
  EXPECT_TRUE(percents.contains("100%"));
  // Reset after the end.
  EXPECT_EQ(panel.downloadTitle(), "");
  EXPECT_EQ(panel.percentText(), "");
  EXPECT_EQ(queue->progressBarValue(), 0);
  EXPECT_FALSE(queue->downloadingMedia().has_value());
}

TEST_F(DownloadQueueTest, RequestsWhileBusyQueueAndTheNextStartsWhenOneEnds) {
  ScriptedFtpServer server(patternBytes(0, 100000));
  // The server stops sending at byte 50000, so "a" stays current while the other requests come in.
  server.pauseAt = 50000;
  serveFrom(server);
  queue->request(title("a"));
  ASSERT_TRUE(waitUntil([&] { return queue->downloadingMedia()->downloadedBytes == 50000; }));
  messages.shown.clear();

  // Asking again for the title that is downloading shows nothing. Asking again for a queued title
  // shows the "already" text, as b's second request does.
  queue->request(title("a"));  // the one downloading: nothing
  EXPECT_TRUE(messages.shown.isEmpty());
  queue->request(title("b"));
  queue->request(title("b"));
  queue->request(title("c"));
  EXPECT_EQ(messages.shown,
            QStringList({"Add Movie b to the Download Queue.", "The Movie b video is already in the download queue.",
                         "Add Movie c to the Download Queue."}));
  EXPECT_EQ(queue->queueTitles().titles(), QStringList({"Movie b", "Movie c"}));
  EXPECT_TRUE(panel.isVisible(Button::ViewQueue));
  ASSERT_EQ(queue->mediaQueue().size(), 2);

  messages.shown.clear();
  server.resumeSending();
  // At least two, because later messages (for example c's start) may also have come in.
  ASSERT_TRUE(waitUntil([&] { return messages.shown.size() >= 2; }));
  EXPECT_EQ(messages.shown.mid(0, 2),
            QStringList({"Movie a Download Completed", "Start Downloading Movie b" + kReady}));
  EXPECT_EQ(queue->queueTitles().titles(), QStringList{"Movie c"});
  EXPECT_EQ(panel.downloadTitle(), "Movie b");
  // Also waits for c, whose marker shows that the queue ran all the way through.
  ASSERT_TRUE(waitUntil([&] { return idle() && queue->mediaQueue().isEmpty(); }));
  EXPECT_TRUE(queue->queueTitles().titles().isEmpty());
  EXPECT_EQ(readFile(cached("c.conf")), "done\r\n\r\n");
}

// The failed title stays in the queue window, stopped, with its partial file; the next one starts.
TEST_F(DownloadQueueTest, EachEngineFailureShowsItsTextAndTheNextTitleStarts) {
  struct Case {
    const char* name;
    std::function<void(ScriptedFtpServer&)> script;
    QString text;
  } cases[] = {
      {"code 0", [](ScriptedFtpServer& s) { s.replies["PASS"] = {"530 Login incorrect\r\n"}; },
       "The login information to the server is not correct."},
      {"code 1", [](ScriptedFtpServer& s) { s.replies["SIZE"] = {"550 No such file\r\n"}; },
       "The video that you are trying to download is not on the server."},
      // The engine's own words for the rest.
      {"code 2", [](ScriptedFtpServer& s) { s.replies["RETR"] = {"550 Permission denied\r\n"}; },
       "The download server refused to send the title (reply 550)."},
      {"code 3", [](ScriptedFtpServer& s) { s.replies["TYPE"] = {"504 Type not supported\r\n"}; },
       "A critical error in the player has occurred."},
      {"code 4", [](ScriptedFtpServer& s) { s.replies["SIZE"] = {"213 abc\r\n"}; },
       "The server did not say how large the title is."},
      {"time-out", [](ScriptedFtpServer& s) { s.replies["USER"] = {}; },
       "Server is not responding.  Please wait a little and then try again."},
  };
  // The engine's inactivity time-out is cut to 1, so the case where USER gets no answer fails
  // quickly.
  engine.inactivityTimer().setTimeOutValue(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh queue for each case on the same engine. The panel button and the notices are reset,
    // so each case starts with ViewQueue hidden.
    queue = std::make_unique<DownloadQueue>(engine, props, panel, messages, hooks, desktop);
    panel.setVisible(Button::ViewQueue, false);
    desktop.notices.clear();
    ScriptedFtpServer server(patternBytes(0, 1000));
    c.script(server);
    serveFrom(server);
    messages.shown.clear();
    queue->request(title("a"));
    queue->request(title("b"));
    // b starts only after a has failed, so this wait covers a's whole failure.
    ASSERT_TRUE(waitUntil([&] { return messages.shown.contains("Start Downloading Movie b" + kReady); }));
    const QStringList expected = {"Start Downloading Movie a" + kReady, "Add Movie b to the Download Queue.",
                                  c.text + "\r\nMovie a waits in the download queue: download it again to resume it.",
                                  "Start Downloading Movie b" + kReady};
    EXPECT_EQ(messages.shown.mid(0, expected.size()), expected);
    ASSERT_FALSE(desktop.notices.empty());
    EXPECT_EQ(desktop.notices[0].event, DesktopNotifier::Event::DownloadFailed);
    EXPECT_EQ(desktop.notices[0].body,
              "Movie a: " + c.text + " It waits in the download queue: download it again to resume it.");
    // (b may have failed by now as well, against the same server.)
    EXPECT_EQ(queue->queueTitles().titles().value(0), "Movie a (stopped)");
    ASSERT_FALSE(queue->mediaQueue().isEmpty());
    EXPECT_EQ(queue->mediaQueue().first().remoteFileName, "a");
    EXPECT_TRUE(panel.isVisible(Button::ViewQueue));
    // Stops b if it is still running, so the engine is idle before this case's server goes out of
    // scope.
    queue->cancel();
    EXPECT_TRUE(idle());
    // A fresh PropertiesUnique so the next case has only the delivery server it adds through
    // serveFrom; the media path is set again.
    props = PlayerProperties();
    props.setMediaPath(cache.path());
  }
}

// A stopped title never starts by itself (a server that keeps failing is not asked again and
// again); asked for again, it resumes from its partial file. The queue window can drop it.
TEST_F(DownloadQueueTest, AStoppedTitleResumesOnlyWhenAskedForAgain) {
  const QByteArray content = patternBytes(0, 100000);
  ScriptedFtpServer server(content);
  // The server ends the transfer after 60000 of the 100000 bytes.
  server.cutAt = 60000;
  serveFrom(server);
  queue->request(title("a"));
  ASSERT_TRUE(waitUntil([&] { return idle(); }));
  EXPECT_EQ(messages.shown.last(),
            "The download server ended the transfer after 60000 of the 100000 bytes of the title; the download "
            "resumes when it is started again.\r\nMovie a waits in the download queue: download it again to "
            "resume it.");
  pump(300);
  // Still one control connection after 300 ms: the stopped title was not tried again on its own.
  EXPECT_EQ(server.controlConnections, 1);
  EXPECT_EQ(queue->queueTitles().titles(), QStringList{"Movie a (stopped)"});

  // Another title starts at once past the stopped one, as with an empty queue.
  server.cutAt = -1;
  messages.shown.clear();
  queue->request(title("b"));
  EXPECT_EQ(messages.shown, QStringList{"Start Downloading Movie b" + kReady});
  EXPECT_EQ(queue->queueTitles().titles(), QStringList{"Movie a (stopped)"});
  // Asking again for a stopped title while another one runs puts it back in the queue as a normal
  // waiting title.
  queue->request(title("a"));  // while b runs: a waits again, no longer stopped
  EXPECT_EQ(messages.shown.last(), "Add Movie a to the Download Queue.");
  EXPECT_EQ(queue->queueTitles().titles(), QStringList{"Movie a"});
  ASSERT_TRUE(waitUntil([&] { return idle() && queue->mediaQueue().isEmpty(); }));
  // The resume offset is 1280 bytes short of the 60000 received, the same gap as in the cancel
  // test (200000 then REST 198720).
  EXPECT_EQ(server.command("REST"), "REST 58720");
  EXPECT_EQ(readFile(cached("a.mp4")), content);
  EXPECT_EQ(readFile(cached("a.conf")), "done\r\n\r\n");
  EXPECT_TRUE(queue->queueTitles().titles().isEmpty());

  // Dropped from the queue window, a stopped title is gone from the queue.
  server.replies["RETR"] = {"550 Permission denied\r\n"};
  queue->request(title("c"));
  ASSERT_TRUE(waitUntil([&] { return idle(); }));
  EXPECT_EQ(queue->queueTitles().titles(), QStringList{"Movie c (stopped)"});
  // Index 0 is c, the only entry in the queue window.
  queue->removeQueued(0);
  EXPECT_TRUE(queue->mediaQueue().isEmpty());
  EXPECT_TRUE(queue->queueTitles().titles().isEmpty());
  messages.shown.clear();
  server.replies.remove("RETR");
  // Once removed, c is no longer held as stopped, so asking for it starts it at once.
  queue->request(title("c"));
  EXPECT_EQ(messages.shown, QStringList{"Start Downloading Movie c" + kReady});
  ASSERT_TRUE(waitUntil([&] { return idle(); }));
}

TEST_F(DownloadQueueTest, ProgressOnlyWhileTheGuideShowsAndPreviewUsesTheLastShownValue) {
  ScriptedFtpServer server(patternBytes(0, 1000000));
  server.pauseAt = 30000;
  serveFrom(server);
  // With the guide hidden, progress is counted but never shown: after 30000 bytes the bar is 0 and
  // the percent text is empty.
  guideVisible = false;
  queue->request(title("a"));
  ASSERT_TRUE(waitUntil([&] { return queue->downloadingMedia()->downloadedBytes == 30000; }));
  EXPECT_EQ(queue->downloadingMedia()->fileSize, 1000000);
  EXPECT_EQ(queue->progressBarValue(), 0);
  EXPECT_EQ(panel.percentText(), "");

  // Below 5 %: refused with its text.
  queue->preview();
  EXPECT_EQ(messages.shown.last(), "Please wait for the download to be at 5% or greater to use this function");
  EXPECT_EQ(previews, 0);
  EXPECT_FALSE(queue->isPreviewing());

  guideVisible = true;
  // 600000 of 1000000 bytes gives 60% while the guide is showing.
  server.continueTo(600000);
  ASSERT_TRUE(waitUntil([&] { return queue->progressBarValue() == 60; }));
  EXPECT_EQ(panel.percentText(), "60%");

  guideVisible = false;
  // 900000 bytes is 90%, but the guide is hidden, so the shown value stays at 60. The preview
  // below works from that 60.
  server.continueTo(900000);
  ASSERT_TRUE(waitUntil([&] { return queue->downloadingMedia()->downloadedBytes == 900000; }));
  EXPECT_EQ(queue->progressBarValue(), 60);

  EXPECT_FALSE(queue->previewTimeout(100, 95));  // not previewing yet
  queue->preview();
  EXPECT_EQ(previews, 1);
  EXPECT_EQ(mainShown, 1);
  EXPECT_TRUE(queue->isPreviewing());
  // 60 % of 100 s is downloaded: the preview stops with less than 30 s of it ahead of the position.
  EXPECT_FALSE(queue->previewTimeout(100, 30));
  // The position 30.9 counts as 30, which leaves exactly 30 s ahead, and that is not less than 30.
  EXPECT_FALSE(queue->previewTimeout(100, 30.9));  // whole seconds
  // 60 s downloaded minus position 31 leaves 29 s, which is less than 30.
  EXPECT_TRUE(queue->previewTimeout(100, 31));
  // 60% of 40 s, with the position at 0, leaves 24 s ahead, which is less than 30.
  EXPECT_TRUE(queue->previewTimeout(40, 0));              // 24 s downloaded
  EXPECT_FALSE(queue->previewTimeout(std::nan(""), 31));  // the player's values unreadable
  EXPECT_FALSE(queue->previewTimeout(100, -1));

  // Cancelling ends the preview, and previewTimeout is false again.
  queue->cancel();
  EXPECT_FALSE(queue->isPreviewing());
  EXPECT_FALSE(queue->previewTimeout(100, 31));
  queue->preview();  // nothing downloading: nothing happens
  EXPECT_EQ(previews, 1);
}

TEST_F(DownloadQueueTest, PercentRoundsHalvesToEvenAndNeverDividesByZero) {
  struct Case {
    qint64 bytes, size;
    int percent;
  } cases[] = {
      {0, 0, 0},
      {5, 0, 0},
      {1, 2, 50},
      {1, 200, 0},
      {3, 200, 2},
      {5, 200, 2},
      {7, 200, 4},
      {2, 3, 67},
      {9, 9, 100},
      {10, 9, 100},
      {Q_INT64_C(4500000000), Q_INT64_C(9000000000), 50},
      {Q_INT64_C(4545000000), Q_INT64_C(9000000000), 50},  // 50.5: to even
  };
  for (const Case& c : cases)
    EXPECT_EQ(DownloadQueue::percentOf(c.bytes, c.size), c.percent) << c.bytes << "/" << c.size;
}

TEST_F(DownloadQueueTest, CancelLeavesThePartialFileAndALaterRequestResumesIt) {
  const QByteArray content = patternBytes(0, 400000);
  ScriptedFtpServer server(content);
  server.pauseAt = 200000;
  serveFrom(server);
  queue->request(title("a"));
  // b waits in the queue, so that cancelling a shows that b then starts.
  queue->request(title("b"));
  ASSERT_TRUE(waitUntil([&] { return queue->downloadingMedia()->downloadedBytes == 200000; }));
  messages.shown.clear();
  queue->cancel();
  // The next title starts at once; the cancelled one raised no message.
  EXPECT_EQ(messages.shown, QStringList{"Start Downloading Movie b" + kReady});
  // The progress file next to the video holds the 200000 bytes received, and the video holds
  // exactly those bytes.
  EXPECT_EQ(ProgressFile::read(ProgressFile::pathFor(cached("a.mp4"))), 200000);
  EXPECT_EQ(readFile(cached("a.mp4")), content.left(200000));
  // The second cancel stops b. With the queue now empty, the fixture is idle.
  queue->cancel();
  EXPECT_TRUE(idle());
  // No marker: a cancelled title is not counted as done.
  EXPECT_FALSE(QFile::exists(cached("a.conf")));

  server.pauseAt = -1;
  // Cleared so that command("REST") finds this run's REST.
  server.commands.clear();
  queue->request(title("a"));
  ASSERT_TRUE(waitUntil([&] { return idle(); }));
  // 200000 received, and the resume starts 1280 bytes earlier.
  EXPECT_EQ(server.command("REST"), "REST 198720");
  EXPECT_EQ(readFile(cached("a.mp4")), content);
  EXPECT_EQ(readFile(cached("a.conf")), "done\r\n\r\n");
}

TEST_F(DownloadQueueTest, CompletionShowsPlayAndDeleteForTheSelectedTitleOnly) {
  ScriptedFtpServer server(patternBytes(0, 1000));
  serveFrom(server);
  // The buttons are preset to the opposite of what a selected, finished title shows, so each check
  // sees a change made by the queue.
  for (const bool selected : {true, false}) {
    SCOPED_TRACE(selected ? "selected" : "another selected");
    selection = title(selected ? "a" : "z");
    panel.setVisible(Button::Play, false);
    panel.setVisible(Button::Delete, false);
    panel.setVisible(Button::StopDownload, true);
    panel.setVisible(Button::Preview, true);
    queue->request(title("a"));
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_EQ(panel.isVisible(Button::Play), selected);
    EXPECT_EQ(panel.isVisible(Button::Delete), selected);
    EXPECT_EQ(panel.isVisible(Button::StopDownload), !selected);
    EXPECT_EQ(panel.isVisible(Button::Preview), !selected);
  }
}

TEST_F(DownloadQueueTest, FullScreenPlaybackGetsNoCompletionMessage) {
  ScriptedFtpServer server(patternBytes(0, 1000));
  serveFrom(server);
  // With full-screen playback the completion message is held back, yet the marker is still written
  // and one desktop notice is still sent.
  fullScreen = true;
  queue->request(title("a"));
  ASSERT_TRUE(waitUntil([&] { return idle(); }));
  EXPECT_FALSE(messages.shown.contains("Movie a Download Completed"));
  EXPECT_EQ(readFile(cached("a.conf")), "done\r\n\r\n");
  // Whether the desktop shows it is the notifier's affair (the player is in front here).
  EXPECT_EQ(desktop.notices.size(), 1u);
}

TEST_F(DownloadQueueTest, UnsafeNamesNeverReachTheEngineOrTheDisk) {
  ScriptedFtpServer server(patternBytes(0, 1000));
  serveFrom(server);
  // A path one level above the cache folder, which a name containing ".." would reach.
  const QString outside = QDir(cache.path()).absoluteFilePath("../kelvo-outside-test");
  writeFile(outside + ".mp4", "keep");
  writeFile(outside + ".conf", "done");
  MediaInfo evil = title("../kelvo-outside-test");
  queue->request(evil);
  // CR LF in a name would add a command of its own on the FTP control line.
  queue->request(title("a\r\nDELE x"));
  const QString text = "This video can't be downloaded: the guide gave it a file name that is not allowed.";
  // Both names are refused with the same text, before anything is queued or started.
  EXPECT_EQ(messages.shown, QStringList({text, text}));
  EXPECT_TRUE(queue->mediaQueue().isEmpty());
  EXPECT_FALSE(queue->IsDownloadingMedia());

  // Deleting by the unsafe name is refused without asking, and the file outside keeps its content.
  queue->deleteFile(evil);
  EXPECT_EQ(messages.shown.last(), "This media can't be deleted: the guide gave it a file name that is not allowed.");
  EXPECT_TRUE(messages.question.isEmpty());
  EXPECT_EQ(readFile(outside + ".mp4"), "keep");
  pump(100);
  // No connection to the server was ever opened.
  EXPECT_EQ(server.controlConnections, 0);
  // These files lie outside the temporary folder, so the test removes them itself.
  QFile::remove(outside + ".mp4");
  QFile::remove(outside + ".conf");
}

TEST_F(DownloadQueueTest, NoDownloadServerIsToldAndTheQueueMovesOn) {
  // A delivery server with an empty host.
  props.addDeliveryServer(DeliveryServerInfo(""));
  queue->request(title("a"));
  EXPECT_EQ(
      messages.shown,
      QStringList{"No download server is set up, so the video can't be downloaded. Please contact your provider."});
  ASSERT_EQ(desktop.notices.size(), 1u);
  EXPECT_EQ(desktop.notices[0].event, DesktopNotifier::Event::DownloadFailed);
  // The notice body is the title followed by the same text that was shown.
  EXPECT_EQ(desktop.notices[0].body, "Movie a: " + messages.shown.value(0));
  EXPECT_FALSE(queue->IsDownloadingMedia());
  EXPECT_EQ(panel.downloadTitle(), "");
}

class DownloadQueueDeleteTest : public DownloadQueueTest {
 protected:
  // Each delete test starts with a finished title: the video, its done marker, its bookmark file,
  // and the Delete button shown.
  void SetUp() override {
    DownloadQueueTest::SetUp();
    writeFile(cached("a.mp4"), "video");
    writeFile(cached("a.conf"), "done\r\n\r\n");
    writeFile(cached("a.mp4.pos"), "42");
    panel.setVisible(Button::Delete, true);
  }
};

TEST_F(DownloadQueueDeleteTest, YesDeletesTheVideoTheMarkerAndTheBookmark) {
  for (const bool loaded : {true, false}) {
    SCOPED_TRACE(loaded ? "loaded in the player" : "not loaded");
    // The files are written again each round, since the previous round deleted them. The bookmark
    // is not written again, so in the second round it is already gone.
    writeFile(cached("a.mp4"), "video");
    writeFile(cached("a.conf"), "done\r\n\r\n");
    playerHasFile = loaded;
    unloads = 0;
    messages.shown.clear();
    for (Button b : {Button::Play, Button::AddToPlaylist, Button::Delete}) panel.setVisible(b, true);
    queue->deleteFile(title("a"));
    EXPECT_EQ(messages.question, "Do you really want to delete the file?");
    ASSERT_TRUE(messages.answer);
    // Answering yes deletes at once, inside this call, since the checks that follow do not wait.
    messages.answer(true);
    // The player is asked about the cached video's path. It is unloaded only when that video is
    // the one loaded.
    EXPECT_EQ(askedLoaded.last(), cached("a.mp4"));
    EXPECT_EQ(unloads, loaded ? 1 : 0);
    EXPECT_FALSE(QFile::exists(cached("a.mp4")));
    EXPECT_FALSE(QFile::exists(cached("a.conf")));
    EXPECT_FALSE(QFile::exists(cached("a.mp4.pos")));
    // Nothing that needs the file stays offered.
    for (Button b : {Button::Play, Button::AddToPlaylist, Button::Delete}) EXPECT_FALSE(panel.isVisible(b));
    EXPECT_EQ(messages.shown, QStringList{"The movie Movie a has been deleted"});
  }
}

TEST_F(DownloadQueueDeleteTest, NoKeepsEverything) {
  queue->deleteFile(title("a"));
  // Answering no leaves the files and the Delete button as they were, and shows nothing.
  messages.answer(false);
  EXPECT_TRUE(messages.shown.isEmpty());
  EXPECT_TRUE(QFile::exists(cached("a.mp4")) && QFile::exists(cached("a.conf")) && QFile::exists(cached("a.mp4.pos")));
  EXPECT_TRUE(panel.isVisible(Button::Delete));
}

TEST_F(DownloadQueueDeleteTest, AFailedDeleteSaysSoAndLeavesWhatCouldNotGo) {
  // A bookmark that cannot be removed (a non-empty folder in its place, which even root cannot unlink).
  QFile::remove(cached("a.mp4.pos"));
  // The bookmark path is now a folder with something inside it, so removing it fails.
  ASSERT_TRUE(QDir(cache.path()).mkpath("a.mp4.pos/held"));
  queue->deleteFile(title("a"));
  messages.answer(true);
  // The failure shows this text. The video and the marker are gone, but Delete stays visible
  // because the bookmark could not be removed.
  EXPECT_EQ(messages.shown, QStringList{"Can't delete, movie is currently playing"});
  EXPECT_FALSE(QFile::exists(cached("a.mp4")));
  EXPECT_FALSE(QFile::exists(cached("a.conf")));
  EXPECT_TRUE(QFileInfo(cached("a.mp4.pos")).isDir());
  EXPECT_TRUE(panel.isVisible(Button::Delete));
}

TEST_F(DownloadQueueDeleteTest, ATitleNotFullyRetrievedIsNotAsked) {
  // Both a video without its marker and a title with no files get the "not retrieved" text,
  // without a question.
  QFile::remove(cached("a.conf"));  // a partial download: the video without its marker
  queue->deleteFile(title("a"));
  queue->deleteFile(title("never"));
  EXPECT_EQ(messages.shown,
            QStringList({"This media has not been retrieved yet", "This media has not been retrieved yet"}));
  EXPECT_TRUE(messages.question.isEmpty());
  EXPECT_TRUE(QFile::exists(cached("a.mp4")));
}
