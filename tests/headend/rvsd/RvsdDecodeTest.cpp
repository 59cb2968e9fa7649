// What kelvo-rvsd sends decodes with FFmpeg exactly as announced: H.264 with the Annex B
// configuration, split access units joined, and each sample title's own tone.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/RvsdServer.h"
#include "tests/support/ReadWithin.h"
#include "viewer/rvs/RVSReceiverEngine.h"

namespace {

using RVSReceiver::RVSReceiverEngine;
using ServerCore::RVSPacket;
using ServerCore::RVSInfoPackets::RVSAInfoPacket;

// Owns one decoder context plus a reusable frame and packet, all released in the destructor; the
// context stays null until open() is called.
struct Decoder {
  AVCodecContext* context = nullptr;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  ~Decoder() {
    avcodec_free_context(&context);
    av_frame_free(&frame);
    av_packet_free(&packet);
  }
  // With a positive length the config becomes the codec's extradata, copied into a zeroed buffer
  // that carries FFmpeg's required input padding; with length 0 no extradata is set. The result is
  // true only when avcodec_open2 succeeds.
  bool open(AVCodecID id, const std::uint8_t* config, int length) {
    const AVCodec* codec = avcodec_find_decoder(id);
    context = avcodec_alloc_context3(codec);
    if (length > 0) {
      context->extradata = static_cast<std::uint8_t*>(av_mallocz(static_cast<std::size_t>(length) + AV_INPUT_BUFFER_PADDING_SIZE));
      std::memcpy(context->extradata, config, static_cast<std::size_t>(length));
      context->extradata_size = length;
    }
    return avcodec_open2(context, codec, nullptr) == 0;
  }
  // Sends one unit (or the end with an empty one) and hands every decoded frame to `take`.
  template <typename Take>
  void decode(const std::vector<std::uint8_t>* bytes, std::int64_t pts, Take take) {
    // av_new_packet reserves the unit's size plus padding; the bytes are copied in and the packet
    // is unreferenced after sending so it can be reused for the next unit.
    if (bytes) {
      av_new_packet(packet, static_cast<int>(bytes->size()));
      std::memcpy(packet->data, bytes->data(), bytes->size());
      packet->pts = pts;
      avcodec_send_packet(context, packet);
      av_packet_unref(packet);
    } else {
      // A null packet puts the decoder into draining mode, so the loop below also collects frames
      // the decoder was still holding back.
      avcodec_send_packet(context, nullptr);
    }
    // Every frame ready after this send is handed over before returning, so no output is left
    // waiting inside the decoder between calls.
    while (avcodec_receive_frame(context, frame) == 0) {
      take(frame);
      av_frame_unref(frame);
    }
  }
};

// Samples of the first channel as floats, whatever planar or packed format the decoder gives.
void appendFirstChannel(const AVFrame* frame, std::vector<float>& out) {
  // Planar formats keep channel 0 alone in data[0], so sample i is at index i; packed formats
  // interleave channels, so the first channel's sample i is at i * channels. 16-bit samples are
  // divided by 32768 into the float range; any other format adds nothing.
  const int channels = frame->ch_layout.nb_channels;
  for (int i = 0; i < frame->nb_samples; ++i) {
    switch (frame->format) {
      case AV_SAMPLE_FMT_FLTP: out.push_back(reinterpret_cast<const float*>(frame->data[0])[i]); break;
      case AV_SAMPLE_FMT_FLT: out.push_back(reinterpret_cast<const float*>(frame->data[0])[i * channels]); break;
      case AV_SAMPLE_FMT_S16P: out.push_back(reinterpret_cast<const std::int16_t*>(frame->data[0])[i] / 32768.0f); break;
      case AV_SAMPLE_FMT_S16: out.push_back(reinterpret_cast<const std::int16_t*>(frame->data[0])[i * channels] / 32768.0f); break;
      default: return;
    }
  }
}

// Pitch of a steady tone from its rising zero crossings, leaving out the encoder's lead-in.
double pitch(const std::vector<float>& samples, int rate) {
  // A fifth of a second is dropped at each end; at 48000 Hz, skip is 9600, so fewer than 19200
  // samples give 0.
  const std::size_t skip = static_cast<std::size_t>(rate / 5);
  if (samples.size() < skip * 2) return 0;
  int crossings = 0;
  for (std::size_t i = skip + 1; i < samples.size() - skip; ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) ++crossings;
  }
  // Crossings per counted sample times the rate give Hz: 96000 samples at 48000 Hz leave 76800 in
  // the middle; a 1200 Hz tone crosses about 1920 times there, and 1920 * 48000 / 76800 = 1200.
  return crossings * static_cast<double>(rate) / static_cast<double>(samples.size() - 2 * skip);
}

