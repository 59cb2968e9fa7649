// The play flow's questions as dialogs: the labels they show and exactly one answer for every call.
#include "shell/guide/forms/QtFlowDialogs.h"

#include <gtest/gtest.h>

#include <QTest>

#include <functional>
#include <memory>

#include "tests/shell/session/forms/FormsTestSupport.h"

namespace {

// The trailing spaces are kept, so the label checks prove each string is shown unchanged.
const RentalQuestion kQuestion{"The Long Voyage Home", "Rental Cost: $4.99 (5 points) ", "Rental Period: 2 Days ",
                               "Do you want to continue? "};

}  // namespace

// The owner covers the primary screen and is shown, so every dialog has a visible parent to sit
// on.
class QtFlowDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvotest::guiApp();
    owner = std::make_unique<QWidget>();
    owner->setGeometry(QGuiApplication::primaryScreen()->geometry());
    owner->show();
  }
  std::unique_ptr<QWidget> owner;
};

TEST_F(QtFlowDialogsTest, RentalShowsTheQuestionsFourLines) {
  QtFlowDialogs dialogs(owner.get());
  QList<bool> answers;
  // askRental returns at once. The answer arrives later through the callback.
  dialogs.askRental(kQuestion, [&](bool ok) { answers << ok; });
  billing_window* w = dialogs.rentalDialog();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->parentWidget(), owner.get());
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(dialogs.rentalOpen());
  // Each of the four question fields lands in its own label.
  EXPECT_EQ(w->videoname()->text(), kQuestion.title);
  EXPECT_EQ(w->vod_confirmation()->text(), kQuestion.cost);
  EXPECT_EQ(w->vod_confirmation1()->text(), kQuestion.period);
  EXPECT_EQ(w->vod_confirmation2()->text(), kQuestion.question);
  QTest::mouseClick(w->ok(), Qt::LeftButton);
  EXPECT_EQ(answers, QList<bool>{true});
  // rentalOpen() turns false as soon as the answer is given, while rentalDialog() still returns
  // the dialog that is fading out.
  EXPECT_FALSE(dialogs.rentalOpen());  // answered, though still fading out
  ASSERT_TRUE(kelvotest::waitUntil([&] { return dialogs.rentalDialog() == nullptr; }));  // and gone afterwards
  // The extra pump shows that no second callback comes after the dialog is deleted.
  kelvotest::pump(100);
  EXPECT_EQ(answers, QList<bool>{true});
}

// Four ways of answering are tried on each kind of dialog. Every case uses a new QtFlowDialogs, so
// no state carries over between cases.
TEST_F(QtFlowDialogsTest, EveryCallAnswersExactlyOnce) {
  struct Case {
    const char* what;
    std::function<void(GuideDialog*, QPushButton* yes, QPushButton* no)> act;
    bool expected;
  } cases[] = {
      {"OK or Yes", [](GuideDialog*, QPushButton* yes, QPushButton*) { QTest::mouseClick(yes, Qt::LeftButton); }, true},
      {"Cancel or No", [](GuideDialog*, QPushButton*, QPushButton* no) { QTest::mouseClick(no, Qt::LeftButton); }, false},
      {"Esc", [](GuideDialog* w, QPushButton*, QPushButton*) { QTest::keyClick(w->focusWidget(), Qt::Key_Escape); }, false},
      {"closed", [](GuideDialog* w, QPushButton*, QPushButton*) { w->close(); }, false},
  };
  for (bool rental : {true, false}) {
    for (const auto& c : cases) {
      QtFlowDialogs dialogs(owner.get());
      QList<bool> answers;
      GuideDialog* w;
      QPushButton *yes, *no;
      if (rental) {
        dialogs.askRental(kQuestion, [&](bool ok) { answers << ok; });
        w = dialogs.rentalDialog();
        yes = dialogs.rentalDialog()->ok();
        no = dialogs.rentalDialog()->cancel();
      } else {
        dialogs.askResume("Do you want to resume where you left off?", [&](bool y) { answers << y; });
        w = dialogs.resumeDialog();
        yes = dialogs.resumeDialog()->yes();
        no = dialogs.resumeDialog()->no();
        // The resume question goes into continue_confirmation word for word.
        EXPECT_EQ(dialogs.resumeDialog()->continue_confirmation()->text(), "Do you want to resume where you left off?");
      }
      // QPointer becomes null when the dialog is deleted. The wait therefore sees the dialog
      // destroyed, not merely hidden.
      QPointer<GuideDialog> watch(w);
      c.act(w, yes, no);
      ASSERT_TRUE(kelvotest::waitUntil([&] { return watch.isNull() && !answers.isEmpty(); })) << c.what;
      // Pumping after the wait catches a late duplicate callback.
      kelvotest::pump(50);
      EXPECT_EQ(answers, QList<bool>{c.expected}) << c.what << (rental ? " (rental)" : " (resume)");
    }
  }
}

TEST_F(QtFlowDialogsTest, ANewerQuestionCancelsTheOlderOne) {
  QtFlowDialogs dialogs(owner.get());
  QList<int> answers;  // +n for yes, -n for no of question n
  dialogs.askRental(kQuestion, [&](bool ok) { answers << (ok ? 1 : -1); });
  billing_window* first = dialogs.rentalDialog();
  RentalQuestion second = kQuestion;
  second.title = "Second Title";
  // Asking again answers the first question with no (-1) at once, before the second one is shown.
  dialogs.askRental(second, [&](bool ok) { answers << (ok ? 2 : -2); });
  EXPECT_EQ(answers, QList<int>{-1});  // one OK can never start two rentals
  ASSERT_NE(dialogs.rentalDialog(), first);
  // The dialog now on screen shows the second title.
  EXPECT_EQ(dialogs.rentalDialog()->videoname()->text(), "Second Title");
  EXPECT_TRUE(dialogs.rentalOpen());
  QTest::mouseClick(dialogs.rentalDialog()->ok(), Qt::LeftButton);
  EXPECT_EQ(answers, (QList<int>{-1, 2}));

  dialogs.askResume("first", [&](bool y) { answers << (y ? 3 : -3); });
  dialogs.askResume("second", [&](bool y) { answers << (y ? 4 : -4); });
  // The first resume question was answered no (-3). Return on the second question's default Yes
  // then gives 4.
  QTest::keyClick(dialogs.resumeDialog()->focusWidget(), Qt::Key_Return);
  EXPECT_EQ(answers, (QList<int>{-1, 2, -3, 4}));
  ASSERT_TRUE(kelvotest::waitUntil([&] { return !dialogs.rentalDialog() && !dialogs.resumeDialog(); }));
}

// The owner is destroyed while a rental and a resume question are both open.
TEST_F(QtFlowDialogsTest, DialogsGoneWithTheirOwnerStillAnswer) {
  QtFlowDialogs dialogs(owner.get());
  QList<bool> answers;
  dialogs.askRental(kQuestion, [&](bool ok) { answers << ok; });
  dialogs.askResume("Do you want to resume where you left off?", [&](bool y) { answers << y; });
  owner.reset();
  // Neither callback runs during owner.reset(). Both arrive afterwards from the event loop, each
  // answering no.
  EXPECT_TRUE(answers.isEmpty());  // not from inside the owner's teardown
  ASSERT_TRUE(kelvotest::waitUntil([&] { return answers.size() == 2; }));
  EXPECT_EQ(answers, (QList<bool>{false, false}));
}
