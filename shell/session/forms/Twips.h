// Window measures given in twips (1/1440 inch), turned into pixels of the primary screen.
#pragma once

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace Twips {

inline int toPixels(double twips) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
  return int(std::lround(twips * dpi / 1440.0));
}

// Centres a top-level widget on the primary screen.
inline void centreOnScreen(QWidget* w) {
  if (const QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect r = s->geometry();
    w->move(r.x() + (r.width() - w->width()) / 2, r.y() + (r.height() - w->height()) / 2);
  }
}

// Covers the whole primary screen, also where no window manager honours the full-screen request.
inline void showFullScreenOnPrimary(QWidget* w) {
  if (const QScreen* s = QGuiApplication::primaryScreen()) w->setGeometry(s->geometry());
  w->showFullScreen();
}

}  // namespace Twips
