// The shell's messages on screen: pop-ups and their lock, plain message boxes, the yes/no question.
#include "shell/guide/forms/QtShellMessages.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

#include "shell/session/forms/popupwindow.h"
#include "shell/session/forms/yesNoPopup.h"
#include "tests/shell/session/forms/FormsTestSupport.h"

// Each test gets a shown owner covering the screen, with a QtShellMessages built over it.
class QtShellMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvotest::guiApp();
    owner = std::make_unique<QWidget>();
    owner->setGeometry(QGuiApplication::primaryScreen()->geometry());
    owner->show();
    messages = std::make_unique<QtShellMessages>(owner.get());
  }
  void TearDown() override {
    // Clears the full-screen query so the next test starts without it.
    General::setMediaFullScreenQuery({});
    // No pop-up outlives its test.
    QPointer<popupwindow> p(General::currentPopup());
    EXPECT_TRUE(kelvotest::waitUntil([&] { return p.isNull(); }));
  }

  std::unique_ptr<QWidget> owner;
  std::unique_ptr<QtShellMessages> messages;
};

// Each case checks the shown text and one way of dismissing the box. Markup stays literal. 5000
// 'a' becomes 400 'a' plus an ellipsis. In the last case, 399 'a' is followed by a four-byte UTF-8
// character, which takes two UTF-16 units at positions 399 and 400. Cutting at 400 would split
// that character, so the cut drops back to 399 'a' plus the ellipsis.
TEST_F(QtShellMessagesTest, MessageBoxShowsPlainTextCutWhenLong) {
  struct Case {
    QString text;
    QString shown;
    std::function<void(QMessageBox*)> dismiss;
  } cases[] = {
      {"<b>x</b>", "<b>x</b>", [](QMessageBox* b) { QTest::mouseClick(b->button(QMessageBox::Ok), Qt::LeftButton); }},
      {"no stream is found", "no stream is found", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }},
      {QString(5000, 'a'), QString(400, 'a') + QChar(0x2026), [](QMessageBox* b) { b->close(); }},
      // A cut never splits a character made of two code units.
      {QString(399, 'a') + QString::fromUtf8("\xF0\x9F\x8E\xAC") + QString(10, 'b'), QString(399, 'a') + QChar(0x2026),
       [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }},
  };
  for (const auto& c : cases) {
    int closed = 0;
    messages->messageBox(c.text, [&] { ++closed; });  // returns at once: the box is not run in a loop of its own
    QMessageBox* box = messages->openMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    // The box must block other windows in some way, though the exact modality is left open.
    EXPECT_NE(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), c.shown);
    // The screenshot is taken only for the markup case, after a pump so the box has been painted.
    if (c.text == "<b>x</b>") {
      kelvotest::pump(100);
      kelvotest::screenshot("message-box-plain-text", box);
    }
    // The callback must not run while the box is still open.
    EXPECT_EQ(closed, 0);
    QPointer<QMessageBox> watch(box);
    c.dismiss(box);
    ASSERT_TRUE(kelvotest::waitUntil([&] { return watch.isNull(); }));
    kelvotest::pump(50);
    // The callback runs exactly once, after the box is deleted.
    EXPECT_EQ(closed, 1);
  }
}

TEST_F(QtShellMessagesTest, PopupShowsEvenOverFullScreenAndTellsOnceWhenItIsGone) {
  // While the full-screen query returns true, showMessage shows nothing. popup() shows regardless.
  General::setMediaFullScreenQuery([] { return true; });
  messages->showMessage("suppressed over full screen");
  EXPECT_EQ(General::currentPopup(), nullptr);

  int closed = 0;
  messages->popup("Not enough tokens. Please purchase tokens", [&] { ++closed; });
  popupwindow* p = General::currentPopup();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->isVisible());
  EXPECT_EQ(p->Label1()->text(), "Not enough tokens. Please purchase tokens");
  // A pop-up shown over full screen is still not locked.
  EXPECT_FALSE(p->diableKey);  // shown over full screen, yet not a locked message
  // The pop-up lasts at least 300 ms. It then closes with no input, as the following wait shows.
  kelvotest::pump(300);
  EXPECT_EQ(closed, 0);
  ASSERT_TRUE(kelvotest::waitUntil([&] { return closed > 0; }));
  // The current pop-up is already cleared by the time the callback runs.
  EXPECT_EQ(General::currentPopup(), nullptr);
  kelvotest::pump(100);
  EXPECT_EQ(closed, 1);
}

