// The resume dialog: its text, buttons, fonts and size, centred on its owner.
#include "shell/guide/forms/continue_window.h"

#include <gtest/gtest.h>

#include "shell/session/StringTable.h"
#include "shell/session/forms/Twips.h"
#include "tests/shell/session/forms/FormsTestSupport.h"

TEST(ContinueWindow, CentredOnItsOwnerInBothLanguages) {
  kelvotest::guiApp();
  QWidget owner;
  // The owner is deliberately offset from the screen origin, so centring on the owner differs from
  // centring on the screen.
  owner.setGeometry(100, 80, 1200, 800);
  owner.show();
  ASSERT_TRUE(kelvotest::waitUntil([&] { return owner.isVisible(); }));
  // The question and its buttons are the same whatever the language.
  for (qint16 base : {200, 300}) {
    // The language changes, yet the Yes and No captions checked below stay the same.
    StringTable::setLanguageBase(base);
    continue_window w(&owner);
    w.continue_confirmation()->setText("Do you want to resume where you left off?");
    EXPECT_EQ(w.yes()->text(), "Yes");
    EXPECT_EQ(w.no()->text(), "No");
    // The size is checked in twips, 8040 by 4140, converted to pixels.
    EXPECT_EQ(w.size(), QSize(Twips::toPixels(8040), Twips::toPixels(4140)));
    EXPECT_EQ(w.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(w.continue_confirmation()->font().pointSizeF(), 18);
    EXPECT_EQ(w.continue_confirmation()->textFormat(), Qt::PlainText);
    for (QPushButton* b : {w.yes(), w.no()}) {
      EXPECT_EQ(b->font().pointSizeF(), 12);
      EXPECT_TRUE(b->font().bold());
    }
    w.show();
    ASSERT_TRUE(kelvotest::waitUntil([&] { return w.windowOpacity() > 0.79; }));
    // The centres may differ by up to 2 pixels in total, which leaves room for rounding when the
    // dialog is centred on its owner.
    EXPECT_LE((w.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 2);
    kelvotest::screenshot(base == 200 ? "resume-dialog-english" : "resume-dialog-korean", &w);
    w.close();
    ASSERT_TRUE(kelvotest::waitUntil([&] { return !w.isVisible(); }));
  }
  // Restores English for the tests that follow.
  StringTable::setLanguageBase(200);
}
