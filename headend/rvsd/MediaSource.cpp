// libavformat demuxing, h264_mp4toannexb rewriting and key-frame seeking for the RVS server.
#include "headend/rvsd/MediaSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelvo::rvsd {

using ServerCore::RVSInfoPackets::RVSAInfoPacket;
using ServerCore::RVSInfoPackets::RVSVInfoPacket;

namespace {

// Turns a negative libav error code into its text message; the buffer is zeroed so it ends in a
// terminator.
std::string avError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace

// Each failure returns nullptr, and the destructor of the partly built source frees whatever was
// allocated by then. The steps run in order: open, probe the streams, require H.264 video, pick
// optional audio, then set up the Annex B filter.
std::unique_ptr<MediaSource> MediaSource::open(const std::string& path, std::string& error) {
  std::unique_ptr<MediaSource> source(new MediaSource());
  int rc = avformat_open_input(&source->format_, path.c_str(), nullptr, nullptr);
  if (rc < 0) {
    error = avError(rc);
    return nullptr;
  }
  rc = avformat_find_stream_info(source->format_, nullptr);
  if (rc < 0) {
    error = "no stream information: " + avError(rc);
    return nullptr;
  }
  AVFormatContext* format = source->format_;
  // A negative index means the file has no video stream at all.
  source->videoIndex_ = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (source->videoIndex_ < 0 || format->streams[source->videoIndex_]->codecpar->codec_id != AV_CODEC_ID_H264) {
    error = "no H.264 video stream";
    return nullptr;
  }
  // Passing the video index as the related stream prefers the audio that belongs with that video.
  const int audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, source->videoIndex_, nullptr, 0);
  if (audio >= 0) {
    switch (format->streams[audio]->codecpar->codec_id) {
      case AV_CODEC_ID_AAC: source->audioCodec_ = RVSAInfoPacket::kCodecAAC; break;
      case AV_CODEC_ID_MP3: source->audioCodec_ = RVSAInfoPacket::kCodecMP3; break;
      case AV_CODEC_ID_AC3: source->audioCodec_ = RVSAInfoPacket::kCodecAC3; break;
      default: break;  // a sound the viewer cannot decode is left out
    }
    // Audio in any other codec leaves audioIndex_ at -1, so readPacket skips its packets and
    // hasAudio() is false.
    if (source->audioCodec_ != 0) source->audioIndex_ = audio;
  }
  // Only MPEG-TS input takes the scanning seek.
  source->scanSeek_ = std::strcmp(format->iformat->name, "mpegts") == 0;
  // In AV_TIME_BASE microseconds. For example, a file whose timestamps begin at 1.4 s stores
  // 1400000 here, and fillUnit then turns that first timestamp into 0.
  source->startMicros_ = format->start_time == AV_NOPTS_VALUE ? 0 : format->start_time;
  // For example, 90000000 microseconds gives 90.0 seconds; an unknown duration gives 0.
  source->duration_ = format->duration > 0 ? static_cast<double>(format->duration) / AV_TIME_BASE : 0.0;

  const AVBitStreamFilter* filter = av_bsf_get_by_name("h264_mp4toannexb");
  if (filter == nullptr || av_bsf_alloc(filter, &source->annexB_) < 0 ||
      avcodec_parameters_copy(source->annexB_->par_in, format->streams[source->videoIndex_]->codecpar) < 0) {
    error = "no H.264 bitstream filter";
    return nullptr;
  }
  // The filter needs the input time base so that its output packets carry timestamps in the
  // stream's own ticks.
  source->annexB_->time_base_in = format->streams[source->videoIndex_]->time_base;
  rc = av_bsf_init(source->annexB_);
  if (rc < 0) {
    error = "cannot rewrite H.264: " + avError(rc);
    return nullptr;
  }
  // A single packet is reused for every read, every filter pass and every scan.
  source->packet_ = av_packet_alloc();
  if (source->packet_ == nullptr) {
    error = "out of memory";
    return nullptr;
  }
  return source;
}

// Also runs for sources that failed half-way through open, where some of the three pointers are
// still null; libav's free functions accept that.
MediaSource::~MediaSource() {
  av_packet_free(&packet_);
  av_bsf_free(&annexB_);
  avformat_close_input(&format_);
}

