// What the subscriber sees from Enter on the login page to the guide: the screen never turns white
// while the guide loads and appears.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QScreen>

#include "tests/shell/app/support/HeadendSuite.h"
#include "tests/shell/app/support/ShellUnderTest.h"
#include "tests/support/WhiteShare.h"

using kelvotest::ShellUnderTest;
using kelvotest::waitUntil;

namespace {

// The share of near-white points on the whole screen.
double whiteShare() { return kelvotest::whiteShare(QGuiApplication::primaryScreen()->grabWindow(0).toImage()); }

}  // namespace

using SignInScreensTest = kelvotest::HeadendSuite<>;

TEST_F(SignInScreensTest, NoWhiteScreenFromEnterToTheGuide) {
  ShellUnderTest shell;
  // Sample the screen every 100 ms from the moment the sign-in begins until the guide has painted.
  double worst = 0;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] { worst = std::max(worst, whiteShare()); });
  bool sampling = false;
  QElapsedTimer since;
  const bool signedIn = [&] {
    // signIn types the values and presses Enter; sampling starts as soon as the splash shows.
    QTimer starter;
    QObject::connect(&starter, &QTimer::timeout, [&] {
      if (!sampling && shell.player && shell.player->window().splash() && shell.player->window().splash()->isVisible()) {
        sampling = true;
        since.start();
        sampler.start(100);
      }
    });
    starter.start(20);
    return shell.signIn(*headend, "demo", "demo");
  }();
  ASSERT_TRUE(signedIn);
  kelvotest::pump(2000);  // the guide page paints
  sampler.stop();
  EXPECT_TRUE(sampling);
  EXPECT_LT(worst, 0.2) << "the screen was white for a moment";
  EXPECT_LT(whiteShare(), 0.2);

  // Nor when the guide comes back after it was hidden (the menu button, the end of a title).
  shell.player->guide()->hideGuide();
  kelvotest::pump(500);
  worst = 0;
  shell.player->window().loadStbEProgramGuide();
  QElapsedTimer shown;
  shown.start();
  while (shown.elapsed() < 1500) {
    worst = std::max(worst, whiteShare());
    kelvotest::pump(50);
  }
  EXPECT_LT(worst, 0.2) << "the guide came back white";
}
