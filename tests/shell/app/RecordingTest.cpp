// Recording a live channel in the real shell on the headend's news channel: Ctrl+R records about
// twenty seconds that ffprobe reads with picture and sound; a second recording whose viewer is
// killed midway is kept under its name, shows in the media library beside the first, plays there in
// the local player and is deleted from there after a question.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>

#include <QTemporaryDir>

#include <csignal>
#include <unistd.h>

#include "shell/library/Recordings.h"
#include "shell/session/forms/yesNoPopup.h"
#include "devkit/FloorView.h"
#include "tests/shell/app/support/HeadendSuite.h"
#include "devkit/PopupLog.h"
#include "tests/shell/app/support/ShellUnderTest.h"
#include "winmsg/ViewerContract.h"

using kelvotest::ShellUnderTest;
using kelvotest::waitUntil;

namespace {

struct Probed {
  double seconds = 0;
  int count = 0;
  QStringList streams;  // kinds, each once (a transport stream lists its streams under its programme too)
};

// What ffprobe, a program of its own, reads of the file.
Probed ffprobe(const QString& file) {
  QProcess p;
  p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                      QStringLiteral("format=duration,nb_streams:stream=codec_type"), QStringLiteral("-of"),
                                      QStringLiteral("default=noprint_wrappers=1"), file});
  p.waitForFinished(60000);
  Probed out;
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
    if (line.startsWith(QLatin1String("duration="))) out.seconds = line.mid(9).toDouble();
    if (line.startsWith(QLatin1String("nb_streams="))) out.count = line.mid(11).toInt();
    if (line.startsWith(QLatin1String("codec_type="))) out.streams << line.mid(11);
  }
  out.streams.removeDuplicates();
  out.streams.sort();
  return out;
}

// One variable of the environment a process was started with.
QString environmentOf(qint64 pid, const QByteArray& name) {
  QFile f(QStringLiteral("/proc/%1/environ").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray& entry : f.readAll().split('\0'))
    if (entry.startsWith(name + '=')) return QFile::decodeName(entry.mid(name.size() + 1));
  return {};
}

// Whether the process holds a file open that is deleted: its space is not given back yet.
bool holdsDeleted(qint64 pid, const QString& file) {
  const QString target = QFileInfo(file).absoluteFilePath() + QStringLiteral(" (deleted)");
  const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
  for (const QString& fd : QDir(fds).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
    char link[4096];
    const ssize_t n = ::readlink(QFile::encodeName(fds + u'/' + fd).constData(), link, sizeof link);
    if (n > 0 && QFile::decodeName(QByteArray(link, int(n))) == target) return true;
  }
  return false;
}

bool sameFolder(const QString& a, const QString& b) { return QDir::cleanPath(a) == QDir::cleanPath(b); }

}  // namespace

using RecordingTest = kelvotest::HeadendSuite<>;

