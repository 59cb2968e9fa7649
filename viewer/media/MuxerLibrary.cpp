// Loads libavformat's muxing functions on first use.
#include "viewer/media/MuxerLibrary.h"

#include <dlfcn.h>

#include <string>

#include "viewer/media/LogFile.h"

namespace VidarinCore {

namespace {

// The library of the same major version as the headers this was built with.
const std::string kLibrary = "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR);

template <typename F>
bool find(void* library, const char* name, F& into) {
  into = reinterpret_cast<F>(::dlsym(library, name));
  return into != nullptr;
}

MuxerLibrary* load() {
  void* library = ::dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    logLine(("recording: " + kLibrary + " cannot be loaded").c_str());
    return nullptr;
  }
  static MuxerLibrary api;
  const bool all = find(library, "avformat_alloc_output_context2", api.allocOutput) &&
                   find(library, "avformat_new_stream", api.newStream) &&
                   find(library, "avformat_write_header", api.writeHeader) &&
                   find(library, "av_write_frame", api.writeFrame) &&
                   find(library, "av_write_trailer", api.writeTrailer) &&
                   find(library, "avformat_free_context", api.freeContext) &&
                   find(library, "avio_alloc_context", api.allocIo) && find(library, "avio_flush", api.flushIo) &&
                   find(library, "avio_context_free", api.freeIo);
  if (!all) {
    logLine(("recording: " + kLibrary + " lacks a muxing function").c_str());
    return nullptr;  // the library stays loaded: a second try would find the same
  }
  return &api;
}

}  // namespace

const MuxerLibrary* MuxerLibrary::get() {
  static const MuxerLibrary* const api = load();
  return api;
}

}  // namespace VidarinCore
