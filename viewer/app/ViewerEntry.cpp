// The viewer's entry sequence. The controller lives until the process ends and is never torn down:
// its worker threads end with the process.
#include "viewer/app/ViewerEntry.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "viewer/app/CommandLine.h"
#include "viewer/app/Outputs.h"
#include "viewer/app/StandbyInput.h"
#include "viewer/app/TimeshiftSettings.h"
#include "viewer/app/Vidarin.h"
#include "viewer/app/ViewerWindow.h"
#include "viewer/media/StageTimes.h"
#include "winmsg/ViewerContract.h"
#include "winmsg/MessageLoop.h"

namespace VidarinCore {

namespace {

// Process-wide state of the entry point.
std::atomic<winmsg::MessageLoop*> theLoop{nullptr};
volatile std::sig_atomic_t terminated = 0;
Vidarin* theController = nullptr;

void onTerminate(int) {
  terminated = 1;
  if (winmsg::MessageLoop* loop = theLoop.load()) loop->postQuit(0);
}

// The signals that end the viewer in order: the session ending, Ctrl+C, and the terminal that
// started the player closing.
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

void installSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = onTerminate;
  sigemptyset(&action.sa_mask);
  for (const int s : kEndingSignals) {
    struct sigaction was {};
    // Started under nohup, the viewer goes on when the terminal closes, as it was asked.
    if (s == SIGHUP && sigaction(s, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
  std::signal(SIGPIPE, SIG_IGN);  // a peer that went away is an error result, not the end of us
  // A recording that reaches the file size limit stops with what it has; the process goes on.
  std::signal(SIGXFSZ, SIG_IGN);
}

// Standing by: what needs no arguments is done now, then the arguments come on standard input.
// `given` keeps the strings the returned arguments were read from.
std::optional<ViewerArguments> standBy(const char* program, std::vector<std::string>& given) {
  // Blocked before anything can start a thread, so that every thread but this one leaves the
  // signals to it; they come through while it waits for input.
  sigset_t ending, before;
  sigemptyset(&ending);
  for (const int s : kEndingSignals) sigaddset(&ending, s);
  pthread_sigmask(SIG_BLOCK, &ending, &before);
  // Ours before SDL starts: it installs its own for signals still at their default.
  installSignalHandlers();
  prepareOutputsFromEnvironment();
  std::optional<std::vector<std::string>> words = readStandbyInput(STDIN_FILENO, terminated);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (!words || terminated) return std::nullopt;
  given = std::move(*words);
  std::vector<const char*> argv{program};
  for (const std::string& w : given) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  return parseCommandLine(static_cast<int>(argv.size()) - 1, argv.data());
}

}  // namespace

int runViewer(int argc, const char* const* argv) {
  std::vector<std::string> given;
  std::optional<ViewerArguments> args = isStandbyCommandLine(argc, argv) ? standBy(argv[0], given)
                                                                        : parseCommandLine(argc, argv);
  if (!args) return 0;
  installSignalHandlers();

  std::unique_ptr<winmsg::Endpoint> window = winmsg::Endpoint::create();
  if (!window) return 0;
  winmsg::MessageLoop loop(*window, [&loop](const winmsg::Message& m) {
    return viewerWindowProcedure(*theController, loop, m);
  });
  theLoop = &loop;
  if (terminated) loop.postQuit(0);

  winmsg::post(args->notifyWindow, winmsg::WM_VIEWER_STARTED, window->handle());
  // Created before the loop runs, so every command finds it.
  theController = new Vidarin(args->drawingWindow, args->notifyWindow, window->handle(), outputsFromEnvironment());
  const TimeshiftSettings timeshift = readTimeshiftSettings();
  if (timeshift.enabled) theController->enableTimeshift(timeshift.limits, timeshift.directory);
  if (const char* folder = std::getenv(winmsg::kRecordingFolderVariable)) theController->setRecordingFolder(folder);
  theController->openStream(args->urlTooLong ? nullptr : args->url.c_str(), args->startSeconds,
                            args->prebufferSeconds);

  const int code = loop.run();
  StageTimes::report();
  theLoop = nullptr;
  // The store's file has no name, so nothing of it outlives the process; its space goes back first
  // all the same, before the recording's last flush to a slow disk, which a SIGKILL may cut short.
  theController->releaseTimeshiftSpace();
  // A recording ends with the viewer, whichever way it was ended: its file is finished.
  theController->stopRecording();
  // Ended from outside, the viewer says nothing more, like a terminated process: the shell ends a
  // viewer this way only to start the next one, whose notifications must not be mixed with ours.
  if (!terminated) winmsg::postFinal(args->notifyWindow, winmsg::WM_VIEWER_ACTIVE, 0);
  return code;
}

}  // namespace VidarinCore