void MediaSource::describeVideo(RVSVInfoPacket& info) const {
  const AVStream* stream = format_->streams[videoIndex_];
  // The filter's output parameters are used because their extradata matches the rewritten Annex B
  // units that the viewer will receive.
  const AVCodecParameters* par = annexB_->par_out;
  info.setTimeBase(stream->time_base.num, stream->time_base.den);
  info.setIntegers(par->width, par->height);
  // The average frame rate is preferred, with the real base rate as the fallback. The decoder time
  // base is one frame, so 25/1 gives 1/25; with no known rate it falls back to the stream time
  // base.
  AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  const AVRational frame = rate.num > 0 ? av_inv_q(rate) : stream->time_base;
  info.setDecoderTimeBase(frame.num, frame.den);
  // An unknown sample aspect ratio (0/1) is announced as square pixels.
  const AVRational aspect = par->sample_aspect_ratio.num > 0 ? par->sample_aspect_ratio : AVRational{1, 1};
  info.setRational5(aspect.num, aspect.den);
  // 8 bits is assumed when the file does not say.
  info.setBitsPerSample(par->bits_per_raw_sample > 0 ? par->bits_per_raw_sample : 8);
  info.setBFrameDelay(par->video_delay);
  info.setConfig(par->extradata, par->extradata_size);
}

void MediaSource::describeAudio(RVSAInfoPacket& info) const {
  const AVStream* stream = format_->streams[audioIndex_];
  const AVCodecParameters* par = stream->codecpar;
  info.setTimeBase(stream->time_base.num, stream->time_base.den);
  info.setSampleRate(par->sample_rate);
  // 16 bits is assumed when the file does not say.
  info.setBitsPerSample(par->bits_per_raw_sample > 0 ? par->bits_per_raw_sample : 16);
  info.setConfig(par->extradata, par->extradata_size);
  info.setCodecSelector(audioCodec_);
}

std::int64_t MediaSource::videoTicks(double seconds) const {
  // Divides by the time base: 600 s at 1/90000 gives 54000000 ticks.
  return std::llround(seconds / av_q2d(format_->streams[videoIndex_]->time_base));
}

std::int64_t MediaSource::audioTicks(double seconds) const {
  // Without an audio stream there is nothing to shift, so the answer is 0.
  return audioIndex_ < 0 ? 0 : std::llround(seconds / av_q2d(format_->streams[audioIndex_]->time_base));
}

MediaSource::Read MediaSource::readPacket(AVPacket* packet) {
  for (;;) {
    // Unreferencing first releases the previous packet's data before the packet is refilled.
    av_packet_unref(packet);
    const int rc = av_read_frame(format_, packet);
    if (rc == AVERROR_EOF) return Read::End;
    if (rc < 0) return Read::Error;
    // Packets of any other stream, such as subtitles or audio in an unsupported codec, are skipped
    // here.
    if (packet->stream_index == videoIndex_ || packet->stream_index == audioIndex_) return Read::Unit;
  }
}

bool MediaSource::fillUnit(AVPacket* packet, bool video, MediaUnit& unit) {
  const AVStream* stream = format_->streams[video ? videoIndex_ : audioIndex_];
  // The decoding timestamp stands in for a missing presentation timestamp. A packet with neither
  // is reported as unusable, and the caller reads on.
  std::int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
  if (pts == AV_NOPTS_VALUE) return false;
  // The start offset is rescaled to this stream's base. With a 1.4 s start at 1/90000, that is
  // 126000, so a pts of 126000 becomes 0 ticks.
  pts -= av_rescale_q(startMicros_, AV_TIME_BASE_Q, stream->time_base);
  unit.video = video;
  unit.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
  unit.ticks = std::max<std::int64_t>(pts, 0);  // encoder priming before the start counts as the start
  unit.seconds = static_cast<double>(unit.ticks) * av_q2d(stream->time_base);
  unit.bytes.assign(packet->data, packet->data + packet->size);
  return true;
}