TEST_F(RecordingTest, RecordsTheLiveChannelKeepsAKilledRecordingAndPlaysItFromTheLibrary) {
  ShellUnderTest shell;
  ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
  PlayerAssembly& player = *shell.player;
  ChannelRecording& recording = kelvotest::recordingOf(player);
  QSignalSpy finished(&recording, &ChannelRecording::finished);
  ASSERT_TRUE(shell.playLiveChannel("ch-news"));
  const QString channel = player.playback().snapshot().programme.mediaTitle;
  QWidget* picture = player.window().h264Screen();
  navigation* bar = player.window().navigationBar();
  ASSERT_NE(bar, nullptr);

  QTest::keyClick(picture, Qt::Key_R, Qt::ControlModifier);
  ASSERT_TRUE(waitUntil([&] { return recording.state() == ChannelRecording::State::Recording; }, 10000));
  EXPECT_EQ(kelvotest::viewerOf(player).PlayerCurrentStatus(), h264Player::Status::Playing) << "Ctrl+R is no rewind";
  const QString first = recording.filePath();
  EXPECT_TRUE(QFileInfo(first).fileName().startsWith(channel + QLatin1Char(' '))) << first.toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral(" \\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.rec\\.ts$")).match(first).hasMatch())
      << first.toStdString();
  ASSERT_TRUE(waitUntil([&] { return recording.lengthMs() >= 20000; }, 40000));
  // The bar, as the subscriber brings it up with the mouse, shows the mark and the length.
  QTest::mouseMove(picture, picture->rect().center());
  QTest::mouseMove(picture, picture->rect().center() + QPoint(0, 40));
  ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && bar->recording_mark()->isVisible(); }, 5000));
  EXPECT_TRUE(bar->recording_mark()->text().startsWith(QLatin1String("REC 0:2"))) << bar->recording_mark()->text().toStdString();
  EXPECT_TRUE(bar->record_button()->isVisible());
  kelvotest::screenshot("app-recording");
  QTest::keyClick(picture, Qt::Key_R, Qt::ControlModifier);
  ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 10000));
  EXPECT_EQ(recording.state(), ChannelRecording::State::Off);
  EXPECT_TRUE(waitUntil([&] { return !bar->recording_mark()->isVisible(); }, 3000));
  const Probed whole = ffprobe(first);
  EXPECT_NEAR(whole.seconds, 20.5, 2.5);
  EXPECT_EQ(whole.count, 2);
  EXPECT_EQ(whole.streams, (QStringList{QStringLiteral("audio"), QStringLiteral("video")}));

  // The second recording, by the bar's button; its viewer is killed midway.
  bar->record_button()->click();
  ASSERT_TRUE(waitUntil([&] { return recording.state() == ChannelRecording::State::Recording; }, 10000));
  const QString second = recording.filePath();
  EXPECT_NE(second, first);
  ASSERT_TRUE(waitUntil([&] { return recording.lengthMs() >= 8000; }, 30000));
  const qint64 pid = static_cast<WarmViewerSpawner&>(player.viewerSpawner()).processId();
  ASSERT_GT(pid, 0);
  ::kill(pid_t(pid), SIGKILL);
  ASSERT_TRUE(waitUntil([&] { return finished.size() == 2; }, 15000)) << "the killed viewer's recording is kept";
  EXPECT_TRUE(QFileInfo(second).size() > 0);
  EXPECT_TRUE(QDir(player.settings().mediaPath()).entryList({QLatin1String(winmsg::kRecordingWorkingPrefix) + u'*'}, QDir::Files | QDir::Hidden).isEmpty())
      << "no file is left under the viewer's own name";
  player.transport().stopClicked();

  // Both in the library, where the killed one plays in the local player.
  player.showLibrary();
  mediaLibrary* library = player.library();
  ASSERT_TRUE(library);
  ASSERT_TRUE(waitUntil([&] { return library->isPageLoaded(); }, 30000));
  const QList<MediaInfo>& titles = library->navigator().playlist();
  int killedAt = -1;
  QStringList shown;
  for (int i = 0; i < titles.size(); ++i) {
    shown << titles.at(i).videoFileName();
    if (titles.at(i).videoFileName() == QFileInfo(second).fileName()) killedAt = i;
  }
  EXPECT_TRUE(shown.contains(QFileInfo(first).fileName())) << shown.join(u'|').toStdString();
  ASSERT_GE(killedAt, 0) << shown.join(u'|').toStdString();
  library->navigator().playFromEntry(killedAt);
  MpvMediaControl& control = player.wmpPlayer();
  ASSERT_TRUE(waitUntil([&] { return control.playState() == MediaControl::PlayState::Playing; }, 20000));
  EXPECT_TRUE(waitUntil([&] { return control.currentPosition() >= 3.0; }, 20000)) << "it plays on";
  EXPECT_GT(control.duration(), 5.0);

  // Delete in the library asks, then takes the recording off the disk, even while it plays.
  player.showLibrary();
  library->navigator().pointAt(MediaLibraryNavigator::Section::Playlist, killedAt);
  QTest::keyClick(library, Qt::Key_Delete);
  ASSERT_TRUE(waitUntil([&] { return player.messages().openQuestion() != nullptr; }));
  QTest::mouseClick(player.messages().openQuestion()->YesControl(), Qt::LeftButton);
  EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(second); }));
  EXPECT_EQ(library->navigator().playlist().size(), shown.size() - 1) << "and out of the library";
  EXPECT_TRUE(QFileInfo::exists(first)) << "the other recording stays";
}

