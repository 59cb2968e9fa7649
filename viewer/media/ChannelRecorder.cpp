// Records a live channel's units into an MPEG transport stream: the state machine, the muxer and
// the file it writes through.
#include "viewer/media/ChannelRecorder.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include "viewer/media/H264Units.h"
#include "viewer/media/LogFile.h"
#include "viewer/media/MuxerLibrary.h"

namespace VidarinCore {

namespace {

constexpr AVRational k90k{1, 90000};
// Times in the file start here rather than at 0, so the first pictures' decoding times, which lie
// a few pictures before their presentation, stay positive.
constexpr std::int64_t kFileStart90k = 90000;
// The size of the buffer between the muxer and the file.
constexpr int kIoBufferBytes = 64 * 1024;

std::int64_t to90k(std::int64_t ticks, double timeBase) { return std::llround(double(ticks) * timeBase * 90000.0); }

bool diskFullError(int error) { return error == ENOSPC || error == EFBIG || error == EDQUOT; }

}  // namespace

const char* recorderStateName(ChannelRecorder::State s) {
  switch (s) {
    case ChannelRecorder::State::Idle: return "idle";
    case ChannelRecorder::State::Recording: return "recording";
    case ChannelRecorder::State::Finished: return "finished";
    case ChannelRecorder::State::Refused: return "refused";
    case ChannelRecorder::State::DiskFull: return "disk full";
    case ChannelRecorder::State::Failed: return "failed";
  }
  return "?";
}

std::int64_t ChannelRecorder::systemFreeSpace(const std::string& folder) {
  struct statvfs s {};
  if (::statvfs(folder.c_str(), &s) != 0) return -1;
  return std::int64_t(s.f_bavail) * std::int64_t(s.f_frsize);
}

ChannelRecorder::ChannelRecorder(std::int64_t minimumFreeBytes, FreeSpace freeSpace)
    : minimumFreeBytes_(minimumFreeBytes), freeSpace_(std::move(freeSpace)) {}

ChannelRecorder::~ChannelRecorder() { stop(); }

void ChannelRecorder::describe(const VideoStreamInfo& video, const AudioStreamInfo& audio) {
  std::lock_guard<std::mutex> g(lock_);
  video_ = video;
  audio_ = audio;
  described_ = video.timeBase > 0 || audio.timeBase > 0;
}

ChannelRecorder::State ChannelRecorder::start(const std::string& path) {
  std::lock_guard<std::mutex> g(lock_);
  if (status_.state == State::Recording) return status_.state;
  status_ = Status{};
  if (!described_) {
    logLine("recording refused: the channel's streams are not known yet");
    setState(State::Refused);
    return status_.state;
  }
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  const std::int64_t free = freeSpace_ ? freeSpace_(folder.empty() ? std::string(".") : folder.string()) : -1;
  if (free >= 0 && free <= minimumFreeBytes_) {
    logLine("recording refused: too little free space");
    status_.error = ENOSPC;
    setState(State::Refused);
    return status_.state;
  }
  // The working file lives in a shared movie cache: whatever has its name goes (a link goes itself,
  // never its target), and the file is made new, never followed or taken over.
  ::unlink(path.c_str());
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    status_.error = errno;
    logLine((std::string("recording refused: cannot open the file: ") + std::strerror(status_.error)).c_str());
    setState(State::Refused);
    return status_.state;
  }
  path_ = path;
  unitsEmitted_ = 0;
  unitsOnDisk_ = false;
  origin90k_ = -1;
  last90k_ = 0;
  lastDts90k_ = INT64_MIN;
  lastAudio90k_ = INT64_MIN;
  videoCount_ = 0;
  reorder_ = {};
  lastFlush_ = 0.0;
  writeError_ = 0;
  if (video_.decoderTimeBaseNum > 0 && video_.decoderTimeBaseDen > 0)
    frame90k_ = std::max<std::int64_t>(1, std::int64_t(90000) * video_.decoderTimeBaseNum / video_.decoderTimeBaseDen);
  if (!openMuxer()) {
    closeMuxer(false);
    status_.error = writeError_ ? writeError_ : EINVAL;
    logLine("recording refused: the file could not be started");
    setState(diskFullError(status_.error) ? State::DiskFull : State::Refused);
    return status_.state;
  }
  setState(State::Recording);
  return status_.state;
}

