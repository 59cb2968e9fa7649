// The update notice: names the newest version and where to get it; its only button ends the shell.
#include "shell/session/forms/versioncontrol_window.h"

#include "shell/session/forms/Twips.h"

// Qt::Tool with Qt::FramelessWindowHint gives a window without the system frame, so the title set
// next is not drawn by a title bar.
versioncontrol_window::versioncontrol_window(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
  setWindowTitle(QStringLiteral("Zelto Player"));
  // The size is given in twips and turned into pixels by Twips::toPixels, so the window is 8040 by
  // 4140 twips on any screen.
  setFixedSize(Twips::toPixels(8040), Twips::toPixels(4140));
  // 220 of 255 is about 86 percent opaque.
  setWindowOpacity(220 / 255.0);
  // A plain QWidget subclass paints a style sheet background only with WA_StyledBackground set, so
  // without it the gradient below would not show.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral(
      "versioncontrol_window { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2a3f66, stop:1 #0b1426); }"
      "QLabel { color: white; }"));
  label_ = new QLabel(this);
  label_->setWordWrap(true);
  label_->setAlignment(Qt::AlignCenter);
  label_->setFont(QFont(QStringLiteral("Arial"), 14));
  // The label is inset 24 px on each side and ends at height - 86, leaving 16 px above the button,
  // which starts at height - 70.
  label_->setGeometry(24, 24, width() - 48, height() - 110);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("ok_button"));
  ok_->setGeometry((width() - 120) / 2, height() - 70, 120, 40);
  // The window only re-emits the click as okClicked and does not close itself; the receiver
  // decides what follows.
  connect(ok_, &QPushButton::clicked, this, &versioncontrol_window::okClicked);
  // Centring comes after setFixedSize so it uses the final size.
  Twips::centreOnScreen(this);
}

// The current version is followed by two spaces and no full stop, while the latest version gets
// one; all parts are joined as given, without escaping.
QString versioncontrol_window::noticeText(const QString& current, const QString& latest, const QString& productURL) {
  return QStringLiteral("The current version of the player is ") + current + QStringLiteral("  The latest version is ") +
         latest + QStringLiteral(".  Please go to ") + productURL + QStringLiteral(" to update your player.");
}