// One sample title with the number of decoded video frames and the tone pitch in Hz that it must
// yield.
struct Case {
  const char* title;
  int frames;
  double tone;
};

class RvsdDecode : public ::testing::TestWithParam<Case> {};

TEST_P(RvsdDecode, EveryFrameAndTheToneComeThrough) {
  const Case& c = GetParam();
  ASSERT_TRUE(kelvotest::makeSampleMedia({c.title}));
  // Port 0 lets the server choose its port; on a start failure the server's own output is printed
  // with the assertion.
  kelvotest::RvsdServer server({"--root", kelvotest::sampleMediaDir(), "--port", "0"});
  ASSERT_GT(server.port(), 0) << server.output();
  RVSReceiverEngine engine;
  ASSERT_EQ(engine.open(server.address(std::string("/") + c.title).c_str(), 0), 1);
  RVSPacket info;
  // The first packet read must be the info packet that announces both streams and their configs,
  // which are needed before either decoder can be opened.
  ASSERT_EQ(rvstest::readWithin(engine, info), 1);
  ASSERT_NE(info.info(), nullptr);
  const auto* v = info.info()->video();
  const auto* a = info.info()->audio();
  ASSERT_TRUE(v && a);
  Decoder video;
  ASSERT_TRUE(video.open(AV_CODEC_ID_H264, v->config(), v->configLength()));
  // Only MP3 and AC3 are picked out by selector; every other value is decoded as AAC.
  const AVCodecID audioCodec = a->codecSelector() == RVSAInfoPacket::kCodecMP3   ? AV_CODEC_ID_MP3
                               : a->codecSelector() == RVSAInfoPacket::kCodecAC3 ? AV_CODEC_ID_AC3
                                                                                 : AV_CODEC_ID_AAC;
  Decoder audio;
  ASSERT_TRUE(audio.open(audioCodec, a->config(), a->configLength()));

  int frames = 0;
  std::vector<float> sound;
  const auto countFrame = [&](const AVFrame* f) {
    ++frames;
    // Each decoded picture's width must match the integer2 value announced in the video info.
    EXPECT_EQ(f->width, v->integer2());
  };
  std::vector<std::uint8_t> accessUnit;
  std::optional<std::uint32_t> accessTime;
  // Sends the gathered access unit only when a timestamp has been seen, so calling it with nothing
  // pending, as happens on the first video unit, sends nothing. Units at timestamps 0, 0 and 40
  // become one packet for 0, sent when the 40 arrives.
  const auto flushAccessUnit = [&] {
    if (accessTime) video.decode(&accessUnit, *accessTime, countFrame);
    accessUnit.clear();
    accessTime.reset();
  };
  // The guard bounds the loop when no end-of-stream info arrives; a read that fails within its
  // time limit stops the test at once.
  for (int guard = 0; guard < 100000; ++guard) {
    RVSPacket packet;
    ASSERT_EQ(rvstest::readWithin(engine, packet), 1);
    if (const auto* unit = packet.video()) {
      // Consecutive units with one timestamp are one access unit, split for the 16-bit length.
      if (accessTime != unit->timestamp()) flushAccessUnit();
      accessTime = unit->timestamp();
      accessUnit.insert(accessUnit.end(), unit->payload(), unit->payload() + unit->length());
    }
    if (const auto* unit = packet.audio()) {
      std::vector<std::uint8_t> bytes(unit->payload(), unit->payload() + unit->length());
      audio.decode(&bytes, unit->timestamp(), [&](const AVFrame* f) { appendFirstChannel(f, sound); });
    }
    if (packet.info() && packet.info()->endOfStream()) break;
  }
  // The last access unit has no later timestamp to trigger it, so it is sent here; only then are
  // both decoders drained.
  flushAccessUnit();
  video.decode(nullptr, 0, countFrame);
  audio.decode(nullptr, 0, [&](const AVFrame* f) { appendFirstChannel(f, sound); });
  EXPECT_EQ(frames, c.frames);
  // The tolerance is 2% of the expected tone, for example ±24 Hz around 1200 Hz.
  EXPECT_NEAR(pitch(sound, a->sampleRate()), c.tone, c.tone * 0.02);
}

// Each case is named after its title, so a failure names the sample it came from.
INSTANTIATE_TEST_SUITE_P(SampleTitles, RvsdDecode,
                         ::testing::Values(Case{"clip_small", 200, 1200.0}, Case{"clip_small_ts", 200, 1500.0},
                                           Case{"clip_small_adts", 200, 1300.0},
                                           Case{"clip_hd", 50, 1800.0}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.title); });

}  // namespace
