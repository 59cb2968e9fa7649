// Posted messages reach the main window's endpoint through the event loop.
#include "shell/session/MessageEndpoint.h"

#include <gtest/gtest.h>

#include "tests/shell/session/QtTestSupport.h"

// Both messages are posted before the event loop runs. `waitUntil` drives the loop until both
// arrive, and their order and all three values, including a negative last value, are kept.
TEST(MessageEndpoint, DeliversPostedMessagesInOrder) {
  kelvotest::coreApp();
  MessageEndpoint endpoint;
  ASSERT_TRUE(endpoint.isValid());
  // A non-zero handle is what `post` addresses.
  ASSERT_NE(endpoint.handle(), 0u);
  QList<QList<qint64>> got;
  QObject::connect(&endpoint, &MessageEndpoint::messageReceived,
                   [&](quint64 m, qint64 w, qint64 l) { got << QList<qint64>{qint64(m), w, l}; });
  ASSERT_TRUE(winmsg::post(endpoint.handle(), winmsg::WM_VIEWER_STARTED, 77, -1));
  ASSERT_TRUE(winmsg::post(endpoint.handle(), winmsg::WM_VIEWER_ACTIVE, 0, 0));
  ASSERT_TRUE(kelvotest::waitUntil([&] { return got.size() == 2; }));
  EXPECT_EQ(got[0], (QList<qint64>{qint64(winmsg::WM_VIEWER_STARTED), 77, -1}));
  EXPECT_EQ(got[1], (QList<qint64>{qint64(winmsg::WM_VIEWER_ACTIVE), 0, 0}));
}
