// Opening a decoder of the decoder library with a stream's configuration bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace VidarinCore {

// A decoder context for `id`, with `config` as its extra data and whatever `configure` sets, opened
// together with the frame and packet it decodes through; false (and nothing allocated) on failure.
bool openDecoder(AVCodecID id, const std::vector<std::uint8_t>& config,
                 const std::function<void(AVCodecContext&)>& configure, AVCodecContext*& context, AVFrame*& frame,
                 AVPacket*& packet);

}  // namespace VidarinCore
