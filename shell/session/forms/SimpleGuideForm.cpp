// A plain guide window: one visible browser, one hidden loading browser that it follows.
#include "shell/session/forms/SimpleGuideForm.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {
const char* const kBlackPage =
    "<html><body bgcolor='black' scroll='no'><BODY TOPMARGIN='0'LEFTMARGIN='0' MARGINWIDTH='0' "
    "MARGINHEIGHT='0'></body></html>";
}  // namespace

SimpleGuideForm::SimpleGuideForm(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint) {
  setWindowTitle(QStringLiteral("Zelto Movie DownStream Manager"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("SimpleGuideForm { background: black; }"));
  epgBrowser_ = new QWebEngineView(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(epgBrowser_);

  auto* close = new QPushButton(QStringLiteral("X"), this);
  close->setObjectName(QStringLiteral("exit_movieguide"));
  close->setToolTip(QStringLiteral("close video guide window"));
  close->setFixedSize(28, 28);
  close->raise();
  closeButton_ = close;
  connect(close, &QPushButton::clicked, this, &SimpleGuideForm::hideGuide);

  // The loading browser is never shown; it only loads each page before the visible one follows.
  bufferView_ = new QWebEngineView();
  bufferView_->setAttribute(Qt::WA_DontShowOnScreen);
  bufferView_->resize(33, 33);
  connect(this, &QObject::destroyed, bufferView_, &QObject::deleteLater);
  connect(bufferView_, &QWebEngineView::loadStarted, this, [this] { bufferBusy_ = true; });
  connect(bufferView_, &QWebEngineView::loadFinished, this, [this] {
    visibleBusy_ = true;
    bufferBusy_ = false;
    epgBrowser_->setUrl(bufferView_->url());
  });
  connect(epgBrowser_, &QWebEngineView::loadFinished, this, [this] { visibleBusy_ = false; });
  if (owner) setGeometry(owner->geometry());
}

void SimpleGuideForm::startEngine() {
  if (engineStarted_) return;
  engineStarted_ = true;
  epgBrowser_->setHtml(QString::fromLatin1(kBlackPage));
}

void SimpleGuideForm::loadFirstPage(const QString& url) {
  startEngine();
  bufferBusy_ = true;
  bufferView_->setUrl(QUrl(url));
}

void SimpleGuideForm::showGuide() {
  if (parentWidget()) setGeometry(parentWidget()->geometry());
  closeButton_->move(width() - closeButton_->width() - 8, height() - closeButton_->height() - 8);
  show();
  raise();
  activateWindow();
}

QString SimpleGuideForm::currentLocation() const { return epgBrowser_->url().toString(); }
