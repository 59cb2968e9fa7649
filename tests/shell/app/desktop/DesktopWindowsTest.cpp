// The shell on a desktop as a subscriber has it: a window manager (or none), real clicks and keys
// from the X server, and what is on top read from the X stacking order. Pop-ups are seen, the main
// window's close is the player's exit, the guide's close only hides it, dialogs stay above, and the
// picture keys work wherever the focus sits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QDir>
#include <QScreen>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <functional>

#include "devkit/FloorView.h"
#include "devkit/LiveChildren.h"
#include "devkit/PictureWatch.h"
#include "devkit/PopupLog.h"
#include "shell/app/TerminationSignals.h"
#include "shell/desktop/DesktopEntry.h"
#include "shell/guide/PlayFlow.h"
#include "shell/library/Recordings.h"
#include "shell/playback/WarmViewerSpawner.h"
#include "shell/session/forms/HeldPicture.h"
#include "shell/session/forms/popupwindow.h"
#include "shell/session/forms/yesNoPopup.h"
#include "tests/shell/app/support/HeadendSuite.h"
#include "tests/shell/app/support/ShellUnderTest.h"
#include "tests/shell/desktop/support/BusCalls.h"
#include "tests/shell/desktop/support/FakeNotificationServer.h"
#include "tests/shell/desktop/support/PrivateSessionBus.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/XDesktop.h"
#include "tests/support/XScreenSampler.h"
#include "winmsg/Messages.h"

using kelvotest::ChildProcess;
using kelvotest::DemoHeadend;
using kelvotest::ShellUnderTest;
using kelvotest::waitUntil;
using kelvotest::XDesktop;
using Button = GuidePanelModel::Button;

namespace {

constexpr const char* kMain = "Zelto Player";
constexpr const char* kGuide = "Zelto Movie DownStream Manager";

// One X server for the whole test process: Qt connects to a display once.
XDesktop& desktop() {
  static XDesktop* desk = [] {
    auto* d = new XDesktop();
    std::string error;
    if (!d->start(1920, 1080, &error)) ADD_FAILURE() << error;
    ::setenv("DISPLAY", d->display().c_str(), 1);
    return d;
  }();
  return *desk;
}

// The kelvo-player1 processes this process started that still run, the spare standing by included.
int viewerProcessesLeft() { return int(kelvotest::liveChildren(::getpid(), "kelvo-player1").size()); }
// Of those, the ones that are viewers: the spare is not.
int viewersRunning(ShellUnderTest& shell) {
  const qint64 spare = static_cast<WarmViewerSpawner&>(shell.player->viewerSpawner()).spareProcessId();
  QList<pid_t> running = kelvotest::liveChildren(::getpid(), "kelvo-player1");
  running.removeAll(pid_t(spare));
  return int(running.size());
}
// The spare stands by: the viewer has been started long enough ago.
bool spareStandsBy(ShellUnderTest& shell) {
  return static_cast<WarmViewerSpawner&>(shell.player->viewerSpawner()).spareProcessId() > 0;
}

QPoint centreOf(const XDesktop::Window& w) { return {w.x + w.width / 2, w.y + w.height / 2}; }

// The windows as a failure message shows them, bottom to top.
std::string describe(const std::vector<XDesktop::Window>& windows) {
  std::string out;
  for (const XDesktop::Window& w : windows)
    out += "\n  \"" + w.title + "\"" + (w.inTaskbar() ? " in the taskbar" : "") +
           (w.transientFor ? " transient" : "") + (w.viewable ? "" : " unmapped");
  return out;
}

// A real click in the middle of a widget.
void clickWidget(QWidget* w) {
  const QPoint at = w->mapToGlobal(w->rect().center());
  desktop().click(at.x(), at.y());
}

// Signs in and returns once the guide is on the screen and ready.
void signIn(ShellUnderTest& shell, DemoHeadend& headend) {
  ASSERT_TRUE(shell.signIn(headend, "demo", "demo"));
  ASSERT_TRUE(waitUntil([&] { return desktop().onTop(kGuide); }, 20000)) << "the guide is not on top";
}

// A real click on the guide's item; true once the guide has read it.
bool clickItem(ShellUnderTest& shell, const QString& mediaId) {
  const auto at = shell.itemOnScreen(mediaId);
  if (!at) return false;
  QSignalSpy read(shell.player->guide(), &movieGuide::itemClicked);
  desktop().click(at->x(), at->y());
  return waitUntil([&] { return !read.isEmpty(); }, 15000);
}

// A live channel from a real click, playing, with the guide gone from the screen.
void playChannel(ShellUnderTest& shell, const QString& id) {
  auto notes = shell.watchViewer();
  ASSERT_TRUE(clickItem(shell, id));
  ASSERT_TRUE(ShellUnderTest::notice(*notes, winmsg::WM_VIEWER_DURATION).has_value());
  ASSERT_TRUE(waitUntil([&] { return !desktop().find(kGuide); }));
}

// Starts the download of a title from the downloads page with real clicks.
void startDownload(ShellUnderTest& shell, const QString& id = QStringLiteral("dl-concert")) {
  ASSERT_TRUE(shell.openPage("downloads.html"));
  ASSERT_TRUE(clickItem(shell, id));
  GuidePanelModel& panel = shell.player->panel();
  ASSERT_TRUE(waitUntil([&] { return panel.isVisible(Button::Download); }));
  kelvotest::pump(200);  // the panel lays out its buttons
  clickWidget(shell.player->guide()->button(Button::Download));
  // Under way, or (a short title at full speed) already in the cache.
  ASSERT_TRUE(waitUntil([&] { return shell.player->downloads().progressBarValue() >= 1 || panel.isVisible(Button::Play); }, 30000));
}

// The largest file of the movie cache and its size.
std::pair<QString, qint64> largestCached(ShellUnderTest& shell) {
  std::pair<QString, qint64> best{{}, -1};
  for (const QFileInfo& f : QDir(shell.player->settings().mediaPath()).entryInfoList(QDir::Files))
    if (f.size() > best.second) best = {f.absoluteFilePath(), f.size()};
  return best;
}

}  // namespace

