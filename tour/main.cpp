// kelvo-tour: the demo. "--play" opens the player signed in to a demo headend for the subscriber to
// drive; "--out DIR" runs the screenshot tour and writes DIR/index.html.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "devkit/DemoHeadend.h"
#include "shell/session/forms/BrowserEngine.h"
#include "tour/DemoAccount.h"
#include "tour/DemoPlayer.h"
#include "tour/Tour.h"

namespace {

constexpr const char* kUsage =
    "usage: kelvo-tour --play [--movies DIR]   the player signed in to a demo headend, for you to drive\n"
    "       kelvo-tour --out DIR               the screenshot tour; writes DIR/index.html and DIR/screenshots\n";

int play(const DemoAccount& account, const QString& movies) {
  kelvotest::DemoHeadend headend;
  QString error;
  if (!headend.start({}, &error)) {
    std::fprintf(stderr, "kelvo-tour: the demo headend did not start: %s\n", qPrintable(error));
    return 1;
  }
  // The local player uses the desktop's sound here; a real subscriber is listening.
  DemoPlayer player(headend, {QString(), movies});
  if (!player.signIn(account)) {
    std::fprintf(stderr, "kelvo-tour: the player did not reach the guide\n");
    return 1;
  }
  std::printf("kelvo-tour: signed in as \"%s\" of \"%s\" in %lld ms; close the player to end the demo\n",
              qPrintable(account.user), qPrintable(account.provider), static_cast<long long>(player.signInMs()));
  std::fflush(stdout);
  QObject::connect(&player.player().window(), &mainPlayer::exited, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  return QApplication::exec();
}

int tour(const DemoAccount& account, const QString& out) {
  Tour tour(out, account);
  const bool ran = tour.run();
  std::printf("kelvo-tour: page %s\n", qPrintable(tour.pagePath()));
  for (const TourReport::Figure& f : tour.report().figures())
    std::printf("  %-46s %s\n", qPrintable(f.name), qPrintable(f.value));
  const QStringList missing = tour.report().notShownTitles();
  if (!missing.isEmpty()) std::printf("kelvo-tour: not shown: %s\n", qPrintable(missing.join(QStringLiteral(", "))));
  return ran ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool playMode = false;
  QString out, movies;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--play")) {
      playMode = true;
    } else if (!std::strcmp(argv[i], "--out") && i + 1 < argc) {
      out = QString::fromLocal8Bit(argv[++i]);
    } else if (!std::strcmp(argv[i], "--movies") && i + 1 < argc) {
      movies = QString::fromLocal8Bit(argv[++i]);
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (playMode == !out.isEmpty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The account comes from the demo headend's own configuration, never from a command line.
  const DemoAccount account = DemoAccount::fromConfigFile(QStringLiteral(KELVO_SOURCE_DIR "/headend/demo.conf"));
  if (!account.isComplete()) {
    std::fputs("kelvo-tour: headend/demo.conf names no [user] account\n", stderr);
    return 1;
  }

  // As the shell itself: on xcb (the viewer draws into an X11 window of ours), the browser prepared.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  BrowserEngine::prepare();
  QApplication app(argc, argv);
  BrowserEngine::tune();
  app.setApplicationName(QStringLiteral("kelvo-player"));
  app.setQuitOnLastWindowClosed(false);
  return playMode ? play(account, movies) : tour(account, out);
}
