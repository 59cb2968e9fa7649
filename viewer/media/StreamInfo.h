// What a stream's information blocks tell the decoders.
#pragma once

#include <cstdint>
#include <vector>

namespace VidarinCore {

struct VideoStreamInfo {
  double timeBase = 0.0;  // seconds per timestamp tick of the video units
  int decoderTimeBaseNum = 0;
  int decoderTimeBaseDen = 0;
  int bitsPerSample = 0;
  int bFrameDelay = 0;
  std::vector<std::uint8_t> config;  // decoder configuration bytes, possibly empty
};

enum class AudioCodec { Aac, Mp3, Ac3 };

// The selector of the audio information block: 2 layer 3, 3 AC-3, anything else AAC.
inline AudioCodec audioCodecFor(int selector) {
  return selector == 2 ? AudioCodec::Mp3 : selector == 3 ? AudioCodec::Ac3 : AudioCodec::Aac;
}

struct AudioStreamInfo {
  double timeBase = 0.0;
  int sampleRate = 0;
  int bitsPerSample = 0;
  std::vector<std::uint8_t> config;
  AudioCodec codec = AudioCodec::Aac;
};

}  // namespace VidarinCore
