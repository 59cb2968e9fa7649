// The control bar: what it shows of its model, its buttons by mouse and keys, its icons and its place.
#include "shell/session/forms/navigation.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "shell/session/forms/TransPictureBox.h"
#include "shell/session/forms/Twips.h"
#include "tests/shell/session/forms/FormsTestSupport.h"

namespace {

// Share of pixels of an image that are not fully transparent.
double inkShare(const QImage& img) {
  // Counts the pixels whose alpha is above zero and divides by the pixel count; 0.5 means half the
  // image carries ink.
  int ink = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) ink += qAlpha(img.pixel(x, y)) > 0;
  return double(ink) / (img.width() * img.height());
}

}  // namespace

// Each test gets a full-screen parent and a new model; the bar draws only what the model tells it.
class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvotest::guiApp();
    main = std::make_unique<QWidget>();
    main->setGeometry(QGuiApplication::primaryScreen()->geometry());
    main->setStyleSheet("background: rgb(1,2,1);");
    main->show();
  }

  std::unique_ptr<QWidget> main;
  ControlBarModel model;
};

TEST_F(NavigationTest, DrawsItsModel) {
  navigation bar(model, main.get());
  // The bar starts hidden and appears only when the model's showBar is called.
  EXPECT_FALSE(bar.isVisible());
  EXPECT_EQ(bar.parentWidget(), main.get());
  EXPECT_TRUE(bar.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(bar.windowFlags() & Qt::WindowType_Mask, Qt::Tool);  // off the task bar
  EXPECT_EQ(bar.size(), QSize(Twips::toPixels(10020), Twips::toPixels(930)));
  EXPECT_NEAR(bar.windowOpacity(), 150 / 255.0, 0.002);
  // Before any time is set, the time labels hold only spaces, five and six of them.
  EXPECT_EQ(bar.currenttime()->text(), "     ");
  EXPECT_EQ(bar.totaltime()->text(), "      ");
  EXPECT_EQ(bar.slash()->text(), "/");

  model.setTitle("The Long Voyage Home");
  model.setCurrentTime("00:12:05");
  model.setTotalTime("01:45:00");
  model.showBar();
  ASSERT_TRUE(kelvotest::waitUntil([&] { return bar.isVisible(); }));
  EXPECT_EQ(bar.videoname()->text(), "The Long Voyage Home");
  EXPECT_EQ(bar.currenttime()->text(), "00:12:05");
  EXPECT_EQ(bar.totaltime()->text(), "01:45:00");
  EXPECT_TRUE(bar.pause_button()->isVisible());
  // Pause shows by default and play is hidden; the two take turns in one slot of the row.
  EXPECT_FALSE(bar.play_button()->isVisible());
  // Both share one place in the row.
  const QRect pausePlace = bar.pause_button()->geometry();
  kelvotest::pump(200);
  kelvotest::screenshot("navigation-bar", &bar);

  model.showPlay();
  EXPECT_TRUE(bar.play_button()->isVisible());
  EXPECT_FALSE(bar.pause_button()->isVisible());
  kelvotest::pump(50);
  // Events are pumped first so that a layout pass has placed play before its geometry is compared.
  EXPECT_EQ(bar.play_button()->geometry(), pausePlace);
  model.showPause();
  EXPECT_TRUE(bar.pause_button()->isVisible());
  EXPECT_FALSE(bar.play_button()->isVisible());

  // Hiding the slash alone leaves both times shown.
  model.setSlashVisible(false);
  EXPECT_FALSE(bar.slash()->isVisible());
  EXPECT_TRUE(bar.currenttime()->isVisible());
  model.setSlashVisible(true);
  // With times off, the slash is hidden too, although its own flag was just set true.
  model.setTimesVisible(false);  // a live channel: no times at all
  EXPECT_FALSE(bar.slash()->isVisible());
  EXPECT_FALSE(bar.currenttime()->isVisible());
  EXPECT_FALSE(bar.totaltime()->isVisible());
  model.setButtonsVisible(false);
  EXPECT_FALSE(bar.navigation_buttons()->isVisible());
  EXPECT_TRUE(bar.videoname()->isVisible());
  kelvotest::pump(100);
  kelvotest::screenshot("navigation-bar-live-channel", &bar);

  model.setTimesVisible(true);
  model.setButtonsVisible(true);
  // Cleared times become the model's cleared strings, compared through the model rather than as
  // literals.
  model.clearTimes();
  EXPECT_EQ(bar.currenttime()->text(), ControlBarModel::clearedCurrentTime());
  EXPECT_EQ(bar.totaltime()->text(), ControlBarModel::clearedTotalTime());
  EXPECT_TRUE(bar.navigation_buttons()->isVisible());
  model.hideBar();
  EXPECT_FALSE(bar.isVisible());
}

TEST_F(NavigationTest, AnAdvertisementIsNamedAsOneWithItsOwnCountdown) {
  navigation bar(model, main.get());
  model.setTitle("The Long Voyage Home");
  model.setCurrentTime("00:12:05");
  model.setTotalTime("01:45:00");
  model.setButtonsVisible(false);
  model.setAdvertisement(true);
  model.showBar();
  ASSERT_TRUE(kelvotest::waitUntil([&] { return bar.isVisible(); }));
  // The title shows "Advertisement" whatever title the model holds.
  EXPECT_EQ(bar.videoname()->text(), "Advertisement");
  EXPECT_FALSE(bar.currenttime()->isVisible());
  EXPECT_FALSE(bar.slash()->isVisible());
  EXPECT_FALSE(bar.navigation_buttons()->isVisible());
  // Its length is not known until its viewer reports it: no figure rather than a wrong one.
  EXPECT_EQ(bar.totaltime()->text(), "");
  struct Case {
    qint64 left;
    const char* shown;
  };
  // Seconds left show as m:ss: 75 gives 1:15, 9 gives 0:09, 0 gives 0:00; the label stays visible
  // at zero.
  for (const Case& c : {Case{9, "0:09 left"}, Case{75, "1:15 left"}, Case{0, "0:00 left"}}) {
    model.setSecondsLeft(c.left);
    EXPECT_EQ(bar.totaltime()->text(), c.shown);
    EXPECT_TRUE(bar.totaltime()->isVisible());
  }
  // Back to the programme: its title and both times with the separator.
  model.setAdvertisement(false);
  model.setButtonsVisible(true);
  // Leaving the advertisement brings back the title and times set before it, with no need to set
  // them again.
  EXPECT_EQ(bar.videoname()->text(), "The Long Voyage Home");
  EXPECT_EQ(bar.currenttime()->text(), "00:12:05");
  EXPECT_EQ(bar.totaltime()->text(), "01:45:00");
  EXPECT_TRUE(bar.slash()->isVisible());
}

TEST_F(NavigationTest, ButtonsCarryToolTipsAndRealIcons) {
  navigation bar(model, main.get());
  struct Case {
    QPushButton* button;
    const char* tip;
  } cases[] = {
      {bar.rewind_button(), "Rewind,click again to change the speed"},
      {bar.pause_button(), "Pause"},
      {bar.play_button(), "Play"},
      {bar.forward_button(), "Fast forward,click again to change the speed"},
      {bar.stop_button(), "Stop"},
  };
  QList<QImage> seen;
  for (const auto& c : cases) {
    EXPECT_EQ(c.button->toolTip(), c.tip);
    EXPECT_TRUE(c.button->text().isEmpty());
    // Drawn at any size, never blank, and each one its own shape.
    for (int side : {12, 24, 96}) {
      const QImage img = c.button->icon().pixmap(side, side).toImage();
      ASSERT_EQ(img.width(), side) << c.tip;
      EXPECT_GT(inkShare(img), 0.15) << c.tip << " at " << side;
      EXPECT_LT(inkShare(img), 0.9) << c.tip << " at " << side;
    }
    // At 48 pixels no icon's image may equal an earlier one, so no two buttons share a drawing.
    const QImage shape = c.button->icon().pixmap(48, 48).toImage();
    EXPECT_FALSE(seen.contains(shape)) << c.tip;
    seen << shape;
  }
}

TEST_F(NavigationTest, ButtonsEmitByMouseAndKeys) {
  navigation bar(model, main.get());
  model.showBar();
  ASSERT_TRUE(kelvotest::waitUntil([&] { return bar.isVisible(); }));
  using Signal = void (navigation::*)();
  const Signal clickSignals[] = {&navigation::rewindClicked, &navigation::pauseClicked, &navigation::playClicked,
                            &navigation::forwardClicked, &navigation::stopClicked};
  QPushButton* const buttons[] = {bar.rewind_button(), bar.pause_button(), bar.play_button(), bar.forward_button(),
                                  bar.stop_button()};
  for (int i = 0; i < 5; ++i) {
    QPushButton* button = buttons[i];
    // The model shows play for the play button and pause for every other one, so the button under
    // test is visible and can take clicks and focus.
    button == bar.play_button() ? model.showPlay() : model.showPause();
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (Signal s : clickSignals) spies.push_back(std::make_unique<QSignalSpy>(&bar, s));
    QTest::mouseClick(button, Qt::LeftButton);
    button->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) QTest::keyClick(button, key);
    // Each way reaches the button's own signal once and no other; the bar changes nothing by itself.
    for (int j = 0; j < 5; ++j) EXPECT_EQ(spies[j]->size(), i == j ? 4 : 0) << button->objectName().toStdString();
    // Play is visible only when the model was set so before the clicks; clicking alone changes
    // nothing.
    EXPECT_EQ(model.playVisible(), button == bar.play_button());
  }
}

