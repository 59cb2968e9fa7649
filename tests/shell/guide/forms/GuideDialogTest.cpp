// The guide's question windows: their fades, their default focus and the one answer each showing gives.
#include "shell/guide/forms/GuideDialog.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

#include "shell/guide/forms/billing_window.h"
#include "shell/guide/forms/continue_window.h"
#include "tests/shell/session/forms/FormsTestSupport.h"

namespace {

// The opacity the fade-in settles on. Tests compare it through near() rather than with ==.
constexpr double kShown = 0.8;

// The 0.003 tolerance is below one step of 1/255 (about 0.0039), so an opacity held in 255 steps
// still matches its nearest step. For example, 204/255 matches kShown exactly.
bool near(double a, double b) { return std::abs(a - b) < 0.003; }

// One of the two dialogs, seen through what they share.
struct Dialog {
  // Owns the dialog. The yes and no pointers are taken from it and are used only while it holds
  // the dialog.
  std::unique_ptr<GuideDialog> window;
  QPushButton* yes;
  QPushButton* no;
};

// With rental true, OK and Cancel serve as yes and no. Otherwise Yes and No do.
Dialog make(bool rental) {
  if (rental) {
    auto* w = new billing_window;
    return {std::unique_ptr<GuideDialog>(w), w->ok(), w->cancel()};
  }
  auto* w = new continue_window;
  return {std::unique_ptr<GuideDialog>(w), w->yes(), w->no()};
}

// Sends the key to the focused child when there is one, so that Tab and the arrows move focus as a
// real key press would. It falls back to the window itself.
void key(GuideDialog& w, Qt::Key k) { QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, k); }

}  // namespace

// Before show, the opacity is the loaded 220/255, about 0.863. Each show restarts the fade from
// nearly 0 up to 0.8.
TEST(GuideDialog, FadesInToEightyPercentAndOutToNothingBeforeItCloses) {
  kelvotest::guiApp();
  billing_window w;
  EXPECT_TRUE(near(w.windowOpacity(), 220 / 255.0));  // as loaded, before it shows
  QSignalSpy answered(&w, &GuideDialog::answered);
  w.show();
  EXPECT_LT(w.windowOpacity(), 0.05);  // the fade starts from nothing
  ASSERT_TRUE(kelvotest::waitUntil([&] { return near(w.windowOpacity(), kShown); }));
  kelvotest::pump(150);
  EXPECT_TRUE(near(w.windowOpacity(), kShown));  // and stays there

  // close() does not hide at once. The window stays visible, and isClosing() stays true, until the
  // fade reaches 0.
  w.close();
  EXPECT_TRUE(w.isVisible());  // it fades out first
  EXPECT_TRUE(w.isClosing());
  ASSERT_TRUE(kelvotest::waitUntil([&] { return !w.isVisible(); }));
  EXPECT_EQ(w.windowOpacity(), 0.0);
  // Closing without a button still gives exactly one answer, and that answer is no.
  ASSERT_EQ(answered.size(), 1);
  EXPECT_FALSE(answered.at(0).at(0).toBool());

  // Shown again it asks afresh: a new fade and a new answer.
  w.show();
  // A second show clears the earlier answer, so the same object can answer again.
  EXPECT_FALSE(w.isAnswered());
  ASSERT_TRUE(kelvotest::waitUntil([&] { return near(w.windowOpacity(), kShown); }));
  QTest::mouseClick(w.ok(), Qt::LeftButton);
  ASSERT_EQ(answered.size(), 2);
  EXPECT_TRUE(answered.at(1).at(0).toBool());
  ASSERT_TRUE(kelvotest::waitUntil([&] { return !w.isVisible(); }));
}

// Nine cases run against both dialogs, which makes 18 fresh windows. Each window must give exactly
// one answer with the expected value.
TEST(GuideDialog, EveryWayAnswersOnce) {
  kelvotest::guiApp();
  struct Case {
    const char* what;
    std::function<void(Dialog&)> act;
    bool yes;
  } cases[] = {
      {"click yes", [](Dialog& d) { QTest::mouseClick(d.yes, Qt::LeftButton); }, true},
      {"click no", [](Dialog& d) { QTest::mouseClick(d.no, Qt::LeftButton); }, false},
      {"Return on the default button", [](Dialog& d) { key(*d.window, Qt::Key_Return); }, true},
      {"Space on the default button", [](Dialog& d) { key(*d.window, Qt::Key_Space); }, true},
      {"Tab, then Enter", [](Dialog& d) {
         // Tab moves focus from yes to no. Key_Enter, the keypad key, then presses no.
         key(*d.window, Qt::Key_Tab);
         key(*d.window, Qt::Key_Enter);
       }, false},
      {"Right, then Return", [](Dialog& d) {
         key(*d.window, Qt::Key_Right);
         key(*d.window, Qt::Key_Return);
       }, false},
      {"Right, Left, then Return",
       [](Dialog& d) {
         // Left undoes Right, so Return lands back on yes.
         key(*d.window, Qt::Key_Right);
         key(*d.window, Qt::Key_Left);
         key(*d.window, Qt::Key_Return);
       },
       true},
      {"Esc", [](Dialog& d) { key(*d.window, Qt::Key_Escape); }, false},
      {"closed", [](Dialog& d) { d.window->close(); }, false},
  };
  for (bool rental : {true, false}) {
    for (const auto& c : cases) {
      Dialog d = make(rental);
      QSignalSpy answered(d.window.get(), &GuideDialog::answered);
      d.window->show();
      // Focus starts on yes, which is why the Return and Space cases answer true.
      EXPECT_EQ(d.window->focusWidget(), d.yes) << c.what;  // OK or Yes is where Return lands
      c.act(d);
      ASSERT_EQ(answered.size(), 1) << c.what << (rental ? " (rental)" : " (resume)");
      EXPECT_EQ(answered.at(0).at(0).toBool(), c.yes) << c.what;
      // While it fades out nothing answers again.
      QTest::mouseClick(d.yes, Qt::LeftButton);
      key(*d.window, Qt::Key_Escape);
      d.window->close();
      EXPECT_EQ(answered.size(), 1) << c.what;
      // Waits for the fade to finish before the dialog is destroyed at the end of the iteration.
      ASSERT_TRUE(kelvotest::waitUntil([&] { return !d.window->isVisible(); })) << c.what;
    }
  }
}
