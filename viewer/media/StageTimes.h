// CPU time the picture path spends in each of its stages, for the benchmark: off unless the
// environment names a report file (then every stage costs two reads of the thread's CPU clock).
#pragma once

#include <cstdint>

namespace VidarinCore {

enum class Stage {
  Decode,   // the video decoder, without handing its pictures on
  Scale,    // a picture into the ring: scaled to its place in the window, or copied
  Convert,  // YUV to the window's pixels (or the upload of YUV planes to a texture)
  Compose,  // clearing around the picture and putting it together with the text
  Overlay,  // volume, digits, statistics and trick-play texts
  Present,  // handing the finished picture to the X server
  Sound,    // decoding the sound
  kCount
};

class StageTimes {
 public:
  // The variable naming the report file.
  static constexpr const char* kVariable = "KELVO_VIEWER_STAGES";

  static bool enabled();
  // CPU time of the calling thread, nanoseconds.
  static std::int64_t threadNanos();
  static void add(Stage stage, std::int64_t nanos);
  // A picture reached the window; the first starts the span the report covers.
  static void pictureShown();
  // Writes the table to the named file: per stage the CPU milliseconds a picture and the share of a
  // core, beside the whole process's CPU over the same span. Nothing when off.
  static void report();

  // Measures one stage of the calling thread for its lifetime.
  class Scope {
   public:
    explicit Scope(Stage stage) : stage_(stage), start_(enabled() ? threadNanos() : -1) {}
    ~Scope() {
      if (start_ >= 0) add(stage_, threadNanos() - start_);
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Stage stage_;
    std::int64_t start_;
  };
};

}  // namespace VidarinCore
