// How long a channel change takes in the real shell against the reference headend on loopback: from
// the key (Page Down / Page Up, or Enter after a typed number) to the next channel's first picture
// in the picture area; beside it ffplay's first picture of the same channel's media, served to it
// over loopback HTTP by this program, from the process start.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/shell/MedianLine.h"
#include "devkit/FloorView.h"
#include "devkit/PictureWatch.h"
#include "tests/shell/app/support/ShellUnderTest.h"
#include "winmsg/Messages.h"

using kelvotest::DemoHeadend;
using kelvotest::PictureWatch;
using kelvotest::ShellUnderTest;
using kelvotest::waitUntil;

namespace {

constexpr int kRuns = 6;  // each figure is the median of this many
// A picture shows once this many colours are in the area (the resting colour alone is one).
constexpr int kPictureColours = 20;
// ffplay's window: the size of the channel's picture, at the screen's top-left corner.
constexpr int kFfplayWidth = 1280, kFfplayHeight = 720;

void print(const char* what, const std::vector<double>& ms) { shellbench::printMedian(62, what, ms); }

int colours(const QRect& area) {
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  QSet<QRgb> seen;
  for (int y = area.top(); y < area.bottom(); y += 7)
    for (int x = area.left(); x < area.right(); x += 7) seen.insert(shot.pixel(x, y));
  return int(seen.size());
}

// Milliseconds from the key to the first picture of the viewer started for it (-1 after 30 s). The
// old channel's last picture stays in the picture area until the new viewer draws: the area is
// sampled when the new viewer announces itself (the old one has gone by then), and the new
// channel's picture is what differs from that.
double zap(ShellUnderTest& shell, const std::function<void()>& key) {
  h264Player& viewer = kelvotest::viewerOf(*shell.player);
  QVector<QRgb> held;
  QObject context;
  QObject::connect(&viewer, &h264Player::notification, &context, [&](quint64 message, qint64, qint64) {
    if (message == winmsg::WM_VIEWER_STARTED && held.isEmpty()) held = PictureWatch::sample(*shell.player);
  });
  QElapsedTimer t;
  t.start();
  key();
  if (!waitUntil([&] { return !held.isEmpty(); }, 30000)) return -1;
  return double(PictureWatch::untilPicture(*shell.player, t, held));
}

// Serves one file over HTTP/1.0 on loopback to every client, as fast as the client reads.
class FileServer {
 public:
  explicit FileServer(const QString& path) {
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) body_ = f.readAll();
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
          request_[s] += s->readAll();
          if (!request_[s].contains("\r\n\r\n")) return;
          request_.remove(s);
          s->write("HTTP/1.0 200 OK\r\nContent-Type: video/mp2t\r\nContent-Length: " +
                   QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n");
          s->write(body_);
          s->disconnectFromHost();  // once everything is written
        });
      }
    });
    server_.listen(QHostAddress::LocalHost, 0);
  }
  bool ok() const { return server_.isListening() && !body_.isEmpty(); }
  QString url(const QString& name) const {
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(name);
  }

 private:
  QTcpServer server_;
  QByteArray body_;
  QHash<QTcpSocket*, QByteArray> request_;
};

// Milliseconds from ffplay's process start to its first picture in its window (-1 after 30 s).
double ffplayFirstPicture(const QString& url, const QStringList& extra) {
  QProcess ffplay;
  ffplay.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QStringList args = {"-loglevel", "quiet", "-noborder", "-left", "0", "-top", "0", "-x",
                      QString::number(kFfplayWidth), "-y", QString::number(kFfplayHeight)};
  args << extra << url;
  const QRect area(kFfplayWidth / 5, kFfplayHeight / 5, kFfplayWidth * 3 / 5, kFfplayHeight * 3 / 5);
  QElapsedTimer t;
  t.start();
  ffplay.start(QStringLiteral("ffplay"), args);
  const bool shown = ffplay.waitForStarted(10000) && waitUntil([&] { return colours(area) > kPictureColours; }, 30000);
  const double ms = shown ? double(t.elapsed()) : -1;
  ffplay.terminate();
  if (!ffplay.waitForFinished(5000)) ffplay.kill();
  // Until its window is gone from the screen.
  waitUntil([&] { return colours(area) <= 2; }, 5000);
  return ms;
}

}  // namespace

