// libmpv's functions, loaded the first time the local player is needed.
#include "shell/local/forms/MpvLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace {

// The soname of the client interface this program was built against; a library of another major
// version would not keep the same calls.
QByteArray sonameBuiltAgainst() { return "libmpv.so." + QByteArray::number(MPV_CLIENT_API_VERSION >> 16); }

struct Loaded {
  MpvLibrary functions;
  bool ok = false;
  QString error;
};

template <typename F>
bool resolve(void* handle, const char* name, F& into) {
  into = reinterpret_cast<F>(dlsym(handle, name));
  return into != nullptr;
}

Loaded load() {
  Loaded result;
  const QByteArray soname = sonameBuiltAgainst();
  // Never unloaded: mpv's threads and the media libraries stay in the process once started.
  void* handle = dlopen(soname.constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    result.error = QStringLiteral("%1 could not be loaded: %2").arg(QString::fromLatin1(soname), QString::fromLocal8Bit(dlerror()));
    return result;
  }
  MpvLibrary& f = result.functions;
  const char* missing = nullptr;
  if (!resolve(handle, "mpv_create", f.create)) missing = "mpv_create";
  else if (!resolve(handle, "mpv_initialize", f.initialize)) missing = "mpv_initialize";
  else if (!resolve(handle, "mpv_terminate_destroy", f.terminateDestroy)) missing = "mpv_terminate_destroy";
  else if (!resolve(handle, "mpv_set_option_string", f.setOptionString)) missing = "mpv_set_option_string";
  else if (!resolve(handle, "mpv_observe_property", f.observeProperty)) missing = "mpv_observe_property";
  else if (!resolve(handle, "mpv_set_wakeup_callback", f.setWakeupCallback)) missing = "mpv_set_wakeup_callback";
  else if (!resolve(handle, "mpv_wait_event", f.waitEvent)) missing = "mpv_wait_event";
  else if (!resolve(handle, "mpv_command_async", f.commandAsync)) missing = "mpv_command_async";
  else if (!resolve(handle, "mpv_set_property_async", f.setPropertyAsync)) missing = "mpv_set_property_async";
  else if (!resolve(handle, "mpv_error_string", f.errorString)) missing = "mpv_error_string";
  if (missing) {
    result.error = QStringLiteral("%1 has no %2").arg(QString::fromLatin1(soname), QString::fromLatin1(missing));
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace

const MpvLibrary* MpvLibrary::get(QString* error) {
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] { loaded = load(); });
  if (!loaded.ok && error) *error = loaded.error;
  return loaded.ok ? &loaded.functions : nullptr;
}
