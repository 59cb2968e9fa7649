// The timeshift settings the viewer reads from the subscriber's player.ini ([Playback]) and the
// folder of its store file.
#pragma once

#include <string>

#include "viewer/media/TimeshiftStore.h"

namespace VidarinCore {

struct TimeshiftSettings {
  bool enabled = true;
  TimeshiftStore::Limits limits;
  // $XDG_CACHE_HOME/kelvo (or ~/.cache/kelvo); empty when neither is known.
  std::string directory;
};

// `timeshift=false` turns it off; `timeshiftSeconds` and `timeshiftMegabytes` bound the store,
// `timeshiftMemoryMegabytes` the part of it kept in memory (0: all on the file). A missing file or key keeps the
// default, a value that is no positive number too.
TimeshiftSettings parseTimeshiftSettings(const std::string& iniText);
// The player's settings file under $XDG_CONFIG_HOME (or ~/.config), and the cache folder.
TimeshiftSettings readTimeshiftSettings();

}  // namespace VidarinCore
