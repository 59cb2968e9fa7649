// Channel recorder: a recording read back by libavformat with its picture and sound, a file cut
// midway that still reads, the refusal below the low-space mark, and a full disk that stops the
// recording with what it has (leaving no file when not a picture could be written), a planted link
// at the working file's name, and channels of one stream.
#include "viewer/media/ChannelRecorder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "MediaFixture.h"

extern "C" {
#include <libavformat/avformat.h>
}

using namespace VidarinCore;
namespace fs = std::filesystem;

namespace {

const fs::path kOut = fs::path(KELVO_TEST_OUTPUT) / "recorder";

struct Probe {
  bool opened = false;
  bool h264 = false;
  bool sound = false;
  double seconds = 0;
  int pictures = 0;
  int sounds = 0;
};

// What a player's demuxer makes of the file: its streams, its length and the units it can read.
Probe probe(const fs::path& file) {
  Probe p;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) < 0) return p;
  p.opened = avformat_find_stream_info(fmt, nullptr) >= 0;
  int video = -1, audio = -1;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVCodecParameters* par = fmt->streams[i]->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && par->codec_id == AV_CODEC_ID_H264 && par->width > 0) {
      p.h264 = true;
      video = int(i);
    }
    if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->sample_rate > 0) {
      p.sound = true;
      audio = int(i);
    }
  }
  if (fmt->duration > 0) p.seconds = double(fmt->duration) / AV_TIME_BASE;
  AVPacket* pkt = av_packet_alloc();
  while (av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == video) ++p.pictures;
    if (pkt->stream_index == audio) ++p.sounds;
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&fmt);
  return p;
}

MediaFixture::Title title(const std::string& name) {
  // Four seconds of 25 pictures a second with B-frames and a key picture each second, with sound.
  const std::string args =
      "-f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 -t 4 "
      "-c:v libx264 -bf 2 -g 25 -pix_fmt yuv420p -c:a aac -shortest";
  return MediaFixture::readTitle(MediaFixture::makeTitle(name, args));
}

void feed(ChannelRecorder& r, const MediaFixture::Title& t, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to && i < t.units.size(); ++i) {
    const auto& u = t.units[i];
    UnitRecord rec;
    rec.data = u.data.data();
    rec.size = std::int32_t(u.data.size());
    (u.video ? rec.dts : rec.pts) = u.timestamp;
    r.write(u.video ? ChannelRecorder::Kind::Video : ChannelRecorder::Kind::Audio, rec);
  }
}

fs::path fresh(const std::string& name) {
  fs::create_directories(kOut);
  const fs::path p = kOut / name;
  fs::remove(p);
  return p;
}

ChannelRecorder::FreeSpace freeBytes(std::int64_t n) {
  return [n](const std::string&) { return n; };
}

constexpr std::int64_t kPlenty = std::int64_t(100) << 30;