// The movie cache moves while a channel plays (its viewer and the spare were started with the old
// folder): the spare is replaced by one with the new folder, Ctrl+R records into the folder the
// library shows, and no move is made while that recording runs.
TEST_F(RecordingTest, AfterAMoveOfTheMovieCacheTheRecordingLandsInTheNewFolder) {
  ShellUnderTest shell;
  ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
  PlayerAssembly& player = *shell.player;
  ChannelRecording& recording = kelvotest::recordingOf(player);
  auto& process = static_cast<WarmViewerSpawner&>(player.viewerSpawner());
  QSignalSpy finished(&recording, &ChannelRecording::finished);
  kelvotest::PopupLog popups;
  ASSERT_TRUE(shell.playLiveChannel("ch-news"));
  ASSERT_TRUE(waitUntil([&] { return process.spareProcessId() > 0; }));
  const QString before = player.settings().mediaPath();

  QTemporaryDir volume;
  player.showCacheManager();
  ASSERT_TRUE(player.cacheManager()->changeDataPath(volume.path()));
  const QString moved = player.settings().mediaPath();
  ASSERT_FALSE(sameFolder(moved, before));
  EXPECT_TRUE(waitUntil([&] {
    const qint64 spare = process.spareProcessId();
    return spare > 0 && sameFolder(environmentOf(spare, winmsg::kRecordingFolderVariable), moved);
  }, 10000)) << "the spare standing by would record into the old folder";

  QWidget* picture = player.window().h264Screen();
  QTest::keyClick(picture, Qt::Key_R, Qt::ControlModifier);
  ASSERT_TRUE(waitUntil([&] { return recording.state() == ChannelRecording::State::Recording; }, 20000))
      << popups.texts.join(" | ").toStdString();
  const QString file = recording.filePath();
  EXPECT_TRUE(sameFolder(QFileInfo(file).absolutePath(), moved)) << file.toStdString();
  ASSERT_TRUE(waitUntil([&] { return recording.lengthMs() >= 3000; }, 20000));

  // No move while it records: the message says why and what to do, and the cache stays.
  QTemporaryDir other;
  EXPECT_FALSE(player.cacheManager()->changeDataPath(other.path()));
  EXPECT_TRUE(waitUntil([&] {
    return popups.saw(QStringLiteral("The movie cache cannot move while a channel is being recorded. Stop the "
                                     "recording (Ctrl+R), then move the movie cache."));
  })) << popups.texts.join(" | ").toStdString();
  EXPECT_TRUE(sameFolder(player.settings().mediaPath(), moved));
  EXPECT_EQ(recording.state(), ChannelRecording::State::Recording);

  QTest::keyClick(picture, Qt::Key_R, Qt::ControlModifier);
  ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 10000)) << "the recording was lost";
  EXPECT_GE(ffprobe(file).seconds, 2.0);
  EXPECT_TRUE(QDir(before).entryList({QLatin1String(winmsg::kRecordingWorkingPrefix) + u'*'}, QDir::Files | QDir::Hidden).isEmpty())
      << "written into the old folder";
}

// Delete in the library while the recording is being written: the recording stops first, and the
// file and its space are gone (no viewer writes on into the deleted file).
TEST_F(RecordingTest, DeletingTheRecordingBeingWrittenStopsItAndFreesItsSpace) {
  ShellUnderTest shell;
  ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
  PlayerAssembly& player = *shell.player;
  ChannelRecording& recording = kelvotest::recordingOf(player);
  QSignalSpy finished(&recording, &ChannelRecording::finished);
  ASSERT_TRUE(shell.playLiveChannel("ch-news"));
  QTest::keyClick(player.window().h264Screen(), Qt::Key_R, Qt::ControlModifier);
  ASSERT_TRUE(waitUntil([&] { return recording.lengthMs() >= 3000; }, 20000));
  const QString file = recording.filePath();
  const qint64 viewer = static_cast<WarmViewerSpawner&>(player.viewerSpawner()).processId();

  player.showLibrary();
  mediaLibrary* library = player.library();
  ASSERT_TRUE(library);
  ASSERT_TRUE(waitUntil([&] { return library->isPageLoaded(); }, 30000));
  int at = -1;
  const QList<MediaInfo>& titles = library->navigator().playlist();
  for (int i = 0; i < titles.size(); ++i)
    if (titles.at(i).videoFileName() == QFileInfo(file).fileName()) at = i;
  ASSERT_GE(at, 0) << "the growing recording is not listed";
  const qsizetype listed = titles.size();
  library->navigator().pointAt(MediaLibraryNavigator::Section::Playlist, at);
  QTest::keyClick(library, Qt::Key_Delete);
  ASSERT_TRUE(waitUntil([&] { return player.messages().openQuestion() != nullptr; }));
  QTest::mouseClick(player.messages().openQuestion()->YesControl(), Qt::LeftButton);
  EXPECT_TRUE(waitUntil([&] { return library->navigator().playlist().size() == listed - 1; })) << "still listed";
  EXPECT_FALSE(QFileInfo::exists(file));
  EXPECT_TRUE(waitUntil([&] { return recording.state() == ChannelRecording::State::Off; }, 10000))
      << "the recording goes on";
  EXPECT_TRUE(waitUntil([&] { return !holdsDeleted(viewer, file); }, 10000)) << "the viewer writes on into the deleted file";
  kelvotest::pump(1000);
  EXPECT_FALSE(QFileInfo::exists(file)) << "the file came back";
  EXPECT_TRUE(finished.isEmpty()) << "a deleted recording was handed to the library";
}