MediaSource::Read MediaSource::next(MediaUnit& unit) {
  for (;;) {
    const Read read = readPacket(packet_);
    if (read != Read::Unit) return read;
    const bool video = packet_->stream_index == videoIndex_;
    // Audio is held back until the first key frame has gone out, so that the viewer starts on a
    // picture it can decode.
    if (!video) {
      if (!waitForKey_ && fillUnit(packet_, false, unit)) return Read::Unit;
      continue;
    }
    // While waiting, video other than key frames is dropped before it reaches the filter.
    if (waitForKey_ && !(packet_->flags & AV_PKT_FLAG_KEY)) continue;
    // The packet is sent and received in place: sending takes its data, and receiving refills the
    // same packet with the rewritten unit. EAGAIN means the filter wants more input before it
    // gives output.
    if (av_bsf_send_packet(annexB_, packet_) < 0) return Read::Error;
    const int rc = av_bsf_receive_packet(annexB_, packet_);
    if (rc == AVERROR(EAGAIN)) continue;
    if (rc < 0) return Read::Error;
    if (fillUnit(packet_, true, unit)) {
      // Only a video unit that was actually delivered ends the wait for a key frame.
      waitForKey_ = false;
      return Read::Unit;
    }
  }
}

bool MediaSource::seek(double seconds) {
  if (!(scanSeek_ ? seekByScan(seconds) : seekIndexed(seconds))) {
    return false;
  }
  // Flushing drops any state the filter held from before the jump. Setting waitForKey_ makes
  // next() skip everything up to the first key frame.
  av_bsf_flush(annexB_);
  waitForKey_ = true;
  return true;
}

bool MediaSource::seekIndexed(double seconds) {
  const AVStream* stream = format_->streams[videoIndex_];
  // The target is in stream ticks and includes the container's start offset; negative positions
  // are clamped to 0.
  const std::int64_t target = av_rescale_q(startMicros_, AV_TIME_BASE_Q, stream->time_base) +
                              std::llround(std::max(seconds, 0.0) / av_q2d(stream->time_base));
  // A backward seek lands on a key frame at or before the target. If that fails, AVSEEK_FLAG_ANY
  // accepts any frame, and next() then skips ahead to a key frame.
  return av_seek_frame(format_, videoIndex_, target, AVSEEK_FLAG_BACKWARD) >= 0 ||
         av_seek_frame(format_, videoIndex_, target, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) >= 0;
}

bool MediaSource::seekByScan(double seconds) {
  const AVStream* stream = format_->streams[videoIndex_];
  const std::int64_t start = av_rescale_q(startMicros_, AV_TIME_BASE_Q, stream->time_base);
  const std::int64_t target = start + std::llround(std::max(seconds, 0.0) / av_q2d(stream->time_base));
  // Step back until the search lands before a key frame at or before the target (or at the start),
  // then walk forward to the last such key frame and jump to its byte position.
  for (double margin = 1.0;; margin *= 2) {
    // The margin doubles on each round: for a 30 s target the search starts from 29, then 28, 26,
    // 22 and 14 s. Once it reaches 0 or below, it rewinds to byte 0, and that round always
    // returns, so the loop ends.
    const double from = seconds - margin;
    const bool atStart = from <= 0;
    const int rc = atStart ? av_seek_frame(format_, -1, 0, AVSEEK_FLAG_BYTE)
                           : av_seek_frame(format_, videoIndex_, start + std::llround(from / av_q2d(stream->time_base)),
                                           AVSEEK_FLAG_BACKWARD);
    if (rc < 0) return false;
    std::int64_t keyPos = -1;
    while (readPacket(packet_) == Read::Unit) {
      if (packet_->stream_index != videoIndex_ || !(packet_->flags & AV_PKT_FLAG_KEY)) continue;
      const std::int64_t pts = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
      // Key frames are in file order, so the first one past the target ends the scan; keyPos holds
      // the last one at or before the target.
      if (pts > target) break;
      keyPos = packet_->pos;
    }
    // Leaves packet_ empty after the scan, so no scanned data stays referenced.
    av_packet_unref(packet_);
    // The byte seek puts the next read exactly at that key frame's packet.
    if (keyPos >= 0) return av_seek_frame(format_, -1, keyPos, AVSEEK_FLAG_BYTE) >= 0;
    if (atStart) return av_seek_frame(format_, -1, 0, AVSEEK_FLAG_BYTE) >= 0;  // before the first key frame
  }
}

MediaSource::Read MediaSource::keyFrameAtOrBefore(double seconds, MediaUnit& unit) {
  // seek() sets waitForKey_, so the first video unit that next() returns is the key frame. Audio
  // units before it are passed over, and End or Error is passed on.
  if (!seek(seconds)) return Read::Error;
  for (;;) {
    const Read read = next(unit);
    if (read != Read::Unit || unit.video) return read;
  }
}

}  // namespace kelvo::rvsd
