// The small window at the top centre whose one button toggles the guide.
#include "shell/session/forms/menu_button.h"

#include <QVBoxLayout>

#include <cmath>

#include "shell/session/StringTable.h"
#include "shell/session/forms/KeyButton.h"
#include "shell/session/forms/OverlayWindow.h"
#include "shell/session/forms/TransportIcons.h"
#include "shell/session/forms/Twips.h"
#include "shell/session/forms/popupwindow.h"

namespace {
constexpr int kGuideText = 8;  // "Guide" in the string table
constexpr int kIconTwips = 390;  // the glyph as tall as a capital of the caption, and a bit more
}  // namespace

// Qt::Tool with a parent makes a frameless window owned by the main window rather than a child
// widget, so it is moved in screen coordinates and placed with placeOver, not laid out inside the
// main window.
menu_button::menu_button(QWidget* mainWindow) : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("menu_button"));
  setWindowTitle(QStringLiteral("menu_button"));
  // Showing this window leaves the keyboard focus with whichever window already had it.
  setAttribute(Qt::WA_ShowWithoutActivating);
  // The fixed size must be set before placeOver at the end, because placement reads the current
  // size(); the zero-margin layout and the expanding button make the button cover the whole
  // window.
  setFixedSize(Twips::toPixels(kWidthTwips), Twips::toPixels(kHeightTwips));
  setStyleSheet(QStringLiteral(
      "menu_button { background: #05080f; }"
      "QPushButton { color: white; border: 1px solid #4a5d85; border-radius: 0px; font-size: 16px; font-weight: bold;"
      " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #26324a, stop:1 #05080f); }"
      "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3a4b6e, stop:1 #101826); }"
      "QPushButton:pressed { background: #4a5d85; }"
      "QPushButton:focus { border: 2px solid #ffd24a; }"));
  // Without this attribute a plain QWidget subclass does not paint the "menu_button { background
  // }" rule of its style sheet.
  setAttribute(Qt::WA_StyledBackground);

  button_ = new KeyButton(StringTable::tr(kGuideText), this);
  button_->setObjectName(QStringLiteral("menu"));
  button_->setIcon(TransportIcons::icon(TransportIcons::Glyph::Guide));
  button_->setIconSize(QSize(Twips::toPixels(kIconTwips), Twips::toPixels(kIconTwips)));
  button_->setToolTip(QStringLiteral("Click here to toggle the menu on or off"));
  button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(button_);
  // Callers connect to menu_button::clicked and never need the inner button.
  connect(button_, &QPushButton::clicked, this, &menu_button::clicked);

  // Mapped in the guide's colour, not black, in the moment before its first paint.
  OverlayWindow::prepare(this);
  // 150 of 255 gives a window opacity of about 0.59 (150 / 255), as General::setWindowOpacity
  // divides by 255.
  General::setWindowOpacity(this, kOpacity);
  // With no main window the constructor does not place the window, and the caller has to call
  // placeOver itself.
  if (mainWindow) placeOver(mainWindow);
}

// Only the top uses the window's own height; for example, a height of 60 gives lround(4.0), so the
// top edge sits 4 pixels below the main window's top. The left edge is kHalfWidthTwips left of the
// main window's centre, and kHalfWidthTwips is slightly more than half of kWidthTwips.
QPoint menu_button::placement(const QRect& mainWindow, const QSize& own) {
  const int left = mainWindow.x() + mainWindow.width() / 2 - Twips::toPixels(kHalfWidthTwips);
  const int top = mainWindow.y() + int(std::lround(own.height() / 15.0));
  return {left, top};
}

void menu_button::placeOver(const QWidget* mainWindow) { move(placement(mainWindow->geometry(), size())); }
