// Splash window: shows the version and one status line during sign-in.
#include "shell/session/forms/frmLogo.h"

#include "shell/session/ShellVersion.h"
#include "shell/session/forms/Twips.h"

frmLogo::frmLogo(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
  setWindowTitle(QStringLiteral("Signing in"));
  setFixedSize(Twips::toPixels(9600), Twips::toPixels(7170));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral(
      "frmLogo { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #101c36, stop:0.6 #27457a, stop:1 #0a1020); }"
      "QLabel { color: white; }"));

  auto* title = new QLabel(QStringLiteral("Zelto Player"), this);
  QFont tf = title->font();
  tf.setPointSize(36);
  tf.setBold(true);
  title->setFont(tf);
  title->setAlignment(Qt::AlignCenter);
  title->setGeometry(0, height() / 4, width(), height() / 6);

  version_ = new QLabel(QStringLiteral("Version ") + ShellVersion::text(), this);
  version_->setAlignment(Qt::AlignCenter);
  version_->setGeometry(0, height() / 4 + height() / 6, width(), 30);

  status_ = new QLabel(QStringLiteral("Initializing...."), this);
  status_->setObjectName(QStringLiteral("status"));
  status_->setAlignment(Qt::AlignCenter);
  status_->setWordWrap(true);
  QFont sf = status_->font();
  sf.setPointSize(13);
  status_->setFont(sf);
  status_->setGeometry(20, height() * 3 / 5, width() - 40, height() / 5);

  auto* legal = new QLabel(QStringLiteral("Licensed to subscribers of the service. Unauthorised copying of content is prohibited."), this);
  QFont lf = legal->font();
  lf.setPointSize(8);
  legal->setFont(lf);
  legal->setAlignment(Qt::AlignCenter);
  legal->setGeometry(0, height() - 30, width(), 24);
  Twips::centreOnScreen(this);
}

void frmLogo::displayInfo(const QString& info) { status_->setText(info); }
