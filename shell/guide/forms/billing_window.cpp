// The rental dialog: title, cost, period and question of a pay-per-view title, with OK and Cancel.
#include "shell/guide/forms/billing_window.h"

#include "shell/session/StringTable.h"
#include "shell/session/forms/KeyButton.h"
#include "shell/session/forms/Twips.h"

namespace {
constexpr int kOkText = 3;        // string-table texts of the two buttons
constexpr int kCancelText = 4;
constexpr int kMarginTwips = 300;  // keeps long titles off the window's edge
constexpr int kLineTwips = 510;  // one line of the 15.75 point texts
}  // namespace

billing_window::billing_window(QWidget* owner)
    : GuideDialog(owner, kWidthTwips, kHeightTwips, Placement::Screen) {
  setObjectName(QStringLiteral("billing_window"));
  setWindowTitle(QStringLiteral("billing_window"));
  const int margin = Twips::toPixels(kMarginTwips);
  const int inner = width() - 2 * margin;

  QFont titleFont(QStringLiteral("Arial"));
  titleFont.setPointSizeF(12);
  videoname_ = new QLabel(this);
  videoname_->setObjectName(QStringLiteral("videoname"));
  videoname_->setFont(titleFont);
  videoname_->setAlignment(Qt::AlignCenter);
  videoname_->setWordWrap(true);
  videoname_->setTextFormat(Qt::PlainText);
  videoname_->setGeometry(margin, Twips::toPixels(180), inner, Twips::toPixels(660));

  QFont lineFont(QStringLiteral("Arial"));
  lineFont.setPointSizeF(15.75);
  int top = Twips::toPixels(960);
  for (QLabel** l : {&cost_, &period_, &question_}) {
    *l = new QLabel(this);
    (*l)->setFont(lineFont);
    (*l)->setTextFormat(Qt::PlainText);
    (*l)->setAlignment(Qt::AlignCenter);
    (*l)->setGeometry(margin, top, inner, Twips::toPixels(kLineTwips));
    top += Twips::toPixels(kLineTwips);
  }
  cost_->setObjectName(QStringLiteral("vod_confirmation"));
  period_->setObjectName(QStringLiteral("vod_confirmation1"));
  question_->setObjectName(QStringLiteral("vod_confirmation2"));

  QFont buttonFont(QStringLiteral("Tahoma"));
  buttonFont.setPointSizeF(14.25);
  ok_ = new KeyButton(StringTable::tr(kOkText), this);
  cancel_ = new KeyButton(StringTable::tr(kCancelText), this);
  ok_->setObjectName(QStringLiteral("ok"));
  cancel_->setObjectName(QStringLiteral("cancel"));
  ok_->setToolTip(StringTable::tr(kOkText));
  setButtons(ok_, cancel_, buttonFont, 270);
}