TEST_F(QtShellMessagesTest, ReleasingALockedMessageHidesItAndTheNextMessageShows) {
  int closed = 0;
  // A locked message sets diableKey on the current pop-up.
  messages->showLockedMessage("Please Wait... Transmitting");
  ASSERT_NE(General::currentPopup(), nullptr);
  EXPECT_TRUE(General::currentPopup()->diableKey);
  // A pop-up asked for over a locked message keeps the lock, and still reports its end.
  messages->popup("Loading.  Please Wait...", [&] { ++closed; });
  EXPECT_TRUE(General::currentPopup()->diableKey);

  // Releasing clears the current pop-up at once and fires the pending callback exactly once.
  messages->releaseLockedMessage();
  EXPECT_EQ(General::currentPopup(), nullptr);
  ASSERT_TRUE(kelvotest::waitUntil([&] { return closed == 1; }));

  messages->showMessage("TV signal not available. Please come back later.");
  popupwindow* next = General::currentPopup();
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(next->isVisible());
  EXPECT_EQ(next->Label1()->text(), "TV signal not available. Please come back later.");
  // An unlocked message is not the release's to take away.
  messages->releaseLockedMessage();
  EXPECT_EQ(General::currentPopup(), next);
  EXPECT_TRUE(next->isVisible());
  kelvotest::pump(100);
  EXPECT_EQ(closed, 1);
}

// Four ways of answering, each on a new question. defaultYes decides which button starts
// highlighted.
TEST_F(QtShellMessagesTest, YesNoQuestionAnswersOnce) {
  struct Case {
    const char* what;
    bool defaultYes;
    std::function<void(yesNoPopup*)> act;
    bool expected;
  } cases[] = {
      {"Yes", false, [](yesNoPopup* q) { QTest::mouseClick(q->YesControl(), Qt::LeftButton); }, true},
      {"No over a preselected Yes", true, [](yesNoPopup* q) { QTest::mouseClick(q->NoControl(), Qt::LeftButton); },
       false},
      {"Esc over a preselected Yes", true, [](yesNoPopup* q) { QTest::keyClick(q, Qt::Key_Escape); }, false},
      {"closed", false, [](yesNoPopup* q) { q->close(); }, false},
  };
  for (const auto& c : cases) {
    QList<bool> answers;
    messages->askYesNo("Do you want to play the video from where you left off?", c.defaultYes,
                      [&](bool yes) { answers << yes; });
    yesNoPopup* q = messages->openQuestion();
    ASSERT_NE(q, nullptr) << c.what;
    EXPECT_TRUE(q->isVisible());
    EXPECT_NE(q->windowModality(), Qt::NonModal);
    EXPECT_EQ(q->Label1()->text(), "Do you want to play the video from where you left off?");
    EXPECT_EQ(q->Label1()->textFormat(), Qt::PlainText);
    // highlighted() is 1 when Yes is preselected and 0 when No is.
    EXPECT_EQ(q->highlighted(), c.defaultYes ? 1 : 0);
    // No answer is given while the question is still open.
    EXPECT_TRUE(answers.isEmpty());
    QPointer<yesNoPopup> watch(q);
    c.act(q);
    ASSERT_TRUE(kelvotest::waitUntil([&] { return watch.isNull(); })) << c.what;
    kelvotest::pump(50);
    EXPECT_EQ(answers, QList<bool>{c.expected}) << c.what;
  }
}
