// The notification bubbles, sent to a notification server on a private bus while the player is not
// in front, and a click on one of ours bringing the player back.
#include "shell/desktop/DesktopNotifications.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "shell/desktop/DesktopEntry.h"
#include "tests/shell/desktop/support/BusCalls.h"
#include "tests/shell/desktop/support/CapturedLog.h"
#include "tests/shell/desktop/support/FakeNotificationServer.h"
#include "tests/shell/desktop/support/PrivateSessionBus.h"
#include "tests/shell/session/QtTestSupport.h"

using Event = DesktopNotifier::Event;

class DesktopNotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvotest::coreApp();
    ASSERT_TRUE(bus_.ok()) << bus_.error().toStdString();
    app_ = bus_.connect("player");
  }

  // The server on the bus (with these capabilities), and the player's notifier.
  void start(QStringList capabilities = {"body", "actions"}) {
    server_ = std::make_unique<FakeNotificationServer>(bus_.connect("notifications"), capabilities);
    ASSERT_TRUE(server_->publish());
    notifications_ = std::make_unique<DesktopNotifications>(app_);
    notifications_->playerInFront = [this] { return inFront_; };
    notifications_->raise = [this] { ++raised_; };
  }

  // Until every call sent so far has reached the server and its answers are in.
  void settle() {
    kelvotest::callAndWait(app_, FakeNotificationServer::syncCall());
    kelvotest::pump(50);
  }

  kelvotest::PrivateSessionBus bus_;
  QDBusConnection app_{QString()};
  std::unique_ptr<FakeNotificationServer> server_;
  std::unique_ptr<DesktopNotifications> notifications_;
  bool inFront_ = false;
  int raised_ = 0;
};

TEST_F(DesktopNotificationsTest, EachEventIsABubbleOfThePlayerWithItsCategory) {
  start();
  struct Case {
    Event event;
    const char* category;
  };
  const std::vector<Case> cases = {
      {Event::DownloadFinished, "transfer.complete"},
      {Event::DownloadFailed, "transfer.error"},
      {Event::RecordingStopped, "device.error"},
      {Event::ProviderUnreachable, "network.error"},
  };
  for (const Case& c : cases) notifications_->notify(c.event, QString("summary %1").arg(c.category), "body");
  ASSERT_TRUE(kelvotest::waitUntil([&] { return server_->bubbles.size() == cases.size(); }));
  EXPECT_EQ(server_->capabilityQuestions, 1) << "the server's capabilities are asked once";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].category);
    const FakeNotificationServer::Bubble& b = server_->bubbles[i];
    EXPECT_EQ(b.appName, DesktopEntry::kName);
    EXPECT_EQ(b.appIcon, DesktopEntry::kIcon);
    EXPECT_EQ(b.replacesId, 0u) << "each event is a bubble of its own";
    EXPECT_EQ(b.summary, QString("summary %1").arg(cases[i].category));
    EXPECT_EQ(b.body, "body");
    EXPECT_EQ(b.hints.value("desktop-entry"), DesktopEntry::kId);
    EXPECT_EQ(b.hints.value("category"), cases[i].category);
    EXPECT_EQ(b.hints.value("urgency").toInt(), 1);
    EXPECT_EQ(server_->hintTypes[i].value("urgency"), "uchar") << "the urgency hint is a byte";
    EXPECT_TRUE(b.actions.contains("default"));
    EXPECT_EQ(b.timeout, -1);
  }
}

// While the player is in front its own message says it; a bubble would say it twice.
TEST_F(DesktopNotificationsTest, NothingIsSentWhileThePlayerIsInFront) {
  start();
  inFront_ = true;
  notifications_->notify(Event::DownloadFinished, "Download completed", "in front");
  settle();
  EXPECT_TRUE(server_->bubbles.empty());
  EXPECT_EQ(server_->capabilityQuestions, 0) << "nothing asked of a server that has nothing to show";
  inFront_ = false;
  notifications_->notify(Event::DownloadFinished, "Download completed", "behind");
  ASSERT_TRUE(kelvotest::waitUntil([&] { return server_->bubbles.size() == 1; }));
  EXPECT_EQ(server_->bubbles[0].body, "behind");
}

// A provider's title is text, never markup, whatever the server makes of bodies.
TEST_F(DesktopNotificationsTest, TheBodyIsEscapedWhereTheServerReadsMarkup) {
  const QString title = "Tom & Jerry <b>live</b> <a href=\"http://x\">here</a>";
  struct Case {
    QStringList capabilities;
    QString body;
  };
  const std::vector<Case> cases = {
      {{"body", "body-markup"}, "Tom &amp; Jerry &lt;b&gt;live&lt;/b&gt; &lt;a href=&quot;http://x&quot;&gt;here&lt;/a&gt;"},
      {{"body"}, title},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capabilities.join(',').toStdString());
    notifications_.reset();
    server_.reset();
    start(c.capabilities);
    notifications_->notify(Event::DownloadFinished, "Download completed", title);
    ASSERT_TRUE(kelvotest::waitUntil([&] { return server_->bubbles.size() == 1; }));
    EXPECT_EQ(server_->bubbles[0].body, c.body);
  }
}

TEST_F(DesktopNotificationsTest, AClickOnOneOfOurBubblesBringsThePlayerBack) {
  start();
  notifications_->notify(Event::DownloadFailed, "Download stopped", "body");
  ASSERT_TRUE(kelvotest::waitUntil([&] { return notifications_->shown().size() == 1; }));
  const uint ours = server_->bubbles.at(0).id;

  server_->click(ours + 100);  // another program's bubble
  server_->click(ours, "other-action");
  settle();
  EXPECT_EQ(raised_, 0);
  server_->click(ours);
  ASSERT_TRUE(kelvotest::waitUntil([&] { return raised_ == 1; }));

  server_->close(ours);
  ASSERT_TRUE(kelvotest::waitUntil([&] { return notifications_->shown().isEmpty(); }));
  server_->click(ours);  // a closed bubble's id may be given to another program's next one
  settle();
  EXPECT_EQ(raised_, 1);
}

// A desktop without a notification server (or without a bus) loses the events, says so once and
// goes on.
TEST_F(DesktopNotificationsTest, WithoutAServerTheEventsAreLostQuietly) {
  kelvotest::CapturedLog log;
  DesktopNotifications alone(app_);
  for (int i = 0; i < 3; ++i) alone.notify(Event::ProviderUnreachable, "The provider cannot be reached", "body");
  ASSERT_TRUE(kelvotest::waitUntil([&] { return !log.startingWith("desktop: no notification").isEmpty(); }));
  kelvotest::pump(200);
  EXPECT_EQ(log.startingWith("desktop: no notification").size(), 1);
  EXPECT_TRUE(alone.shown().isEmpty());

  QDBusConnection none = QDBusConnection::connectToBus("unix:path=/nonexistent/kelvo-bus", "kelvotest-nobus-notify");
  ASSERT_FALSE(none.isConnected());
  DesktopNotifications offline(none);
  offline.notify(Event::DownloadFinished, "Download completed", "body");
  kelvotest::pump(100);
  EXPECT_TRUE(offline.shown().isEmpty());
  QDBusConnection::disconnectFromBus("kelvotest-nobus-notify");
}
