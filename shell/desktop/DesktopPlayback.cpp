// Anchors the playback interface's virtual table in the desktop library.
#include "shell/desktop/DesktopPlayback.h"

DesktopPlayback::~DesktopPlayback() = default;
