// The fading pop-up message and the yes/no confirmation.
#include "shell/session/forms/popupwindow.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include <vector>

#include "shell/session/forms/yesNoPopup.h"
#include "tests/shell/session/forms/FormsTestSupport.h"

// The second message reuses the same pop-up and only replaces its text. The QPointer becomes null
// once the pop-up object is destroyed, which marks its closing.
TEST(Popup, ShowsFadesAndClosesAfterTwoSeconds) {
  kelvotest::guiApp();
  QElapsedTimer t;
  t.start();
  General::showMessage("Can not create path");
  popupwindow* p = General::currentPopup();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Label1()->text(), "Can not create path");
  // The message has faded in once the opacity reaches 0.79.
  ASSERT_TRUE(kelvotest::waitUntil([&] { return p->windowOpacity() >= 0.79; }));
  General::showMessage("second");
  EXPECT_EQ(p->Label1()->text(), "second");
  QPointer<popupwindow> watch(p);
  ASSERT_TRUE(kelvotest::waitUntil([&] { return watch.isNull(); }));
  EXPECT_GE(t.elapsed(), 2000);  // counted from the first message, not the second
}

TEST(Popup, FullScreenPlaybackSuppressesAllButLockedMessages) {
  kelvotest::guiApp();
  bool fullScreen = true;
  // The query reports full-screen playback, so ordinary messages are dropped and only locked ones
  // appear, with keys disabled.
  General::setMediaFullScreenQuery([&] { return fullScreen; });
  General::showMessage("hidden");
  EXPECT_EQ(General::currentPopup(), nullptr);
  General::showLockedMessage("locked");
  ASSERT_NE(General::currentPopup(), nullptr);
  EXPECT_TRUE(General::currentPopup()->diableKey);
  EXPECT_EQ(General::currentPopup()->Label1()->text(), "locked");
  QPointer<popupwindow> watch(General::currentPopup());
  ASSERT_TRUE(kelvotest::waitUntil([&] { return watch.isNull(); }));
  // The query is reset to an empty function, so later tests are not treated as full-screen
  // playback.
  General::setMediaFullScreenQuery({});
}

// A new popup highlights choice 0, and defaultToYes moves the highlight to 1 with the decision
// yes. A click decides, reports shutdown and hides the window.
TEST(YesNoPopup, ChoicesAndHighlight) {
  kelvotest::guiApp();
  struct Case {
    bool defaultYes;
    bool clickYes;
  } cases[] = {{false, true}, {true, false}, {false, false}};
  for (const auto& c : cases) {
    yesNoPopup w;
    EXPECT_EQ(w.Label1()->text(), "Do you want to delete this file?");
    EXPECT_EQ(w.highlighted(), 0);
    if (c.defaultYes) {
      w.defaultToYes();
      EXPECT_TRUE(w.decision());
      EXPECT_EQ(w.highlighted(), 1);
    }
    w.show();
    QTest::mouseClick(c.clickYes ? w.YesControl() : w.NoControl(), Qt::LeftButton);
    EXPECT_EQ(w.decision(), c.clickYes);
    EXPECT_TRUE(w.shutdown());
    EXPECT_FALSE(w.isVisible());
  }
}

// Return or Enter takes the highlighted choice, Left moves to Yes and Right to No. Tab then Space
// from Yes gives No, and Escape gives No even when Yes is the default.
TEST(YesNoPopup, AnsweredFromTheKeys) {
  kelvotest::guiApp();
  struct Case {
    bool defaultYes;
    std::vector<Qt::Key> keys;
    bool decision;
  } cases[] = {
      {true, {Qt::Key_Return}, true},
      {false, {Qt::Key_Return}, false},
      {false, {Qt::Key_Left, Qt::Key_Enter}, true},
      {true, {Qt::Key_Right, Qt::Key_Return}, false},
      {true, {Qt::Key_Tab, Qt::Key_Space}, false},
      {true, {Qt::Key_Escape}, false},
  };
  for (const auto& c : cases) {
    yesNoPopup w;
    if (c.defaultYes) w.defaultToYes();
    w.show();
    for (Qt::Key k : c.keys) QTest::keyClick(&w, k);
    // On failure, the key count identifies which case went wrong.
    EXPECT_EQ(w.decision(), c.decision) << c.keys.size();
    EXPECT_TRUE(w.shutdown());
    EXPECT_FALSE(w.isVisible());
  }
}
