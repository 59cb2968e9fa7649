// Opening a decoder of the decoder library with a stream's configuration bytes.
#include "viewer/media/OpenDecoder.h"

#include <cstring>

extern "C" {
#include <libavutil/mem.h>
}

namespace VidarinCore {

bool openDecoder(AVCodecID id, const std::vector<std::uint8_t>& config,
                 const std::function<void(AVCodecContext&)>& configure, AVCodecContext*& context, AVFrame*& frame,
                 AVPacket*& packet) {
  const AVCodec* codec = avcodec_find_decoder(id);
  if (!codec) return false;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return false;
  configure(*c);
  bool ok = true;
  if (!config.empty()) {
    // The library reads a little past the end of extra data, so it wants zeroed padding there.
    c->extradata = static_cast<uint8_t*>(av_mallocz(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    ok = c->extradata != nullptr;
    if (ok) {
      std::memcpy(c->extradata, config.data(), config.size());
      c->extradata_size = static_cast<int>(config.size());
    }
  }
  AVFrame* f = ok && avcodec_open2(c, codec, nullptr) >= 0 ? av_frame_alloc() : nullptr;
  AVPacket* p = f ? av_packet_alloc() : nullptr;
  if (!p) {
    av_frame_free(&f);
    avcodec_free_context(&c);
    return false;
  }
  context = c;
  frame = f;
  packet = p;
  return true;
}

}  // namespace VidarinCore
