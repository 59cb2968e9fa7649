// The "Warning" yes/no confirmation, shown modally by its callers after they set the question.
#include "shell/session/forms/yesNoPopup.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "shell/session/forms/Twips.h"

yesNoPopup::yesNoPopup(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint) {
  setWindowTitle(QStringLiteral("Warning"));
  setModal(true);
  setFixedSize(Twips::toPixels(5490), Twips::toPixels(3000));
  // 180 of 255 is about 71 percent opaque, more see-through than the update notice.
  setWindowOpacity(180 / 255.0);
  setStyleSheet(QStringLiteral("yesNoPopup { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2a3f66, stop:1 #0b1426); }"
                               "QLabel { color: white; } QFrame#Selector { border: 2px solid #f0c000; }"));
  // Default question; callers replace it through Label1() before showing the dialog.
  question_ = new QLabel(QStringLiteral("Do you want to delete this file?"), this);
  question_->setWordWrap(true);
  question_->setAlignment(Qt::AlignCenter);
  QFont big = question_->font();
  big.setPointSize(18);
  question_->setFont(big);
  // The question sits 120 twips in from each side and 200 from the top, and is 1500 tall, so it
  // ends at 1700 twips, above the choices at 2000.
  question_->setGeometry(Twips::toPixels(120), Twips::toPixels(200), width() - Twips::toPixels(240), Twips::toPixels(1500));

  QFont choiceFont = question_->font();
  choiceFont.setPointSize(15);
  // Both choices and the selector frame share one top and size, so highlight() only has to move
  // the frame sideways.
  const int choiceTop = Twips::toPixels(2000), choiceW = Twips::toPixels(2300), choiceH = Twips::toPixels(600);
  // Created before the labels, so as an earlier sibling the frame stacks below them and its border
  // shows around the highlighted word.
  selector_ = new QFrame(this);
  selector_->setObjectName(QStringLiteral("Selector"));
  yes_ = new QLabel(QStringLiteral("Yes"), this);
  no_ = new QLabel(QStringLiteral("No"), this);
  for (QLabel* l : {yes_, no_}) {
    l->setFont(choiceFont);
    l->setAlignment(Qt::AlignCenter);
    // Mouse tracking delivers MouseMove without a button held, so hovering alone moves the
    // highlight through eventFilter.
    l->setMouseTracking(true);
    l->installEventFilter(this);
  }
  yes_->setGeometry(Twips::toPixels(240), choiceTop, choiceW, choiceH);
  // Yes spans 240 to 2540 twips and No starts at 2880, so the two never overlap.
  no_->setGeometry(Twips::toPixels(2880), choiceTop, choiceW, choiceH);
  selector_->resize(choiceW, choiceH);
  // The dialog opens with No highlighted, matching decision_ false.
  highlight(0);
  Twips::centreOnScreen(this);
}

void yesNoPopup::highlight(int choice) {
  highlighted_ = choice;
  // 1 moves the frame to Yes's x of 240 twips, and any other value moves it to No's x of 2880.
  selector_->move(Twips::toPixels(choice == 1 ? 240 : 2880), Twips::toPixels(2000));
}

// Sets decision_ as well as the highlight, so a caller reading decision() gets true even when no
// choice was made.
void yesNoPopup::defaultToYes() {
  decision_ = true;
  highlight(1);
}

void yesNoPopup::choose(bool yes) {
  decision_ = yes;
  // shutdown_ records that a choice ended the dialog; done() then returns Accepted for Yes and
  // Rejected for No from exec().
  shutdown_ = true;
  hide();
  done(yes ? QDialog::Accepted : QDialog::Rejected);
}

bool yesNoPopup::eventFilter(QObject* watched, QEvent* event) {
  const bool isYes = watched == yes_;
  if (watched != yes_ && watched != no_) return QDialog::eventFilter(watched, event);
  // Hover changes only the highlight; decision_ changes only in choose().
  if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) highlight(isYes ? 1 : 0);
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    choose(isYes);
    // The left release is consumed so the label does not handle it further.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void yesNoPopup::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      // Yes is on the left, so Left always selects it and never wraps.
      highlight(1);
      return;
    case Qt::Key_Right:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Right always selects No; Tab and Backtab toggle, since 1 - 0 = 1 and 1 - 1 = 0.
      highlight(event->key() == Qt::Key_Right ? 0 : 1 - highlighted_);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // The highlight is taken, not decision_, so defaultToYes counts here only through the
      // highlight it set.
      choose(highlighted_ == 1);
      return;
    case Qt::Key_Escape:
      // Esc means No whatever is highlighted.
      choose(false);
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}