// Managed: openbox runs on the test's display; FtpRate (KiB/s) holds downloads back so one is under way.
template <bool Managed, int FtpRate = 0>
class DesktopSuite : public kelvotest::HeadendSuite<0, FtpRate> {
 protected:
  static void SetUpTestSuite() {
    XDesktop& d = desktop();  // before Qt starts
    std::string error;
    if (Managed) {
      if (!d.startWindowManager(&error)) ADD_FAILURE() << error;
    } else {
      d.stopWindowManager();
    }
    kelvotest::HeadendSuite<0, FtpRate>::SetUpTestSuite();
  }

  // The message about an unreachable provider comes up above the full-screen guide.
  void unreachableMessageIsSeen(const QString& shot) {
    ShellUnderTest shell;
    signIn(shell, *this->headend);
    kelvotest::PopupLog popups;
    this->headend->stop();
    ASSERT_TRUE(clickItem(shell, "ch-news"));
    // Shown at all (the pop-up's texts), and on top of the screen while it says it.
    EXPECT_TRUE(waitUntil([&] { return popups.saw(PlayFlow::unreachableText()) && desktop().onTop("Message"); }, 30000))
        << "the message is not on top; it said: " << popups.texts.join(" | ").toStdString();
    kelvotest::screenshot(shot);
    QString error;
    ASSERT_TRUE(this->headend->launch(&error)) << error.toStdString();
  }
};

using BareDesktopTest = DesktopSuite<false>;
using ManagedDesktopTest = DesktopSuite<true>;
// 64 KiB/s: the concert takes a quarter of a minute, long enough to close windows while it runs.
using DownloadingDesktopTest = DesktopSuite<true, 64>;

TEST_F(BareDesktopTest, TheUnreachableProviderMessageIsSeenAboveTheGuide) {
  unreachableMessageIsSeen("desktop-unreachable-bare");
}

TEST_F(ManagedDesktopTest, TheUnreachableProviderMessageIsSeenAboveTheGuide) {
  unreachableMessageIsSeen("desktop-unreachable-managed");
}