// Runs `body` in a child process whose files cannot grow past `limit` bytes (the limit is the
// process's own; writes past it fail with EFBIG); the child's exit code, -1 when it did not exit.
int inChild(rlim_t limit, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit l{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &l);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

// The server sends pictures in start-code form; a title kept in its file form has length prefixes.
TEST(ChannelRecorder, RecordsPictureAndSoundThatReadBackWholeAndWhileItGrows) {
  for (const std::string name : {"rec-source.mp4", "rec-source.ts"}) {
    SCOPED_TRACE(name);
    const auto t = title(name);
    const fs::path file = fresh("main-" + name + ".ts");
    std::vector<ChannelRecorder::State> changes;
    ChannelRecorder r(ChannelRecorder::kLowSpaceBytes, freeBytes(kPlenty));
    r.stateChanged = [&](const ChannelRecorder::Status& s) { changes.push_back(s.state); };
    r.describe(t.video, t.audio);
    ASSERT_EQ(r.start(file.string()), ChannelRecorder::State::Recording);

    // Half way: what is on the disk now is what a kill would leave, and it reads.
    feed(r, t, 0, t.units.size() / 2);
    const fs::path cut = fresh("cut-" + name + ".ts");
    fs::copy_file(file, cut);
    const Probe half = probe(cut);
    EXPECT_TRUE(half.opened && half.h264 && half.sound);
    EXPECT_GE(half.pictures, 35) << "no more than a flush interval is missing";
    EXPECT_GT(half.seconds, 1.4);

    feed(r, t, t.units.size() / 2, t.units.size());
    EXPECT_NEAR(double(r.status().lengthMs), 4000.0, 200.0);
    EXPECT_EQ(r.stop(), ChannelRecorder::State::Finished);
    EXPECT_EQ(r.stop(), ChannelRecorder::State::Finished) << "a second stop changes nothing";
    EXPECT_EQ(changes, (std::vector{ChannelRecorder::State::Recording, ChannelRecorder::State::Finished}));

    const Probe whole = probe(file);
    EXPECT_TRUE(whole.opened && whole.h264 && whole.sound);
    EXPECT_EQ(whole.pictures, 100) << "every picture, none re-made";
    EXPECT_GE(whole.sounds, 180);
    EXPECT_NEAR(whole.seconds, 4.0, 0.3);
    EXPECT_EQ(r.status().bytes, std::int64_t(fs::file_size(file)));
  }
}

TEST(ChannelRecorder, RefusesBelowTheLowSpaceMarkAndBeforeTheStreamsAreKnown) {
  const auto t = title("rec-source.mp4");
  const fs::path file = fresh("refused.ts");
  {
    ChannelRecorder r(ChannelRecorder::kLowSpaceBytes, freeBytes(ChannelRecorder::kLowSpaceBytes));
    r.describe(t.video, t.audio);
    EXPECT_EQ(r.start(file.string()), ChannelRecorder::State::Refused);
    EXPECT_EQ(r.status().error, ENOSPC) << "told apart from other refusals";
    feed(r, t, 0, 50);
    EXPECT_FALSE(fs::exists(file)) << "nothing made";
  }
  {
    ChannelRecorder r(ChannelRecorder::kLowSpaceBytes, freeBytes(kPlenty));
    EXPECT_EQ(r.start(file.string()), ChannelRecorder::State::Refused);
    EXPECT_EQ(r.status().error, 0);
  }
  {
    ChannelRecorder r(ChannelRecorder::kLowSpaceBytes, freeBytes(kPlenty));
    r.describe(t.video, t.audio);
    EXPECT_EQ(r.start((kOut / "no-such-folder" / "x.ts").string()), ChannelRecorder::State::Refused);
    EXPECT_EQ(r.status().error, ENOENT);
  }
}

TEST(ChannelRecorder, AFullDiskStopsTheRecordingWithWhatItHas) {
  const auto t = title("rec-source.mp4");
  // The disk fills midway: a file size limit of 150 KB in a child process (the limit is the
  // process's own), which records the whole title and says in its status what it ended in.
  const fs::path file = fresh("full-midway.ts");
  const int code = inChild(150 * 1024, [&] {
    ChannelRecorder r(ChannelRecorder::kLowSpaceBytes, freeBytes(kPlenty));
    ChannelRecorder::State reported = ChannelRecorder::State::Idle;
    r.stateChanged = [&](const ChannelRecorder::Status& s) { reported = s.state; };
    r.describe(t.video, t.audio);
    if (r.start(file.string()) != ChannelRecorder::State::Recording) return 10;
    feed(r, t, 0, t.units.size());
    const ChannelRecorder::Status s = r.status();
    if (s.state != ChannelRecorder::State::DiskFull || reported != ChannelRecorder::State::DiskFull) return 11;
    if (s.error != EFBIG || s.lengthMs <= 0 || s.lengthMs >= 4000) return 12;
    if (r.stop() != ChannelRecorder::State::DiskFull) return 13;
    return 0;
  });
  EXPECT_EQ(code, 0) << "10 not started, 11 not stopped as full, 12 wrong error or length, 13 stop";
  EXPECT_LE(fs::file_size(file), std::uintmax_t(150 * 1024));
  const Probe kept = probe(file);
  EXPECT_TRUE(kept.opened && kept.h264 && kept.sound) << "what it has still reads";
  EXPECT_GT(kept.pictures, 10);
}

// A disk full from the first byte, or from just after the file's header: not a picture could be
// written, so no empty or header-only recording stays behind, under the working name or under the
// one the shell gives it once it hears "recording" (it renames the file then), and that is so
// before the state that tells the shell (DiskFull) is set.
TEST(ChannelRecorder, AFullDiskAtTheStartLeavesNoFile) {
  const auto t = title("rec-source.mp4");
  struct Case {
    const char* name;
    rlim_t limit;
  };
  for (const Case c : {Case{"nothing-written", 0}, Case{"header-only", 1000}}) {
    SCOPED_TRACE(c.name);
    const fs::path file = fresh(std::string(".full-at-start-") + c.name + ".ts");
    const fs::path named = fresh(std::string("full-at-start-") + c.name + ".rec.ts");
    const auto nothingLeft = [&] {
      return !fs::exists(file) && (!fs::exists(named) || fs::file_size(named) == 0);
    };
    const int code = inChild(c.limit, [&] {
      ChannelRecorder r(ChannelRecorder::kLowSpaceBytes, freeBytes(kPlenty));
      bool leftAtNotice = true;
      r.stateChanged = [&](const ChannelRecorder::Status& s) {
        if (s.state == ChannelRecorder::State::Recording) fs::rename(file, named);  // as the shell does
        if (s.state == ChannelRecorder::State::DiskFull) leftAtNotice = !nothingLeft();
      };
      r.describe(t.video, t.audio);
      const ChannelRecorder::State started = r.start(file.string());
      if (started != ChannelRecorder::State::Recording && started != ChannelRecorder::State::DiskFull) return 10;
      feed(r, t, 0, t.units.size());
      if (r.state() != ChannelRecorder::State::DiskFull || r.status().error != EFBIG) return 11;
      if (leftAtNotice) return 12;
      if (r.stop() != ChannelRecorder::State::DiskFull) return 13;
      return 0;
    });
    EXPECT_EQ(code, 0) << "10 neither started nor full, 11 not stopped as full, 12 a file was still there "
                          "when DiskFull was told, 13 stop";
    EXPECT_TRUE(nothingLeft()) << "no empty or header-only recording left";
  }
}

// Stopped before the first key picture came: nothing of the channel was recorded, and nothing is
// left (the shell drops the name it held, as for an empty file).
TEST(ChannelRecorder, AStopBeforeTheFirstPictureLeavesNoFile) {
  const auto t = title("rec-source.mp4");
  const fs::path file = fresh(".stopped-at-once.ts");
  ChannelRecorder r(ChannelRecorder::kLowSpaceBytes, freeBytes(kPlenty));
  r.describe(t.video, t.audio);
  ASSERT_EQ(r.start(file.string()), ChannelRecorder::State::Recording);
  const auto firstPicture = std::find_if(t.units.begin(), t.units.end(), [](const auto& u) { return u.video; });
  feed(r, t, 0, std::size_t(firstPicture - t.units.begin()));  // sound alone: nothing starts the file
  ASSERT_EQ(r.status().lengthMs, 0);
  EXPECT_EQ(r.stop(), ChannelRecorder::State::Finished);
  EXPECT_FALSE(fs::exists(file));
}

// The working file's name in a shared movie cache may have been planted as a link: the recording
// never writes through it, and its file is the subscriber's alone.
TEST(ChannelRecorder, APlantedLinkAtTheWorkingFileLeavesItsTargetAlone) {
  const auto t = title("rec-source.mp4");
  const fs::path target = fresh("planted-target.txt");
  std::ofstream(target) << "someone else's file";
  const fs::path file = fresh(".recording-planted.ts");
  fs::create_symlink(target, file);
  ChannelRecorder r(ChannelRecorder::kLowSpaceBytes, freeBytes(kPlenty));
  r.describe(t.video, t.audio);
  const ChannelRecorder::State started = r.start(file.string());
  feed(r, t, 0, t.units.size());
  r.stop();
  std::ifstream in(target);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(kept == "someone else's file") << "the link's target was written through: " << kept.size() << " bytes now";
  if (started == ChannelRecorder::State::Recording) {
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(probe(file).pictures, 100);
  }
}

// A channel of one stream records that stream alone.
TEST(ChannelRecorder, AChannelWithOneStreamRecordsThatStream) {
  const auto t = title("rec-source.mp4");
  struct Case {
    const char* name;
    bool picture;
  };
  for (const Case c : {Case{"picture-only", true}, Case{"sound-only", false}}) {
    SCOPED_TRACE(c.name);
    const fs::path file = fresh(std::string("one-stream-") + c.name + ".ts");
    ChannelRecorder r(ChannelRecorder::kLowSpaceBytes, freeBytes(kPlenty));
    r.describe(c.picture ? t.video : VideoStreamInfo{}, c.picture ? AudioStreamInfo{} : t.audio);
    ASSERT_EQ(r.start(file.string()), ChannelRecorder::State::Recording);
    feed(r, t, 0, t.units.size());
    EXPECT_NEAR(double(r.status().lengthMs), 4000.0, 200.0);
    EXPECT_EQ(r.stop(), ChannelRecorder::State::Finished);
    const Probe p = probe(file);
    EXPECT_TRUE(p.opened);
    EXPECT_EQ(p.h264, c.picture);
    EXPECT_EQ(p.sound, !c.picture);
    if (c.picture) {
      EXPECT_EQ(p.pictures, 100);
    } else {
      EXPECT_GE(p.sounds, 180);
    }
  }
}
