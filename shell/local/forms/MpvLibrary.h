// libmpv's functions, loaded the first time the local player is needed.
#pragma once

#include <mpv/client.h>

#include <QString>

// The library and the media libraries it brings hold tens of MiB of memory from the moment they are
// loaded; a shell that only shows the guide and plays streams through the viewer never uses them.
struct MpvLibrary {
  decltype(&mpv_create) create = nullptr;
  decltype(&mpv_initialize) initialize = nullptr;
  decltype(&mpv_terminate_destroy) terminateDestroy = nullptr;
  decltype(&mpv_set_option_string) setOptionString = nullptr;
  decltype(&mpv_observe_property) observeProperty = nullptr;
  decltype(&mpv_set_wakeup_callback) setWakeupCallback = nullptr;
  decltype(&mpv_wait_event) waitEvent = nullptr;
  decltype(&mpv_command_async) commandAsync = nullptr;
  decltype(&mpv_set_property_async) setPropertyAsync = nullptr;
  decltype(&mpv_error_string) errorString = nullptr;

  // The library, loaded on the first call and kept; nullptr (and the reason in `error`) when it
  // cannot be loaded or lacks a function.
  static const MpvLibrary* get(QString* error = nullptr);
};