TEST_F(ManagedDesktopTest, ThePlayerHasOneTaskbarEntryAndEveryOtherWindowBelongsToIt) {
  ShellUnderTest shell;
  signIn(shell, *headend);
  playChannel(shell, "ch-news");
  desktop().moveTo(900, 500);
  desktop().moveTo(960, 540);  // the bar and the menu button come up
  ASSERT_TRUE(waitUntil([&] { return desktop().find("navigation").has_value(); }));
  const auto own = desktop().windowsOf(::getpid());
  int listed = 0;
  for (const XDesktop::Window& w : own) {
    if (w.inTaskbar()) {
      ++listed;
      EXPECT_EQ(w.title, kMain);
    } else if (w.title != kMain) {
      EXPECT_NE(w.transientFor, 0u) << w.title << " floats free of the main window";
    }
  }
  EXPECT_EQ(listed, 1) << describe(own);
}

TEST_F(ManagedDesktopTest, PictureKeysWorkAfterTheMouseBroughtTheControlBar) {
  ShellUnderTest shell;
  signIn(shell, *headend);
  playChannel(shell, "ch-news");
  const QString before = kelvotest::stateOf(*shell.player).playing.mediaID;
  desktop().moveTo(900, 500);
  desktop().moveTo(960, 540);
  ASSERT_TRUE(waitUntil([&] { return desktop().find("navigation").has_value(); }));
  // A click on the bar away from its buttons, as a hand resting on the mouse gives.
  const auto bar = desktop().find("navigation");
  desktop().click(bar->x + 4, bar->y + 4);
  auto notes = shell.watchViewer();
  desktop().key("Next");
  ASSERT_TRUE(ShellUnderTest::notice(*notes, winmsg::WM_VIEWER_DURATION).has_value()) << "Page Down did nothing";
  EXPECT_NE(kelvotest::stateOf(*shell.player).playing.mediaID, before);
}

// Alt+F4 once a click gave the control bar the focus is the player's exit, as on the main window
// (the bar had closed by itself and come back with the mouse, the player living on).
TEST_F(ManagedDesktopTest, AltF4WithTheFocusOnTheBarEndsThePlayer) {
  ShellUnderTest shell;
  signIn(shell, *headend);
  playChannel(shell, "ch-news");
  desktop().moveTo(900, 500);
  desktop().moveTo(960, 540);
  ASSERT_TRUE(waitUntil([&] { return desktop().find("navigation").has_value(); }));
  const auto bar = desktop().find("navigation");
  desktop().click(bar->x + 4, bar->y + 4);
  ASSERT_TRUE(waitUntil([&] { return desktop().focusTitle() == "navigation"; })) << desktop().focusTitle();
  QSignalSpy exited(&shell.player->window(), &mainPlayer::exited);
  desktop().key("alt+F4");
  ASSERT_TRUE(waitUntil([&] { return !exited.isEmpty(); }, 30000)) << "Alt+F4 on the bar did not end the player";
  EXPECT_TRUE(waitUntil([&] { return viewerProcessesLeft() == 0; })) << "the viewer or its spare lives on";
}

// Ctrl+R from the X server starts and stops a recording; the next one is finished by Alt+F4 on the
// main window (the player's exit), and ffprobe reads the file whole.
TEST_F(ManagedDesktopTest, CtrlRRecordsTheChannelAndTheExitFinishesTheRecording) {
  ShellUnderTest shell;
  signIn(shell, *headend);
  playChannel(shell, "ch-news");
  ChannelRecording& recording = kelvotest::recordingOf(*shell.player);
  QSignalSpy finished(&recording, &ChannelRecording::finished);
  ASSERT_TRUE(waitUntil([&] { return desktop().focusTitle() == kMain; })) << desktop().focusTitle();
  desktop().key("ctrl+r");
  ASSERT_TRUE(waitUntil([&] { return recording.state() == ChannelRecording::State::Recording; }, 15000))
      << "Ctrl+R did not start a recording";
  ASSERT_TRUE(waitUntil([&] { return recording.lengthMs() >= 2000; }, 15000));
  desktop().key("ctrl+r");
  ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }, 15000)) << "Ctrl+R again did not stop it";

  desktop().key("ctrl+r");
  ASSERT_TRUE(waitUntil([&] { return recording.lengthMs() >= 4000; }, 20000));
  ASSERT_TRUE(waitUntil([&] { return spareStandsBy(shell); }));
  const QString file = recording.filePath();
  QSignalSpy exited(&shell.player->window(), &mainPlayer::exited);
  ASSERT_TRUE(waitUntil([&] { return desktop().focusTitle() == kMain; })) << desktop().focusTitle();
  desktop().key("alt+F4");
  ASSERT_TRUE(waitUntil([&] { return !exited.isEmpty(); }, 30000));
  EXPECT_TRUE(waitUntil([&] { return viewerProcessesLeft() == 0; })) << "the viewer or its spare lives on";
  EXPECT_EQ(finished.size(), 2);
  ChildProcess probe({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file.toStdString()});
  ASSERT_EQ(probe.exitCode(std::chrono::seconds(30)), 0);
  EXPECT_GE(QString::fromStdString(probe.output()).trimmed().toDouble(), 3.5) << probe.output();
}

