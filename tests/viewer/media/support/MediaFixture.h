// Test titles made with the ffmpeg command line, read back unit by unit as the server would send them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/media/StreamInfo.h"

namespace MediaFixture {

// Makes (once per test run) a file in the test output folder from ffmpeg arguments (separated by
// blanks; none may contain one); returns its path.
std::string makeTitle(const std::string& name, const std::string& ffmpegArgs);

struct Unit {
  bool video = false;
  std::int64_t timestamp = 0;  // ticks of its stream's time base
  std::vector<std::uint8_t> data;
};

struct Title {
  bool hasVideo = false;
  bool hasAudio = false;
  VidarinCore::VideoStreamInfo video;
  VidarinCore::AudioStreamInfo audio;
  std::vector<Unit> units;  // in file order
};

// Reads every packet of the file; video units carry presentation times, as the server sends them.
Title readTitle(const std::string& path);

// Dominant frequency of 16-bit stereo samples (left channel), by counting rising zero crossings.
double toneFrequency(const std::vector<std::int16_t>& stereo, int rate);

}  // namespace MediaFixture