bool ChannelRecorder::openMuxer() {
  mux_ = MuxerLibrary::get();
  if (!mux_) return false;
  if (mux_->allocOutput(&muxer_, nullptr, "mpegts", nullptr) < 0 || !muxer_) return false;
  videoIndex_ = audioIndex_ = -1;
  const auto setConfig = [](AVCodecParameters* par, const std::vector<std::uint8_t>& config) {
    if (config.empty()) return true;
    par->extradata = static_cast<std::uint8_t*>(av_mallocz(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata) return false;
    std::memcpy(par->extradata, config.data(), config.size());
    par->extradata_size = int(config.size());
    return true;
  };
  if (video_.timeBase > 0) {
    AVStream* v = mux_->newStream(muxer_, nullptr);
    if (!v) return false;
    videoIndex_ = v->index;
    v->time_base = k90k;
    v->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    v->codecpar->codec_id = AV_CODEC_ID_H264;
    if (!setConfig(v->codecpar, video_.config)) return false;
  }
  if (audio_.timeBase > 0) {
    AVStream* a = mux_->newStream(muxer_, nullptr);
    if (!a) return false;
    audioIndex_ = a->index;
    a->time_base = k90k;
    a->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    a->codecpar->codec_id = audio_.codec == AudioCodec::Mp3   ? AV_CODEC_ID_MP3
                            : audio_.codec == AudioCodec::Ac3 ? AV_CODEC_ID_AC3
                                                              : AV_CODEC_ID_AAC;
    a->codecpar->sample_rate = audio_.sampleRate > 0 ? audio_.sampleRate : 48000;
    av_channel_layout_default(&a->codecpar->ch_layout, 2);
    if (!setConfig(a->codecpar, audio_.config)) return false;
  }
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
  if (!buffer) return false;
  io_ = mux_->allocIo(buffer, kIoBufferBytes, 1, this, nullptr, &ChannelRecorder::writeToFile, nullptr);
  if (!io_) {
    av_free(buffer);
    return false;
  }
  muxer_->pb = io_;
  muxer_->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (mux_->writeHeader(muxer_, nullptr) < 0) return false;
  mux_->flushIo(io_);
  return writeError_ == 0 && io_->error >= 0;
}

void ChannelRecorder::closeMuxer(bool trailer) {
  if (muxer_ && trailer) {
    if (writeError_ == 0) mux_->writeTrailer(muxer_);
    if (io_) mux_->flushIo(io_);
    if (writeError_ == 0 && io_ && io_->error < 0) writeError_ = EIO;
  }
  if (io_) {
    av_freep(&io_->buffer);
    mux_->freeIo(&io_);
  }
  if (muxer_) {
    muxer_->pb = nullptr;
    mux_->freeContext(muxer_);
    muxer_ = nullptr;
  }
  if (fd_ >= 0) {
    // What was recorded is on the disk before the recording counts as finished.
    if (trailer && writeError_ == 0 && ::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) writeError_ = errno;
    const bool finished = trailer && writeError_ == 0;
    if (unitsEmitted_ == 0 || (!finished && !unitsOnDisk_)) discardFile();
    ::close(fd_);
    fd_ = -1;
  }
}

int ChannelRecorder::writeToFile(void* opaque, std::uint8_t* data, int size) {
  auto* self = static_cast<ChannelRecorder*>(opaque);
  if (self->writeError_ != 0) return AVERROR(self->writeError_);
  int done = 0;
  while (done < size) {
    const ssize_t n = ::write(self->fd_, data + done, std::size_t(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      self->writeError_ = n < 0 ? errno : ENOSPC;
      return AVERROR(self->writeError_);
    }
    done += int(n);
    self->status_.bytes += n;
  }
  return size;
}

void ChannelRecorder::write(Kind kind, const UnitRecord& record) {
  std::lock_guard<std::mutex> g(lock_);
  if (status_.state != State::Recording || !record.data || record.size <= 0) return;
  if (kind == Kind::Video) {
    if (record.dts == kNoTime) return;
    writeVideo(record.data, std::size_t(record.size), record.dts);
    return;
  }
  if (record.pts == kNoTime) return;
  writeAudio(record.data, std::size_t(record.size), record.pts);
}

void ChannelRecorder::writeVideo(const std::uint8_t* data, std::size_t size, std::int64_t stamp) {
  if (videoIndex_ < 0) return;
  const std::int64_t pts = to90k(stamp, video_.timeBase);
  const bool key = isKeyPicture(data, size);
  if (origin90k_ < 0) {
    if (!key) return;  // a recording starts where a picture can be decoded alone
    origin90k_ = pts;
  }
  // Units carry presentation times; decoding times follow from the reordering depth: the n-th
  // picture decodes at the (n - depth)-th smallest presentation time seen so far.
  const int depth = std::max(0, video_.bFrameDelay);
  reorder_.push(pts);
  std::int64_t dts;
  if (std::int64_t(reorder_.size()) > depth) {
    dts = reorder_.top();
    reorder_.pop();
  } else {
    dts = origin90k_ - (depth - videoCount_) * frame90k_;
  }
  ++videoCount_;
  const std::int64_t at = pts - origin90k_ + kFileStart90k;
  std::int64_t dtsAt = dts - origin90k_ + kFileStart90k;
  emitPacket(videoIndex_, data, size, at, dtsAt, key);
  last90k_ = std::max(last90k_, pts - origin90k_);
  checkFlush(double(pts - origin90k_) / 90000.0);
}

void ChannelRecorder::writeAudio(const std::uint8_t* data, std::size_t size, std::int64_t stamp) {
  if (audioIndex_ < 0) return;
  const std::int64_t pts = to90k(stamp, audio_.timeBase);
  // Without pictures the sound starts the recording where it is.
  if (origin90k_ < 0 && videoIndex_ < 0) origin90k_ = pts;
  if (origin90k_ < 0) return;
  if (pts < origin90k_) return;  // sound from before the first picture has nothing to go with
  emitPacket(audioIndex_, data, size, pts - origin90k_ + kFileStart90k, pts - origin90k_ + kFileStart90k, false);
  last90k_ = std::max(last90k_, pts - origin90k_);
  checkFlush(double(pts - origin90k_) / 90000.0);
}

void ChannelRecorder::emitPacket(int stream, const std::uint8_t* data, std::size_t size, std::int64_t pts90k,
                                 std::int64_t dts90k, bool key) {
  if (!muxer_ || size > std::size_t(INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) return;
  AVStream* st = muxer_->streams[stream];
  // The muxer wants rising decoding times per stream and no picture shown before it is decoded;
  // a stream that breaks that is bent to it rather than ending the recording.
  if (stream == videoIndex_) {
    if (lastDts90k_ != INT64_MIN && dts90k <= lastDts90k_) dts90k = lastDts90k_ + 1;
    lastDts90k_ = dts90k;
    if (pts90k < dts90k) pts90k = dts90k;
  } else {
    if (lastAudio90k_ != INT64_MIN && dts90k <= lastAudio90k_) return;  // a repeated piece of sound
    lastAudio90k_ = dts90k;
  }
  AVPacket* pkt = av_packet_alloc();
  if (!pkt) return;
  if (av_new_packet(pkt, int(size)) == 0) {
    std::memcpy(pkt->data, data, size);
    pkt->stream_index = stream;
    pkt->pts = av_rescale_q(pts90k, k90k, st->time_base);
    pkt->dts = av_rescale_q(dts90k, k90k, st->time_base);
    if (key) pkt->flags |= AV_PKT_FLAG_KEY;
    const int rc = mux_->writeFrame(muxer_, pkt);
    ++unitsEmitted_;
    if (rc < 0 && writeError_ == 0 && io_ && io_->error >= 0) {
      char text[AV_ERROR_MAX_STRING_SIZE] = {};
      av_strerror(rc, text, sizeof text);
      logLine((std::string("recording: a unit was left out: ") + text).c_str());
    }
  }
  av_packet_free(&pkt);
  if (writeError_ != 0 || (io_ && io_->error < 0)) fail(writeError_ ? writeError_ : EIO);
}

void ChannelRecorder::checkFlush(double streamSeconds) {
  if (status_.state != State::Recording) return;
  status_.lengthMs = last90k_ / 90;
  if (streamSeconds - lastFlush_ < kFlushSeconds && streamSeconds >= lastFlush_) return;
  lastFlush_ = streamSeconds;
  // The muxer's part-filled packets and the buffer go to the file: a kill loses at most this much.
  mux_->writeFrame(muxer_, nullptr);
  mux_->flushIo(io_);
  if (writeError_ != 0 || io_->error < 0) {
    fail(writeError_ ? writeError_ : EIO);
    return;
  }
  if (unitsEmitted_ > 0) unitsOnDisk_ = true;
}

void ChannelRecorder::discardFile() {
  // A file of a header and at most part of a picture would be listed as a recording that plays
  // nothing. Emptied through the descriptor, as the shell may have given it its final name by now
  // (an empty file is one it drops), and unlinked under the working name where it still has that.
  if (::ftruncate(fd_, 0) != 0) logLine("recording: the empty recording could not be cut");
  ::unlink(path_.c_str());
  logLine("recording: nothing of the channel reached the file; the file is removed");
}

void ChannelRecorder::fail(int error) {
  if (status_.state != State::Recording) return;
  status_.error = error;
  status_.lengthMs = last90k_ / 90;
  closeMuxer(false);
  logLine((std::string("recording stopped: ") + std::strerror(error)).c_str());
  setState(diskFullError(error) ? State::DiskFull : State::Failed);
}

ChannelRecorder::State ChannelRecorder::stop() {
  std::lock_guard<std::mutex> g(lock_);
  if (status_.state != State::Recording) return status_.state;
  closeMuxer(true);
  // The last picture's write may have failed already, and said so.
  if (status_.state != State::Recording) return status_.state;
  status_.lengthMs = last90k_ / 90;
  if (writeError_ != 0) {
    status_.error = writeError_;
    setState(diskFullError(writeError_) ? State::DiskFull : State::Failed);
  } else {
    setState(State::Finished);
  }
  return status_.state;
}

ChannelRecorder::Status ChannelRecorder::status() const {
  std::lock_guard<std::mutex> g(lock_);
  return status_;
}

void ChannelRecorder::setState(State s) {
  status_.state = s;
  if (stateChanged) stateChanged(status_);
}

}  // namespace VidarinCore