TEST_F(ManagedDesktopTest, TheRentalQuestionStaysOnTopWithTheFocusAndEscapeAnswersIt) {
  ShellUnderTest shell;
  signIn(shell, *headend);
  ASSERT_TRUE(shell.openPage("catalogue.html"));
  const int tokens = headend->tokens("demo");
  ASSERT_TRUE(clickItem(shell, "vod-ppv"));
  ASSERT_TRUE(waitUntil([&] { return desktop().onTop("billing_window"); })) << "the rental question is not on top";
  // The Guide button while the question waits.
  const auto menu = desktop().find("menu_button");
  ASSERT_TRUE(menu.has_value());
  desktop().click(centreOf(*menu).x(), centreOf(*menu).y());
  kelvotest::pump(500);
  EXPECT_TRUE(desktop().onTop("billing_window")) << "the Guide button buried the rental question";
  EXPECT_TRUE(waitUntil([&] { return desktop().focusTitle() == "billing_window"; }))
      << "the focus is on " << desktop().focusTitle();
  desktop().key("Escape");
  EXPECT_TRUE(waitUntil([&] { return !desktop().find("billing_window"); })) << "Escape did not answer";
  // The keys go back to the guide the subscriber sees again, not to the window under it.
  EXPECT_TRUE(waitUntil([&] { return desktop().onTop(kGuide) && desktop().focusTitle() == kGuide; }))
      << "the focus is on " << desktop().focusTitle();
  EXPECT_EQ(headend->tokens("demo"), tokens);
}

// The session's end (SIGTERM) while a question waits: the question counts as cancelled (nothing is
// charged, started or deleted) and the player exits as it does otherwise.
TEST_F(ManagedDesktopTest, SigtermWhileAQuestionWaitsCancelsItAndExits) {
  const QString kept = QStringLiteral("Kelvo News 2026-12-13 20.00");
  const struct {
    const char* name;
    std::function<void(ShellUnderTest&)> ask;
  } cases[] = {
      {"the rental question",
       [](ShellUnderTest& shell) {
         ASSERT_TRUE(shell.openPage("catalogue.html"));
         ASSERT_TRUE(clickItem(shell, "vod-ppv"));
         ASSERT_TRUE(waitUntil([&] { return desktop().onTop("billing_window"); })) << "no rental question";
       }},
      {"the resume question",
       [](ShellUnderTest& shell) {
         ASSERT_TRUE(shell.openPage("catalogue.html"));
         auto notes = shell.watchViewer();
         ASSERT_TRUE(clickItem(shell, "vod-free"));
         ASSERT_TRUE(ShellUnderTest::notice(*notes, winmsg::WM_VIEWER_DURATION).has_value());
         ASSERT_TRUE(clickItem(shell, "vod-free"));
         ASSERT_TRUE(waitUntil([&] {
           continue_window* d = shell.player->dialogs().resumeDialog();
           return d && d->isVisible();
         })) << "no resume question";
       }},
      {"the recording's delete question",
       [&](ShellUnderTest& shell) {
         QFile made(shell.player->settings().mediaPath() + kept + Recordings::kExtension);
         ASSERT_TRUE(made.open(QIODevice::WriteOnly));
         made.write("kept");
         made.close();
         shell.player->showLibrary();
         mediaLibrary* library = shell.player->library();
         ASSERT_TRUE(waitUntil([&] { return library->isPageLoaded() && !library->navigator().playlist().isEmpty(); }));
         library->navigator().pointAt(MediaLibraryNavigator::Section::Playlist, 0);
         QTest::keyClick(library, Qt::Key_Delete);
         ASSERT_TRUE(waitUntil([&] { return shell.player->messages().openQuestion() != nullptr; })) << "no question";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShellUnderTest shell;
    signIn(shell, *headend);
    const int tokens = headend->tokens("demo");
    c.ask(shell);
    if (HasFatalFailure()) return;
    // As the program wires it.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &shell.player->window(), &mainPlayer::endSession);
    QSignalSpy exited(&shell.player->window(), &mainPlayer::exited);
    std::raise(SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return !exited.isEmpty(); }, 30000)) << "the exit waits on the question";
    EXPECT_TRUE(waitUntil([&] { return viewerProcessesLeft() == 0; }, 10000)) << "a viewer runs after the exit";
    kelvotest::pump(2000);
    EXPECT_EQ(viewerProcessesLeft(), 0) << "a viewer started after the exit";
    EXPECT_EQ(headend->tokens("demo"), tokens) << "charged";
    EXPECT_TRUE(QFileInfo::exists(shell.player->settings().mediaPath() + kept + Recordings::kExtension) ||
                std::string(c.name) != "the recording's delete question")
        << "deleted";
  }
}