int main() {
  kelvotest::guiApp();
  DemoHeadend headend;
  QString error;
  if (!headend.start({}, &error)) {
    std::printf("bench_shell_zap: the headend did not start: %s\n", qPrintable(error));
    return 0;
  }
  std::vector<double> stepped, typed, ffplayDefault, ffplayTuned;
  {
    ShellUnderTest shell;
    if (!shell.signIn(headend, "demo", "demo") || !shell.click("ch-news")) {
      std::printf("bench_shell_zap: the shell did not reach a playing channel\n");
      return 0;
    }
    waitUntil([&] { return shell.pictureColours() > kPictureColours; }, 30000);
    QWidget* picture = shell.player->window().h264Screen();
    // Traced: these steps go from news to the looping channel file and back (on the desktop, Page
    // Down from news goes to sports: why the bench's differs is not known). The looping file's
    // first visit in a session starts a second viewer at the time of day (the slowest change).
    for (int i = 0; i < kRuns; ++i) {
      const Qt::Key key = i % 2 == 0 ? Qt::Key_PageDown : Qt::Key_PageUp;
      stepped.push_back(zap(shell, [&] { QTest::keyClick(picture, key); }));
      kelvotest::pump(1000);
    }
    for (int i = 0; i < kRuns; ++i) {
      const char digit = i % 2 == 0 ? '2' : '1';
      QTest::keyClick(picture, digit);
      kelvotest::pump(300);
      typed.push_back(zap(shell, [&] { QTest::keyClick(picture, Qt::Key_Return); }));
      kelvotest::pump(1000);
    }
    kelvotest::viewerOf(*shell.player).stopPlaying();
  }

  const QString media = DemoHeadend::sampleMedia() + QStringLiteral("/channel_1.ts");
  FileServer server(media);
  if (server.ok()) {
    kelvotest::pump(1000);  // the shell's windows are gone from the screen
    for (int i = 0; i < kRuns / 2; ++i) {
      ffplayDefault.push_back(ffplayFirstPicture(server.url("channel_1.ts"), {}));
      const QStringList tuned = {"-probesize", "32768", "-analyzeduration", "0", "-fflags", "nobuffer"};
      ffplayTuned.push_back(ffplayFirstPicture(server.url("channel_1.ts"), tuned));
    }
  }

  std::printf("== Zapping: key to the next live channel's first picture (%d runs, loopback) ==\n", kRuns);
  print("Page Down / Page Up (hit report, channel feed, viewer)", stepped);
  print("a typed channel number, from Enter", typed);
  print("ffplay, process start to first picture (same media, HTTP)", ffplayDefault);
  print("ffplay, probe tuned down (-probesize 32768 -analyzeduration 0)", ffplayTuned);
  // For the summary of bench/run.
  const double ffplay = shellbench::median(ffplayDefault);
  std::printf("figure\tshell: zap, Page Down to picture\t%.0f\tms\tffplay first picture, same media\t%.0f\tlower\n",
              shellbench::median(stepped), ffplay);
  std::printf("figure\tshell: zap, typed number to picture\t%.0f\tms\tffplay first picture, same media\t%.0f\tlower\n",
              shellbench::median(typed), ffplay);
  // The goals: a median channel change within a quarter second, none beyond 0.35 s.
  std::printf("figure\tshell: zap, Page Down to picture, median\t%.0f\tms\tgoal\t250\tlower\n",
              shellbench::median(stepped));
  std::printf("figure\tshell: zap, Page Down to picture, slowest\t%.0f\tms\tgoal\t350\tlower\n",
              stepped.empty() ? -1.0 : *std::max_element(stepped.begin(), stepped.end()));
  return 0;
}
