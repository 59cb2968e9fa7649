// Test titles made with the ffmpeg command line, read back unit by unit.
#include "MediaFixture.h"

#include "tests/support/ChildProcess.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace MediaFixture {

// Builds the file only when it is absent from KELVO_TEST_OUTPUT/media, so later calls with the
// same name reuse it instead of running ffmpeg again; the returned path is the final name, never
// the temporary one.
std::string makeTitle(const std::string& name, const std::string& ffmpegArgs) {
  const std::filesystem::path dir = std::filesystem::path(KELVO_TEST_OUTPUT) / "media";
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / name;
  if (!std::filesystem::exists(file)) {
    // ffmpeg writes to a temporary name that carries the process id and ends in the original
    // extension, so ffmpeg can still pick the container from it; e.g. "a.mp4" in process 42
    // becomes "a.mp4.part.42.mp4".
    const std::filesystem::path part = dir / (name + ".part." + std::to_string(::getpid()) + std::filesystem::path(name).extension().string());
    // -nostdin keeps ffmpeg from reading the terminal, "-loglevel error" limits its output to
    // errors, and -y lets it overwrite a part file left behind earlier.
    std::vector<std::string> argv{"ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
    std::istringstream words(ffmpegArgs);
    // Arguments are split on whitespace only, with no quoting, which is why no single argument may
    // contain a blank.
    for (std::string w; words >> w;) argv.push_back(w);
    argv.push_back(part.string());
    // A non-zero exit status becomes an exception naming the arguments; the part file is left
    // where it is.
    if (kelvotest::ChildProcess::run(argv) != 0) throw std::runtime_error("ffmpeg failed on " + ffmpegArgs);
    // The finished file appears under its final name in one step, so the existence check above
    // never sees a half-written title.
    std::filesystem::rename(part, file);
  }
  return file.string();
}

// Opens and probes the file, keeps the first video and the first audio stream, then copies every
// packet of those two streams in file order.
Title readTitle(const std::string& path) {
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) throw std::runtime_error("cannot open " + path);
  avformat_find_stream_info(fmt, nullptr);
  Title t;
  // Each index stays -1 until a stream of that type is found; since no packet has a negative
  // stream index, packets of unchosen streams are then skipped.
  int vi = -1, ai = -1;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVStream* s = fmt->streams[i];
    const AVCodecParameters* p = s->codecpar;
    std::vector<std::uint8_t> config(p->extradata, p->extradata + p->extradata_size);
    // Only the first stream of each type is taken; later ones of the same type are ignored.
    if (p->codec_type == AVMEDIA_TYPE_VIDEO && vi < 0) {
      vi = int(i);
      t.hasVideo = true;
      t.video.timeBase = av_q2d(s->time_base);
      // The exact numerator and denominator are kept beside the double, which may round.
      t.video.decoderTimeBaseNum = s->time_base.num;
      t.video.decoderTimeBaseDen = s->time_base.den;
      t.video.bFrameDelay = p->video_delay;
      t.video.config = config;
    } else if (p->codec_type == AVMEDIA_TYPE_AUDIO && ai < 0) {
      ai = int(i);
      t.hasAudio = true;
      t.audio.timeBase = av_q2d(s->time_base);
      t.audio.sampleRate = p->sample_rate;
      t.audio.config = config;
      // Any audio codec other than MP3 or AC-3 is recorded as AAC.
      t.audio.codec = p->codec_id == AV_CODEC_ID_MP3   ? VidarinCore::AudioCodec::Mp3
                      : p->codec_id == AV_CODEC_ID_AC3 ? VidarinCore::AudioCodec::Ac3
                                                       : VidarinCore::AudioCodec::Aac;
    }
  }
  AVPacket* pkt = av_packet_alloc();
  while (av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == vi || pkt->stream_index == ai) {
      Unit u;
      u.video = pkt->stream_index == vi;
      // Falls back to the decode timestamp when the packet has no presentation time.
      u.timestamp = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
      // The payload is copied, because av_packet_unref below releases the packet's buffer before
      // the next read.
      u.data.assign(pkt->data, pkt->data + pkt->size);
      t.units.push_back(std::move(u));
    }
    // Every packet is unreferenced, skipped ones included.
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&fmt);
  return t;
}

// Frequency is (crossings - 1) periods over the frames between the first and last counted
// crossing; e.g. a 1000 Hz tone at 48000 Hz crosses every 48 frames, and 101 crossings spanning
// 4800 frames give 100 * 48000 / 4800 = 1000.
double toneFrequency(const std::vector<std::int16_t>& stereo, int rate) {
  // Rising crossings with a dead band, so that silence and coding noise around zero do not count.
  constexpr int kBand = 1000;
  // Samples are interleaved left, right; a lone trailing sample is ignored.
  const std::size_t frames = stereo.size() / 2;
  if (rate <= 0) return 0.0;
  // A crossing is armed only after the signal dips below -kBand and counts once it rises above
  // +kBand.
  bool low = false;
  std::size_t first = 0, last = 0, crossings = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    const int s = stereo[2 * i];
    if (s < -kBand) {
      low = true;
    } else if (s > kBand && low) {
      low = false;
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  // Fewer than two crossings give no full period, so 0 is returned, as for a non-positive rate.
  if (crossings < 2) return 0.0;
  // Two or more crossings happen at distinct frames, so the divisor is never zero.
  return double(crossings - 1) * rate / double(last - first);
}

}  // namespace MediaFixture
