// kelvo-player: the subscriber's shell. Signs in, shows the provider's guide and plays what is chosen.
#include <QApplication>
#include <QSettings>

#include <cstdio>

#include "shell/app/CommandLine.h"
#include "shell/app/DisplayCheck.h"
#include "shell/app/PlayerAssembly.h"
#include "shell/app/TerminationSignals.h"
#include "shell/guide/VolumeSettings.h"
#include "shell/session/ShellPaths.h"
#include "shell/session/forms/BrowserEngine.h"
#include "shell/session/forms/KeychainPasswordStore.h"
#include "winmsg/ViewerContract.h"

int main(int argc, char** argv) {
  // Answered before Qt starts, so they work without a display.
  if (const auto answer = answerCommandLine(argc, argv)) {
    std::fputs(answer->text.c_str(), stdout);
    return answer->exitCode;
  }
  if (reportDisplayProblem(argc, argv)) return 1;  // no X display, e.g. Wayland without XWayland
  // The viewer draws into an X11 window of ours, so the shell always runs on xcb (XWayland on Wayland).
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  BrowserEngine::prepare();
  QApplication app(argc, argv);
  BrowserEngine::tune();
  app.setApplicationName(QStringLiteral("kelvo-player"));
  app.setQuitOnLastWindowClosed(false);  // windows come and go during sign-in; ExitPlayer ends the run

  KeychainPasswordStore store;
  PlayerAssembly::Options options;
  options.settingsPath = ShellPaths::shellFile(QStringLiteral("zelto.ini"));
  options.window.cookiePath = ShellPaths::shellFile(QStringLiteral("cookie.Coo"));
  options.window.store = &store;
  // Beside the sound level in the user's own settings: "bitrateBackUp=true" under [Playback] turns it on.
  options.bitrateBackUp = QSettings(VolumeSettings::defaultPath(), QSettings::IniFormat)
                              .value(QLatin1String(winmsg::kPlaybackSection) + QStringLiteral("/bitrateBackUp"), false)
                              .toBool();
  PlayerAssembly player(options);
  QObject::connect(&player.window(), &mainPlayer::exited, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  // The session's end (or kill's default) runs the same exit as the Exit button, a question open or not.
  TerminationSignals termination;
  QObject::connect(&termination, &TerminationSignals::received, &player.window(), &mainPlayer::endSession);
  player.start();
  return app.exec();
}
