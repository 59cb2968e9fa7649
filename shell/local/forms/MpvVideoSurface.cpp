// The native window libmpv draws the local player's picture into, in the main window or over the whole screen.
#include "shell/local/forms/MpvVideoSurface.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QWheelEvent>

MpvVideoSurface::MpvVideoSurface(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("wmpPlayer"));
  // libmpv draws into this widget's own X11 window; the ancestors stay as they are.
  setAttribute(Qt::WA_NativeWindow);
  setAttribute(Qt::WA_DontCreateNativeAncestors);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setFocusPolicy(Qt::StrongFocus);
  setWindowTitle(QStringLiteral("Zelto Player"));
}

MpvVideoSurface::~MpvVideoSurface() {
  if (aboutToGo) aboutToGo();
}

void MpvVideoSurface::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && isFullScreen()) {
    emit leaveFullScreenRequested();
    event->accept();
    return;
  }
  if (!event->text().isEmpty()) emit keyTyped(event->text());
  QWidget::keyPressEvent(event);
}

void MpvVideoSurface::wheelEvent(QWheelEvent* event) {
  // 120 eighths of a degree make one notch; touch pads send them in small pieces.
  wheelRest_ += event->angleDelta().y();
  const int notches = wheelRest_ / 120;
  wheelRest_ -= notches * 120;
  if (notches) emit wheelTurned(notches);
  event->accept();
}

void MpvVideoSurface::mouseDoubleClickEvent(QMouseEvent* event) {
  if (isFullScreen()) {
    emit leaveFullScreenRequested();
    event->accept();
    return;
  }
  QWidget::mouseDoubleClickEvent(event);
}
