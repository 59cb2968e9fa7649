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
  setButtons(yes_, no_, buttonFont, 450);
}
