// Message loop: dispatch to the window procedure, default processing of WM_CLOSE, and the ways
// the loop ends.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "winmsg/MessageLoop.h"

namespace {

using winmsg::Message;

// A window procedure that handles the viewer commands only and quits on WM_DESTROY.
struct Recorder {
  std::vector<Message> seen;
  winmsg::MessageLoop* loop = nullptr;
  // Returning true means the message was handled; false leaves it to the loop's default
  // processing. WM_DESTROY posts quit code 0, which ends run().
  bool operator()(const Message& m) {
    seen.push_back(m);
    if (m.message == winmsg::WM_DESTROY) {
      loop->postQuit(0);
      return true;
    }
    return m.message == winmsg::WM_VIEWER_SEEK;
  }
};

class MessageLoopTest : public testing::Test {
 protected:
  void SetUp() override {
    endpoint = winmsg::Endpoint::create();
    ASSERT_NE(endpoint, nullptr);
    // The callback captures this and calls the member recorder; recorder.loop is set right after,
    // before any message can reach WM_DESTROY and postQuit.
    loop = std::make_unique<winmsg::MessageLoop>(*endpoint, [this](const Message& m) { return recorder(m); });
    recorder.loop = loop.get();
  }
  std::unique_ptr<winmsg::Endpoint> endpoint;
  std::unique_ptr<winmsg::MessageLoop> loop;
  Recorder recorder;
};

TEST_F(MessageLoopTest, CloseDestroysWindowAndQuitEndsRun) {
  const winmsg::Handle h = loop->handle();
  ASSERT_TRUE(winmsg::post(h, winmsg::WM_VIEWER_SEEK, 30));
  ASSERT_TRUE(winmsg::post(h, winmsg::WM_KEYUP, winmsg::VK_F));
  ASSERT_TRUE(winmsg::post(h, winmsg::WM_CLOSE));
  // WM_KEYUP is recorded even though the recorder leaves it unhandled; the unhandled WM_CLOSE gets
  // default processing, which dispatches WM_DESTROY, whose postQuit(0) ends run with 0.
  EXPECT_EQ(0, loop->run());
  EXPECT_TRUE(loop->destroyed());
  const std::vector<Message> expected{{winmsg::WM_VIEWER_SEEK, 30, 0},
                                      {winmsg::WM_KEYUP, winmsg::VK_F, 0},
                                      {winmsg::WM_CLOSE, 0, 0},
                                      {winmsg::WM_DESTROY, 0, 0}};
  EXPECT_EQ(expected, recorder.seen);
}

TEST_F(MessageLoopTest, DestroyedWindowReceivesNothingMore) {
  loop->dispatch({winmsg::WM_CLOSE, 0, 0});
  // The second WM_CLOSE and the seek come after the window is destroyed, so the recorder never
  // sees them.
  loop->dispatch({winmsg::WM_CLOSE, 0, 0});
  loop->dispatch({winmsg::WM_VIEWER_SEEK, 1, 0});
  EXPECT_EQ(2u, recorder.seen.size());  // WM_CLOSE and WM_DESTROY once
  EXPECT_EQ(0, loop->run()) << "the quit posted on WM_DESTROY is kept until run()";
}

TEST_F(MessageLoopTest, QuitFromAnotherThreadWakesRun) {
  std::thread other([this] {
    // run() has no messages to process, so the quit arrives while it is waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    loop->postQuit(7);
  });
  EXPECT_EQ(7, loop->run());
  other.join();
}

TEST_F(MessageLoopTest, PostedQuitMessageEndsRunWithItsCode) {
  // WM_QUIT's wParam 3 becomes run's result, and the message never reaches the window procedure.
  ASSERT_TRUE(winmsg::post(loop->handle(), winmsg::WM_QUIT, 3));
  EXPECT_EQ(3, loop->run());
  EXPECT_TRUE(recorder.seen.empty());
}

}  // namespace
