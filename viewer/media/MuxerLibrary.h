// The muxing functions of libavformat, loaded when a recording first starts: a viewer that records
// nothing never loads the library and the thirty-odd libraries it brings (a fifth of its start-up).
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

namespace VidarinCore {

struct MuxerLibrary {
  decltype(&avformat_alloc_output_context2) allocOutput = nullptr;
  decltype(&avformat_new_stream) newStream = nullptr;
  decltype(&avformat_write_header) writeHeader = nullptr;
  decltype(&av_write_frame) writeFrame = nullptr;
  decltype(&av_write_trailer) writeTrailer = nullptr;
  decltype(&avformat_free_context) freeContext = nullptr;
  decltype(&avio_alloc_context) allocIo = nullptr;
  decltype(&avio_flush) flushIo = nullptr;
  decltype(&avio_context_free) freeIo = nullptr;

  // Loaded once per process; nullptr when the library or one of its functions cannot be had.
  static const MuxerLibrary* get();
};

}  // namespace VidarinCore