TEST_F(NavigationTest, TabWalksTheVisibleButtonsAndTheFocusFollowsPlayAndPause) {
  navigation bar(model, main.get());
  // showBar is called with true here, and the test waits until the bar is the active window before
  // checking focus.
  model.showBar(true);
  ASSERT_TRUE(kelvotest::waitUntil([&] { return bar.isActiveWindow(); }));
  EXPECT_EQ(bar.focusWidget(), bar.pause_button());
  bar.rewind_button()->setFocus();
  QList<QWidget*> walked;
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(bar.focusWidget(), Qt::Key_Tab);
    walked << bar.focusWidget();
  }
  // Tab from rewind visits pause, forward and stop and wraps to rewind; the hidden play button is
  // skipped.
  const QList<QWidget*> expected{bar.pause_button(), bar.forward_button(), bar.stop_button(), bar.rewind_button()};
  EXPECT_EQ(walked, expected);

  // Space on pause: the core swaps in play, which keeps the keys, so Space again resumes.
  bar.pause_button()->setFocus();
  // These connections act for the core: a pause click shows play, a play click shows pause.
  QObject::connect(&bar, &navigation::pauseClicked, &model, &ControlBarModel::showPlay);
  QObject::connect(&bar, &navigation::playClicked, &model, &ControlBarModel::showPause);
  QTest::keyClick(bar.focusWidget(), Qt::Key_Space);
  // Focus moves to play when pause is hidden, and back again after the second Space.
  EXPECT_EQ(bar.focusWidget(), bar.play_button());
  QTest::keyClick(bar.focusWidget(), Qt::Key_Space);
  EXPECT_EQ(bar.focusWidget(), bar.pause_button());
  EXPECT_TRUE(model.pauseVisible());
  kelvotest::pump(100);
  kelvotest::screenshot("navigation-bar-focus", &bar);
}

