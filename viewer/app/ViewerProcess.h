// Start-up and exit of the viewer process: message window, WM_VIEWER_STARTED, the controller, the
// message loop, and WM_VIEWER_ACTIVE 0 as the last word.
#pragma once

namespace VidarinCore {

// The whole life of the process; returns its exit code. SIGTERM and SIGINT end the loop cleanly.
int runViewerProcess(int argc, const char* const* argv);

}  // namespace VidarinCore
