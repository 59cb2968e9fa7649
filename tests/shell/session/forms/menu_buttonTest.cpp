// The menu button window: its caption in both languages, its signal by mouse and keys, its place.
#include "shell/session/forms/menu_button.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "shell/session/StringTable.h"
#include "shell/session/forms/Twips.h"
#include "tests/shell/session/forms/FormsTestSupport.h"

TEST(MenuButton, CaptionToolTipAndSignal) {
  kelvotest::guiApp();
  QWidget main;
  main.setGeometry(QGuiApplication::primaryScreen()->geometry());
  main.show();
  // Language base 200 gives the English caption and 300 the Korean one; the tooltip is the same
  // English text for both.
  struct Case {
    qint16 base;
    const char* caption;
    const char* shot;
  } cases[] = {{200, "Guide", "menu-button-english"}, {300, "프로그램 가이드", "menu-button-korean"}};
  for (const auto& c : cases) {
    StringTable::setLanguageBase(c.base);
    menu_button w(&main);
    EXPECT_EQ(w.button()->text(), QString::fromUtf8(c.caption));
    EXPECT_EQ(w.button()->toolTip(), "Click here to toggle the menu on or off");
    EXPECT_FALSE(w.button()->icon().isNull());
    // The size is given in twips, 3840 by 855, converted to pixels.
    EXPECT_EQ(w.size(), QSize(Twips::toPixels(3840), Twips::toPixels(855)));
    EXPECT_EQ(w.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    // Opacity is 150 of 255, compared within 0.002.
    EXPECT_NEAR(w.windowOpacity(), 150 / 255.0, 0.002);
    w.show();
    ASSERT_TRUE(kelvotest::waitUntil([&] { return w.isVisible(); }));
    EXPECT_EQ(w.button()->geometry(), w.rect());  // the button fills the window
    EXPECT_EQ(w.pos(), menu_button::placement(main.geometry(), w.size()));

    QSignalSpy clicked(&w, &menu_button::clicked);
    QTest::mouseClick(w.button(), Qt::LeftButton);
    w.button()->setFocus();
    QTest::keyClick(w.button(), Qt::Key_Return);
    QTest::keyClick(w.button(), Qt::Key_Space);
    // A mouse click, Return and Space each emit clicked once: three in all.
    EXPECT_EQ(clicked.size(), 3);
    kelvotest::pump(100);
    kelvotest::screenshot(c.shot, &w);
  }
  // The base is set back to 200 so later tests see English captions.
  StringTable::setLanguageBase(200);
}

TEST(MenuButtonPlacement, LeftOfTheCentreLineAFifteenthOfItsHeightDown) {
  kelvotest::guiApp();
  // half is how far the window's left edge sits left of the main window's centre line, 1925 twips
  // in pixels.
  const int half = Twips::toPixels(1925);
  struct Case {
    QRect mainWindow;
    QSize own;
    QPoint expected;
  } cases[] = {
      {{0, 0, 1920, 1080}, {256, 57}, {960 - half, 4}},
      {{0, 0, 1280, 720}, {256, 60}, {640 - half, 4}},
      {{200, 100, 800, 600}, {300, 150}, {600 - half, 110}},
  };
  // Worked: a 1920-wide window has its centre at 960; for y, 57 / 15 = 3.8 comes out as 4, 60 / 15
  // = 4, and 150 / 15 = 10 below a top of 100 gives 110.
  for (const auto& c : cases) EXPECT_EQ(menu_button::placement(c.mainWindow, c.own), c.expected);
}
