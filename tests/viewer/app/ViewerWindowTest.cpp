// Window procedure of the viewer: which message calls which controller operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/app/ViewerWindow.h"

namespace {

using winmsg::Message;

// Records calls like the controller would receive them.
struct FakeController {
  // Calls are kept in arrival order, and each case compares the whole list, so a missing, extra or
  // reordered call fails the test.
  std::vector<std::string> calls;
  void seekTo(int s) { calls.push_back("seekTo " + std::to_string(s)); }
  void fastForward() { calls.push_back("fastForward"); }
  void rewind() { calls.push_back("rewind"); }
  void resumeNormalSpeed() { calls.push_back("resumeNormalSpeed"); }
  // The suffixes always come in the order " muted" then " shown", so flags in lParam of
  // kVolumeMuted | kVolumeShow with level 40 give "setVolume 40 muted shown", and a level alone
  // gives just "setVolume 40".
  void setVolume(int level, bool muted, bool show) {
    calls.push_back("setVolume " + std::to_string(level) + (muted ? " muted" : "") + (show ? " shown" : ""));
  }
  // Both values are 64-bit, so the fake records them unchanged; any narrowing would have to happen
  // in the window procedure.
  void showChannelDigits(std::int64_t number, std::int64_t count) {
    calls.push_back("showChannelDigits " + std::to_string(number) + " " + std::to_string(count));
  }
  void showStatistics(bool shown) { calls.push_back(shown ? "showStatistics on" : "showStatistics off"); }
  void pauseLive() { calls.push_back("pauseLive"); }
  void stepTimeshift(int s) { calls.push_back("stepTimeshift " + std::to_string(s)); }
  void backToLive() { calls.push_back("backToLive"); }
  // The recording number arrives as 64-bit and is recorded as is; the StartRecording case expects
  // lParam 17 to come out as "startRecording 17".
  void startRecording(std::int64_t n) { calls.push_back("startRecording " + std::to_string(n)); }
  void stopRecording() { calls.push_back("stopRecording"); }
};

// The name becomes the test's name through the lambda on the instantiation, so it must be unique
// and use only letters and digits.
struct DispatchCase {
  std::string name;
  Message message;
  std::vector<std::string> calls;
};

class ViewerWindowCase : public testing::TestWithParam<DispatchCase> {};

// The window procedure is called directly here, not through the loop; the loop is built with a
// null procedure only so the call has a loop to post a quit to.
TEST_P(ViewerWindowCase, CallsController) {
  auto endpoint = winmsg::Endpoint::create();
  ASSERT_NE(endpoint, nullptr);
  FakeController controller;
  winmsg::MessageLoop loop(*endpoint, nullptr);
  // A false return tells the caller to continue with default processing, and every case here
  // expects it.
  EXPECT_FALSE(VidarinCore::viewerWindowProcedure(controller, loop, GetParam().message))
      << "commands go on to default processing";
  EXPECT_EQ(GetParam().calls, controller.calls);
  // No command in this table may end the loop; only WM_CLOSE does that, as the test below shows.
  EXPECT_FALSE(loop.quitPosted());
}

// The cases pin down the clamping. A seek of 1<<40 becomes 2147483647, the int maximum. A volume
// of 250 becomes 100 and -3 becomes 0. A timeshift step of 1<<40 becomes 86400, one day in
// seconds. A record command of 1 starts recording with lParam as the number, 0 stops it, and any
// other value calls nothing. Only upper-case F, P and R keys act.
INSTANTIATE_TEST_SUITE_P(
    Messages, ViewerWindowCase,
    testing::Values(DispatchCase{"Seek", {winmsg::WM_VIEWER_SEEK, 754, 9}, {"seekTo 754"}},
                    DispatchCase{"SeekBeyondIntClamps", {winmsg::WM_VIEWER_SEEK, 1ll << 40, 0}, {"seekTo 2147483647"}},
                    DispatchCase{"FastForward", {winmsg::WM_VIEWER_FAST_FORWARD, 0, 0}, {"fastForward"}},
                    DispatchCase{"Rewind", {winmsg::WM_VIEWER_REWIND, 0, 0}, {"rewind"}},
                    DispatchCase{"Play", {winmsg::WM_VIEWER_PLAY, 0, 0}, {"resumeNormalSpeed"}},
                    DispatchCase{"Volume", {winmsg::WM_VIEWER_VOLUME, 40, 0}, {"setVolume 40"}},
                    DispatchCase{"VolumeMutedAndShown",
                                 {winmsg::WM_VIEWER_VOLUME, 40, winmsg::kVolumeMuted | winmsg::kVolumeShow},
                                 {"setVolume 40 muted shown"}},
                    DispatchCase{"VolumeShownOnly", {winmsg::WM_VIEWER_VOLUME, 100, winmsg::kVolumeShow},
                                 {"setVolume 100 shown"}},
                    DispatchCase{"VolumeOutOfRangeClamps", {winmsg::WM_VIEWER_VOLUME, 250, 0}, {"setVolume 100"}},
                    DispatchCase{"VolumeNegativeClamps", {winmsg::WM_VIEWER_VOLUME, -3, 0}, {"setVolume 0"}},
                    DispatchCase{"ChannelDigits", {winmsg::WM_VIEWER_CHANNEL_DIGITS, 7, 2}, {"showChannelDigits 7 2"}},
                    DispatchCase{"ChannelDigitsOff", {winmsg::WM_VIEWER_CHANNEL_DIGITS, 0, 0}, {"showChannelDigits 0 0"}},
                    DispatchCase{"StatisticsOn", {winmsg::WM_VIEWER_STATISTICS, 1, 0}, {"showStatistics on"}},
                    DispatchCase{"StatisticsOff", {winmsg::WM_VIEWER_STATISTICS, 0, 0}, {"showStatistics off"}},
                    DispatchCase{"PauseLive", {winmsg::WM_VIEWER_PAUSE, 0, 0}, {"pauseLive"}},
                    DispatchCase{"StepBack", {winmsg::WM_VIEWER_TIMESHIFT_STEP, -10, 0}, {"stepTimeshift -10"}},
                    DispatchCase{"StepBeyondADayClamps",
                                 {winmsg::WM_VIEWER_TIMESHIFT_STEP, 1ll << 40, 0},
                                 {"stepTimeshift 86400"}},
                    DispatchCase{"BackToLive", {winmsg::WM_VIEWER_LIVE, 0, 0}, {"backToLive"}},
                    DispatchCase{"StartRecording", {winmsg::WM_VIEWER_RECORD, 1, 17}, {"startRecording 17"}},
                    DispatchCase{"StopRecording", {winmsg::WM_VIEWER_RECORD, 0, 0}, {"stopRecording"}},
                    DispatchCase{"UnknownRecordingCommand", {winmsg::WM_VIEWER_RECORD, 7, 0}, {}},
                    DispatchCase{"KeyF", {winmsg::WM_KEYUP, 'F', 0}, {"fastForward"}},
                    DispatchCase{"KeyP", {winmsg::WM_KEYUP, 'P', 0}, {"resumeNormalSpeed"}},
                    DispatchCase{"KeyR", {winmsg::WM_KEYUP, 'R', 0}, {"rewind"}},
                    DispatchCase{"LowerCaseKeyDoesNothing", {winmsg::WM_KEYUP, 'f', 0}, {}},
                    DispatchCase{"OtherKeyDoesNothing", {winmsg::WM_KEYUP, 'X', 0}, {}},
                    DispatchCase{"OtherMessage", {winmsg::WM_USER + 1, 0, 0}, {}},
                    DispatchCase{"ViewerToShellNumberIgnored", {winmsg::WM_VIEWER_STARTED, 1, 0}, {}}),
    [](const testing::TestParamInfo<DispatchCase>& info) { return info.param.name; });

TEST(ViewerWindow, CloseDestroysAndQuitsWithZero) {
  auto endpoint = winmsg::Endpoint::create();
  ASSERT_NE(endpoint, nullptr);
  FakeController controller;
  // The lambda captures self by reference, so it may stay null while the loop is built; it must be
  // set before run() dispatches anything.
  winmsg::MessageLoop* self = nullptr;
  winmsg::MessageLoop loop(*endpoint, [&](const Message& m) {
    return VidarinCore::viewerWindowProcedure(controller, *self, m);
  });
  self = &loop;
  // Both posts wait in the queue until run() starts, then are handled in order: rewind first, then
  // close.
  ASSERT_TRUE(winmsg::post(loop.handle(), winmsg::WM_VIEWER_REWIND));
  ASSERT_TRUE(winmsg::post(loop.handle(), winmsg::WM_CLOSE));
  // WM_CLOSE makes the procedure destroy the window and post a quit with code 0, which run()
  // returns.
  EXPECT_EQ(0, loop.run());
  EXPECT_TRUE(loop.destroyed());
  // Only the rewind is recorded, because closing calls nothing on the controller.
  EXPECT_EQ(std::vector<std::string>{"rewind"}, controller.calls);
}

}  // namespace