TEST_F(ManagedDesktopTest, TheLibrarysPlayBringsThePictureInFrontAndItsEndBringsTheGuideBack) {
  ShellUnderTest shell;
  signIn(shell, *headend);
  startDownload(shell, "dl-short");  // eight seconds of film
  GuidePanelModel& panel = shell.player->panel();
  ASSERT_TRUE(waitUntil([&] { return panel.isVisible(Button::AddToPlaylist); }, 60000));
  clickWidget(shell.player->guide()->button(Button::AddToPlaylist));
  ASSERT_TRUE(waitUntil([&] { return desktop().onTop("Media Library") && shell.player->library()->isPageLoaded(); }));
  ASSERT_TRUE(waitUntil([&] { return desktop().focusTitle() == "Media Library"; })) << desktop().focusTitle();
  desktop().key("Return");  // the highlighted Play
  EXPECT_TRUE(waitUntil([&] { return desktop().onTop(kMain) && !desktop().find(kGuide); }))
      << "the playlist plays behind" << describe(desktop().stacking());
  MpvMediaControl& local = shell.player->wmpPlayer();
  ASSERT_TRUE(waitUntil([&] { return local.playState() == MediaControl::PlayState::Playing; }));
  // The picture keys hold for a title of the movie cache too: Space pauses, p plays on.
  desktop().key("space");
  EXPECT_TRUE(waitUntil([&] { return local.playState() == MediaControl::PlayState::Paused; })) << "Space did not pause";
  desktop().key("p");
  EXPECT_TRUE(waitUntil([&] { return local.playState() == MediaControl::PlayState::Playing; })) << "p did not play on";
  EXPECT_TRUE(waitUntil([&] { return desktop().onTop(kGuide); }, 60000)) << "the end left" << describe(desktop().stacking());
}

TEST_F(DownloadingDesktopTest, ClosingTheGuideOnlyHidesItAndTheDownloadGoesOn) {
  ShellUnderTest shell;
  signIn(shell, *headend);
  startDownload(shell);
  ASSERT_TRUE(waitUntil([&] { return desktop().focusTitle() == kGuide; })) << desktop().focusTitle();
  desktop().key("alt+F4");
  ASSERT_TRUE(waitUntil([&] { return !desktop().find(kGuide); })) << "Alt+F4 left the guide";
  EXPECT_TRUE(desktop().find(kMain).has_value());
  EXPECT_TRUE(shell.player->downloads().IsDownloadingMedia()) << "closing the guide cancelled the download";
  const auto partial = largestCached(shell);
  EXPECT_TRUE(waitUntil([&] { return largestCached(shell).second > partial.second; }, 30000)) << "the title stopped growing";
}

