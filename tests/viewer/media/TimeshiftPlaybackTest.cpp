// Play behind live against the shell's commands that come while the reading thread is in the
// middle of a jump in the store: the last command given is the one that holds.
#include "viewer/media/TimeshiftPlayback.h"

#include <gtest/gtest.h>

#include <vector>

using namespace VidarinCore;
using Command = TimeshiftPlayback::Command;
using State = TimeshiftPlayback::State;

namespace {

class NoEvents : public PipelineEvents {
 public:
  void positionChanged(int) override {}
  void bandwidthChanged(int) override {}
};

// A live channel in the store without decoders: the pipeline's queues fill and never drain, so
// a playback fed from the store stays behind live.
class Channel {
 public:
  Channel() { playback.begin(1.0 / 90000, 1.0 / 90000); }
  // Pictures 25 a second (a key picture each second) and sound beside them, from picture `from` on.
  void receive(int from, int to) {
    static const std::vector<std::uint8_t> key{0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00};
    static const std::vector<std::uint8_t> other{0, 0, 0, 1, 0x41, 0x9a, 0x02, 0x00};
    static const std::vector<std::uint8_t> sound{0xff, 0xf1, 0x50, 0x80, 0x01, 0x3f, 0xfc};
    for (int n = from; n < to; ++n) {
      UnitRecord v;
      v.dts = std::int64_t(n) * 3600;
      v.data = (n % 25 == 0 ? key : other).data();
      v.size = 8;
      if (playback.received(TimeshiftStore::Kind::Video, v)) pipeline.putVideo(v, pipeline.request().sequence);
      UnitRecord a;
      a.pts = std::int64_t(n) * 3600;
      a.data = sound.data();
      a.size = std::int32_t(sound.size());
      if (playback.received(TimeshiftStore::Kind::Audio, a)) pipeline.putAudio(a, pipeline.request().sequence);
      playback.pump();
    }
  }

  NullVideoSink video;
  NullSoundSink sound;
  NoEvents events;
  MediaPipeline pipeline{video, sound, events};
  TimeshiftPlayback playback{pipeline, TimeshiftStore::Limits{}, ""};
};

struct RaceCase {
  const char* name;
  Command jump;  // the command the reading thread is carrying out
  int seconds;
  Command during;  // the shell's command in the middle of it
  State after;
  bool paused;
};

void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.name; }

class TimeshiftRace : public testing::TestWithParam<RaceCase> {};

TEST_P(TimeshiftRace, ACommandGivenInTheMiddleOfAJumpIsTheOneThatHolds) {
  const RaceCase& c = GetParam();
  Channel ch;
  ch.receive(0, 250);
  // Paused for four seconds, then played on: behind live.
  ASSERT_TRUE(ch.playback.command(Command::Pause));
  ch.receive(250, 350);
  ASSERT_TRUE(ch.playback.command(Command::Resume));
  ch.receive(350, 351);
  ASSERT_EQ(ch.playback.state(), State::Behind);

  bool given = false;
  ch.playback.setMidJumpHook([&] {
    if (given) return;
    given = true;
    EXPECT_TRUE(ch.playback.command(c.during));
  });
  ASSERT_TRUE(ch.playback.command(c.jump, c.seconds));
  ch.receive(351, 352);  // the reading thread carries the jump out, and the command comes
  ASSERT_TRUE(given);
  ch.receive(352, 360);  // and goes on
  EXPECT_EQ(int(ch.playback.state()), int(c.after));
  EXPECT_EQ(ch.pipeline.paused(), c.paused);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, TimeshiftRace,
    testing::Values(RaceCase{"PauseDuringAStep", Command::Step, -5, Command::Pause, State::Paused, true},
                    RaceCase{"PauseOnTheWayBackToLive", Command::Live, 0, Command::Pause, State::Paused, true},
                    RaceCase{"FastForwardDuringAStep", Command::Step, -5, Command::Forward, State::Trick, false}),
    [](const testing::TestParamInfo<RaceCase>& i) { return std::string(i.param.name); });

}  // namespace
