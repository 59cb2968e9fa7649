// The resume dialog: asks whether a title that plays already goes on where it was, with Yes and No.
#include "shell/guide/forms/continue_window.h"

#include "shell/session/forms/KeyButton.h"
#include "shell/session/forms/Twips.h"

continue_window::continue_window(QWidget* owner)
    : GuideDialog(owner, kWidthTwips, kHeightTwips, Placement::Owner) {
  setObjectName(QStringLiteral("continue_window"));
  setWindowTitle(QStringLiteral("continue_window"));
  const int margin = Twips::toPixels(360);

  QFont textFont(QStringLiteral("Arial"));
  textFont.setPointSizeF(18);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("continue_confirmation"));
  text_->setFont(textFont);
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignCenter);
  text_->setGeometry(margin, Twips::toPixels(360), width() - 2 * margin, Twips::toPixels(2100));

  QFont buttonFont(QStringLiteral("Arial"));
  buttonFont.setPointSizeF(12);
  buttonFont.setBold(true);
  yes_ = new KeyButton(QStringLiteral("Yes"), this);
  no_ = new KeyButton(QStringLiteral("No"), this);
  yes_->setObjectName(QStringLiteral("yes"));
  no_->setObjectName(QStringLiteral("no"));
  const int buttonW = Twips::toPixels(2100), buttonH = Twips::toPixels(600);
  const int buttonTop = height() - Twips::toPixels(450) - buttonH;
  yes_->setGeometry(width() / 2 - Twips::toPixels(240) - buttonW, buttonTop, buttonW, buttonH);
  no_->setGeometry(width() / 2 + Twips::toPixels(240), buttonTop, buttonW, buttonH);
  for (QPushButton* b : {yes_, no_}) {
    b->setFont(buttonFont);
    b->setFocusPolicy(Qt::StrongFocus);
  }
  setStyleSheet(QStringLiteral(
      "QLabel { color: white; background: transparent; }"
      "QPushButton { color: white; background: rgba(255,255,255,28); border: 1px solid #6b80aa; border-radius: 6px; }"
      "QPushButton:hover { background: rgba(255,255,255,60); }"
      "QPushButton:pressed { background: rgba(255,255,255,100); }"
      "QPushButton:focus { border: 2px solid #ffd24a; }"));
  setButtons(yes_, no_);
}