// The desktop's notification bubble tells of a download that ended while another program's window
// had the focus; while a window of the player has it, the player's own message is all.
TEST_F(DownloadingDesktopTest, ADownloadEndingBehindAnotherProgramsWindowIsADesktopBubble) {
  kelvotest::PrivateSessionBus bus;
  ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
  FakeNotificationServer server(bus.connect("notifications"));
  ASSERT_TRUE(server.publish());
  const QDBusConnection client = bus.connect("client");
  ShellUnderTest shell;
  shell.tune = [&](PlayerAssembly::Options& o) { o.desktopBusAddress = bus.address(); };
  signIn(shell, *headend);
  GuidePanelModel& panel = shell.player->panel();

  // Another program takes the focus while the concert downloads (a quarter of a minute).
  startDownload(shell);
  ChildProcess::Options o;
  o.captureOutput = false;
  o.env.push_back("DISPLAY=" + desktop().display());
  ChildProcess other({"/usr/bin/xmessage", "-title", "Another program", "-geometry", "+40+40", "elsewhere"}, o);
  ASSERT_TRUE(waitUntil([&] { return desktop().focusTitle() == "Another program"; }, 20000)) << desktop().focusTitle();
  ASSERT_TRUE(waitUntil([&] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }));
  ASSERT_TRUE(waitUntil([&] { return !server.bubbles.empty(); }, 90000)) << "no bubble for the finished download";
  const FakeNotificationServer::Bubble& done = server.bubbles.at(0);
  EXPECT_EQ(done.appName, DesktopEntry::kName);
  EXPECT_EQ(done.appIcon, DesktopEntry::kIcon);
  EXPECT_EQ(done.hints.value("desktop-entry"), DesktopEntry::kId);
  EXPECT_EQ(done.hints.value("category"), "transfer.complete");
  EXPECT_EQ(done.summary, "Download completed");
  EXPECT_TRUE(done.body.startsWith("Concert (download)")) << done.body.toStdString();

  // The other program closes and the window manager gives the focus back to the player: the next
  // download's end is the player's own message only.
  ASSERT_TRUE(other.signal(SIGTERM));
  ASSERT_TRUE(waitUntil([&] { return desktop().focusTitle() == kGuide || desktop().focusTitle() == kMain; }, 20000))
      << desktop().focusTitle();
  ASSERT_TRUE(waitUntil([&] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
  startDownload(shell, QStringLiteral("dl-short"));
  ASSERT_TRUE(waitUntil([&] { return panel.isVisible(Button::Play) && !shell.player->downloads().IsDownloadingMedia(); }, 90000));
  kelvotest::callAndWait(client, FakeNotificationServer::syncCall());
  kelvotest::pump(500);
  EXPECT_EQ(server.bubbles.size(), 1u) << "a bubble while the player was in front";
}

TEST_F(DownloadingDesktopTest, ClosingTheMainWindowExitsThePlayerAndKeepsTheDownload) {
  ShellUnderTest shell;
  signIn(shell, *headend);
  startDownload(shell);
  ASSERT_TRUE(shell.openPage("channels.html"));
  playChannel(shell, "ch-news");
  ASSERT_EQ(viewersRunning(shell), 1);
  ASSERT_TRUE(waitUntil([&] { return spareStandsBy(shell); }));
  ASSERT_EQ(viewersRunning(shell), 1) << "the spare is not a second viewer";
  const auto partial = largestCached(shell);
  ASSERT_GT(partial.second, 0);
  QSignalSpy exited(&shell.player->window(), &mainPlayer::exited);
  ASSERT_TRUE(waitUntil([&] { return desktop().focusTitle() == kMain; })) << desktop().focusTitle();
  desktop().key("alt+F4");
  ASSERT_TRUE(waitUntil([&] { return !exited.isEmpty(); }, 30000)) << "Alt+F4 on the main window did not exit";
  EXPECT_TRUE(waitUntil([&] { return desktop().windowsOf(::getpid()).empty(); }))
      << desktop().windowsOf(::getpid()).size() << " windows of the player stay";
  EXPECT_TRUE(waitUntil([&] { return viewerProcessesLeft() == 0; })) << "the viewer or its spare lives on";
  // The partial title stays for the next start to resume.
  EXPECT_GE(QFileInfo(partial.first).size(), partial.second);
}

// The real program, started as a desktop starts it: the window manager's close and the session's
// SIGTERM both end it cleanly.
class ProgramOnDesktopTest : public ManagedDesktopTest {
 protected:
  std::unique_ptr<ChildProcess> startSignedIn() {
    const QString home = home_.path();
    QDir().mkpath(home + "/config/zelto");
    QFile ini(home + "/config/zelto/zelto.ini");
    EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(headend->zeltoIni(home + "/movies"));
    ini.close();
    ChildProcess::Options o;
    o.captureOutput = false;  // nobody would drain the pipe while the test waits on the screen
    const std::pair<const char*, const char*> folders[] = {
        {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"}, {"XDG_STATE_HOME", "state"}, {"XDG_CACHE_HOME", "cache"}};
    for (const auto& [name, dir] : folders) o.env.push_back(std::string(name) + "=" + (home + "/" + dir).toStdString());
    o.env.push_back("HOME=" + home.toStdString());
    o.env.push_back("DISPLAY=" + desktop().display());
    o.env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home + "/no-bus").toStdString());
    auto player = std::make_unique<ChildProcess>(std::vector<std::string>{KELVO_BIN_DIR "/kelvo-player"}, o);
    EXPECT_TRUE(waitUntil([&] { return desktop().focusTitle() == "_Login"; }, 60000)) << desktop().focusTitle();
    desktop().type("demo\tdemo\tdemo\n");
    EXPECT_TRUE(waitUntil([&] { return desktop().onTop(kGuide); }, 90000)) << "no guide after the sign-in";
    return player;
  }

  QTemporaryDir home_;
};

TEST_F(ProgramOnDesktopTest, AltF4OnTheGuideHidesItAndOnTheMainWindowExits) {
  auto player = startSignedIn();
  // Alt+F4 goes to the window with the focus: the guide's, once it has taken it (on top comes first).
  ASSERT_TRUE(waitUntil([&] { return desktop().focusTitle() == kGuide; })) << desktop().focusTitle();
  desktop().key("alt+F4");
  ASSERT_TRUE(waitUntil([&] { return !desktop().find(kGuide); })) << "Alt+F4 left the guide";
  ASSERT_TRUE(waitUntil([&] { return desktop().focusTitle() == kMain; })) << desktop().focusTitle();
  desktop().key("alt+F4");
  const auto code = player->exitCode(std::chrono::seconds(30));
  ASSERT_TRUE(code.has_value()) << "the player lives on after its main window closed";
  EXPECT_EQ(*code, 0);
  EXPECT_TRUE(desktop().windowsOf(player->pid()).empty());
}

TEST_F(ProgramOnDesktopTest, SigtermEndsThePlayerCleanly) {
  auto player = startSignedIn();
  player->signal(SIGTERM);
  const auto code = player->exitCode(std::chrono::seconds(30));
  ASSERT_TRUE(code.has_value()) << "SIGTERM killed the player instead of ending it";
  EXPECT_EQ(*code, 0);
}

// ---- what is on the screen around each change, looked at every 20 ms ----------------------------

namespace {

// Every window of the shell that shows from now on is handed to the sampler by its title before it
// is mapped (the show event comes first), so its first moments on the screen are looked at too.
class WatchShownWindows : public QObject {
 public:
  explicit WatchShownWindows(kelvotest::XScreenSampler& sampler) : sampler_(sampler) { qApp->installEventFilter(this); }
  ~WatchShownWindows() override { qApp->removeEventFilter(this); }
  void watch(QWidget* w, const QString& name) { sampler_.watchWindow(name.toStdString(), w->winId()); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (w->isWindow() && !w->windowTitle().isEmpty()) watch(w, w->windowTitle());
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  kelvotest::XScreenSampler& sampler_;
};

// The part of the screen a window covers now.
QRect onScreen(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

}  // namespace

// Composited: xcompmgr runs beside openbox (translucent overlays); else the bare X server shows
// every window opaque as the shell paints it.
template <bool Composited>
class ScreenLooksSuite : public DesktopSuite<true> {
 protected:
  static void SetUpTestSuite() {
    DesktopSuite<true>::SetUpTestSuite();
    std::string error;
    if (Composited && !desktop().startCompositor(&error)) ADD_FAILURE() << error;
  }
  static void TearDownTestSuite() {
    desktop().stopCompositor();
    DesktopSuite<true>::TearDownTestSuite();
  }

  void overlaysArePaintedAndPauseKeepsThePicture() {
    ShellUnderTest shell;
    signIn(shell, *headend);
    mainPlayer& window = shell.player->window();
    kelvotest::XScreenSampler sampler(desktop().display(), 20);
    ASSERT_TRUE(sampler.ok());
    WatchShownWindows shown(sampler);
    shown.watch(window.exitbutton(), "exit");
    shown.watch(window.navigationBar(), "navigation");
    shown.watch(window.menuButton(), "menu_button");

    ASSERT_TRUE(shell.openPage("catalogue.html"));
    auto notes = shell.watchViewer();
    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(clickItem(shell, "vod-free"));
    ASSERT_TRUE(ShellUnderTest::notice(*notes, winmsg::WM_VIEWER_DURATION).has_value());
    ASSERT_GE(kelvotest::PictureWatch::untilPicture(*shell.player, since, {}), 0) << "no picture came";

    // The mouse brings the bar and the menu button over the picture.
    desktop().moveTo(900, 500);
    desktop().moveTo(960, 540);
    navigation* bar = window.navigationBar();
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && desktop().find("navigation").has_value(); }));
    kelvotest::pump(1000);

    // Pause with a real click: the middle of the picture area is looked at from just before.
    const QRect area = onScreen(window.h264Screen());
    const QRect middle = area.adjusted(area.width() / 5, area.height() / 5, -area.width() / 5, -area.height() / 5);
    sampler.watchArea("paused picture", middle.x(), middle.y(), middle.width(), middle.height());
    clickWidget(bar->pause_button());
    ASSERT_TRUE(waitUntil([&] { return kelvotest::viewerOf(*shell.player).PlayerCurrentStatus() == h264Player::Status::Paused; }));
    kelvotest::pump(1500);
    EXPECT_TRUE(window.holdsPicture());
    EXPECT_GT(shell.pictureColours(), kelvotest::PictureWatch::kPictureColours)
        << "the paused picture area shows no picture";

    // A two-line message over the paused picture: each line whole, and nothing of it left once it closed.
    const QImage before = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QString text = QStringLiteral("Start Downloading Concert (download)\r\nVideo is ready for playing after 5% download");
    General::showMessage(text);
    popupwindow* popup = General::currentPopup();
    ASSERT_NE(popup, nullptr);
    const QRect box = onScreen(popup);
    const QFontMetrics m(popup->Label1()->font());
    for (const QString& line : text.split("\r\n")) EXPECT_LE(m.horizontalAdvance(line), popup->Label1()->width()) << line.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !General::currentPopup(); }, 10000)) << "the message stays";
    kelvotest::pump(500);
    const QImage after = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    int changed = 0, points = 0;
    for (int y = box.top(); y < box.bottom(); y += 8)
      for (int x = box.left(); x < box.right(); x += 8, ++points)
        changed += qAbs(qGray(before.pixel(x, y)) - qGray(after.pixel(x, y))) > 24 ? 1 : 0;
    EXPECT_LT(changed * 20, points) << changed << " of " << points << " points where the message was still differ";

    // The paused picture, from the click on pause to the click on play.
    const auto paused = sampler.look("paused picture");
    sampler.forget("paused picture");
    EXPECT_GT(paused.samples, 10);
    EXPECT_EQ(paused.blackSamples, 0) << "the paused picture went black in " << paused.blackSamples << " of "
                                      << paused.samples << " looks";

    // Play: the held picture goes once the new viewer draws.
    clickWidget(bar->play_button());
    ASSERT_TRUE(ShellUnderTest::notice(*notes, winmsg::WM_VIEWER_POSITION, 30000).has_value());
    EXPECT_TRUE(waitUntil([&] { return !window.holdsPicture(); }, 10000));
    kelvotest::pump(500);

    for (const char* name : {"exit", "navigation", "menu_button", "Message"}) {
      const auto look = sampler.look(name);
      EXPECT_GT(look.samples, 0) << name << " was never seen";
      EXPECT_EQ(look.blackSamples, 0) << name << " was a black box in " << look.blackSamples << " of " << look.samples
                                      << " looks (worst share of black " << look.worstShare << ")";
    }
  }
};

using BareScreenLooksTest = ScreenLooksSuite<false>;
using CompositedScreenLooksTest = ScreenLooksSuite<true>;

TEST_F(BareScreenLooksTest, OverlaysArePaintedBeforeTheyShowAndPauseKeepsThePicture) {
  overlaysArePaintedAndPauseKeepsThePicture();
}

TEST_F(CompositedScreenLooksTest, OverlaysArePaintedBeforeTheyShowAndPauseKeepsThePicture) {
  overlaysArePaintedAndPauseKeepsThePicture();
}