TEST_F(NavigationTest, EmblemLeavesBlackOut) {
  navigation bar(model, main.get());
  TransPictureBox* box = bar.cTransPictureBox1();
  EXPECT_EQ(box->size(), QSize(Twips::toPixels(1455), Twips::toPixels(375)));
  // Black is the box's transparent colour.
  EXPECT_EQ(box->transparentColour(), QColor(Qt::black));
  const QImage picture = navigation::emblemPicture();
  // The emblem's corner pixel is black, so that part must show the ground beneath.
  EXPECT_EQ(picture.pixel(0, 0), qRgb(0, 0, 0));

  // Over a red ground, black parts of the picture show red; the drawing itself does not.
  QWidget ground;
  ground.setAutoFillBackground(true);
  QPalette pal = ground.palette();
  pal.setColor(QPalette::Window, Qt::red);
  ground.setPalette(pal);
  ground.resize(box->size());
  TransPictureBox copy(&ground);
  copy.resize(box->size());
  copy.setPicture(picture);
  const QImage shown = ground.grab().toImage();
  // Over a red ground the black corner shows red.
  EXPECT_EQ(shown.pixel(0, 0), qRgb(255, 0, 0));
  int drawn = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) drawn += shown.pixel(x, y) != qRgb(255, 0, 0);
  // More than a twentieth of the pixels differ from red, so the drawing itself is not made
  // transparent.
  EXPECT_GT(drawn, shown.width() * shown.height() / 20);
  // Mouse events pass through the picture to what lies under it.
  EXPECT_TRUE(copy.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(NavigationPlacement, CentredWithAThirdOfItsHeightBelow) {
  struct Case {
    QRect mainWindow;
    QSize bar;
    QPoint expected;
  } cases[] = {
      {{0, 0, 1920, 1080}, {668, 62}, {626, 997}},
      {{0, 0, 1280, 720}, {668, 62}, {306, 637}},
      {{100, 50, 1000, 600}, {600, 60}, {300, 570}},
  };
  // Worked: x centres the bar, (1920 - 668) / 2 = 626; y leaves a third of the bar's height below
  // it, 1080 - 62 - 20.67 gives 997, and a window whose bottom is 650 gives 650 - 60 - 20 = 570.
  for (const auto& c : cases) EXPECT_EQ(navigation::placement(c.mainWindow, c.bar), c.expected);
}
