// The rental dialog: captions, fonts, size and place, in English and in Korean.
#include "shell/guide/forms/billing_window.h"

#include <gtest/gtest.h>

#include "shell/session/StringTable.h"
#include "shell/session/forms/Twips.h"
#include "tests/shell/session/forms/FormsTestSupport.h"

// Base 200 gives the English captions and base 300 the Korean ones. Both are read from StringTable
// when the window is built.
TEST(BillingWindow, LooksInEnglishAndKorean) {
  kelvotest::guiApp();
  struct Case {
    qint16 base;
    const char *ok, *cancel, *cost, *period, *question, *shot;
  } cases[] = {
      {200, "OK", "Cancel", "Rental Cost: $4.99 (5 points) ", "Rental Period: 2 Days ", "Do you want to continue? ",
       "rental-dialog-english"},
      {300, "확인", "취소", "시청비용 $4.99 (5 points) ", "시청기간 2 Days ", "계속할까요? ", "rental-dialog-korean"},
  };
  for (const auto& c : cases) {
    StringTable::setLanguageBase(c.base);
    billing_window w;
    EXPECT_EQ(w.ok()->text(), QString::fromUtf8(c.ok));
    EXPECT_EQ(w.ok()->toolTip(), QString::fromUtf8(c.ok));
    EXPECT_EQ(w.cancel()->text(), QString::fromUtf8(c.cancel));
    // The size is given in twips and converted to pixels, so it is checked the same way.
    EXPECT_EQ(w.size(), QSize(Twips::toPixels(7695), Twips::toPixels(4095)));
    // Masking leaves only the window type, so the check ignores hint flags such as
    // FramelessWindowHint.
    EXPECT_EQ(w.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(w.isModal());
    EXPECT_EQ(w.videoname()->font().pointSizeF(), 12);
    for (QLabel* l : {w.vod_confirmation(), w.vod_confirmation1(), w.vod_confirmation2()}) {
      EXPECT_EQ(l->font().pointSizeF(), 15.75);
      EXPECT_EQ(l->font().family(), "Arial");
      EXPECT_EQ(l->textFormat(), Qt::PlainText);
    }
    for (QPushButton* b : {w.ok(), w.cancel()}) EXPECT_EQ(b->font().pointSizeF(), 14.25);
    // OK sits to the left of Cancel.
    EXPECT_LT(w.ok()->x(), w.cancel()->x());

    w.videoname()->setText("The Long Voyage Home");
    w.vod_confirmation()->setText(QString::fromUtf8(c.cost));
    w.vod_confirmation1()->setText(QString::fromUtf8(c.period));
    w.vod_confirmation2()->setText(QString::fromUtf8(c.question));
    w.show();
    // 0.79 sits just under the fade target of 0.8, so the wait ends once the fade is done.
    ASSERT_TRUE(kelvotest::waitUntil([&] { return w.windowOpacity() > 0.79; }));
    // The dialog is centred on the primary screen, not on a parent.
    EXPECT_EQ(w.geometry().center(), QGuiApplication::primaryScreen()->geometry().center());
    kelvotest::screenshot(c.shot, &w);
    w.close();
    ASSERT_TRUE(kelvotest::waitUntil([&] { return !w.isVisible(); }));
  }
  // The language base is shared by all tests, so it is set back to English for the tests that
  // follow.
  StringTable::setLanguageBase(200);
}
