// Start-up and exit of the viewer process: message window, WM_VIEWER_STARTED, the controller, the
// message loop, and WM_VIEWER_ACTIVE 0 as the last word.
#pragma once

namespace VidarinCore {

// The whole life of the process; returns its exit code. SIGTERM and SIGINT end the loop cleanly.
// Started with `--standby` alone, it first does the start-up that needs no arguments and waits for
// them on standard input; ended, or left without a complete set, it exits 0 having posted nothing.
int runViewer(int argc, const char* const* argv);

}  // namespace VidarinCore
