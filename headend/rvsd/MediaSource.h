// One media file opened for serving: its announced stream information and its units in decoding
// order, H.264 rewritten to Annex B with SPS and PPS before every key frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rvs/RVSAInfoPacket.h"
#include "rvs/RVSVInfoPacket.h"

struct AVFormatContext;
struct AVBSFContext;
struct AVPacket;

namespace kelvo::rvsd {

// One coded unit as the server sends it: a whole access unit (split into RVS units later).
struct MediaUnit {
  bool video = false;
  bool key = false;
  // Presentation time in ticks of the stream's time base, counted from the start of the title.
  std::int64_t ticks = 0;
  double seconds = 0.0;
  std::vector<std::uint8_t> bytes;
};

class MediaSource {
 public:
  enum class Read { Unit, End, Error };

  // Opens the file and checks it holds H.264 video; nullptr with a reason otherwise.
  static std::unique_ptr<MediaSource> open(const std::string& path, std::string& error);
  ~MediaSource();
  MediaSource(const MediaSource&) = delete;
  MediaSource& operator=(const MediaSource&) = delete;

  double durationSeconds() const { return duration_; }
  bool hasAudio() const { return audioIndex_ >= 0; }
  void describeVideo(ServerCore::RVSInfoPackets::RVSVInfoPacket& info) const;
  void describeAudio(ServerCore::RVSInfoPackets::RVSAInfoPacket& info) const;
  // Ticks of each stream's time base in `seconds` (live channels shift every loop by this).
  std::int64_t videoTicks(double seconds) const;
  std::int64_t audioTicks(double seconds) const;

  // The next unit in decoding order.
  Read next(MediaUnit& unit);
  // Positions reading at the video key frame at or before `seconds`; later units before that key
  // frame are skipped by next(). False when the file cannot seek there.
  bool seek(double seconds);
  // Reads the video key frame at or before `seconds` (trick play); Read::End past the last one.
  Read keyFrameAtOrBefore(double seconds, MediaUnit& unit);

 private:
  MediaSource() = default;
  Read readPacket(AVPacket* packet);
  bool seekIndexed(double seconds);
  bool seekByScan(double seconds);
  bool fillUnit(AVPacket* packet, bool video, MediaUnit& unit);

  AVFormatContext* format_ = nullptr;
  AVBSFContext* annexB_ = nullptr;
  AVPacket* packet_ = nullptr;
  int videoIndex_ = -1;
  int audioIndex_ = -1;
  std::int32_t audioCodec_ = 0;
  double duration_ = 0.0;
  std::int64_t startMicros_ = 0;  // the container's start time: titles count from 0
  bool waitForKey_ = true;        // after open or a seek, units before the first key frame are dropped
  // MPEG-TS has no index and its timestamp search lands a key frame late: seek by byte position.
  bool scanSeek_ = false;
};

}  // namespace kelvo::rvsd
