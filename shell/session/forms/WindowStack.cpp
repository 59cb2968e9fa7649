// How the shell's windows stack: floating windows kept above the shell window raised last.
#include "shell/session/forms/WindowStack.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "shell/session/forms/OverlayWindow.h"

namespace {

QPointer<QWidget> g_main;
QPointer<QWidget> g_top;  // the shell window raised last
QList<QPointer<QWidget>> g_floating;

QWidget* topShellWindow() {
  if (g_top && g_top->isVisible()) return g_top;
  return g_main && g_main->isVisible() ? g_main.data() : nullptr;
}

void raiseFloating() {
  g_floating.removeAll(nullptr);
  for (const QPointer<QWidget>& w : g_floating)
    if (w->isVisible()) w->raise();
}

// An answered question hands the keyboard back to the shell window on top. Left to itself, a window
// manager gives it to the question's owner, which may be the window under the one the subscriber
// now looks at (the guide came back while the question faded).
class FocusReturn : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide)
      QTimer::singleShot(0, qApp, [] {
        QWidget* top = topShellWindow();
        if (top && !QApplication::activeModalWidget()) top->activateWindow();
      });
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

namespace WindowStack {

void setMainWindow(QWidget* window) { g_main = window; }

void raise(QWidget* window) {
  if (!window) return;
  if (window != g_main) g_top = window;
  window->raise();
  // Without a window manager nothing keeps a transient above its owner: the order is ours to keep.
  raiseFloating();
}

void showAbove(QWidget* window, bool question) {
  if (!window) return;
  if (!g_floating.contains(window)) g_floating.append(window);
  // Transient for the window on top, so a window manager keeps it above that window even when the
  // subscriber clicks there.
  QWidget* owner = topShellWindow();
  if (owner && owner != window) {
    window->winId();
    if (QWindow* handle = window->windowHandle()) handle->setTransientParent(owner->window()->windowHandle());
  }
  // Mapped in the guide's colour: never a black or see-through box before its first paint.
  OverlayWindow::prepare(window);
  if (question) {
    static FocusReturn focusReturn;
    window->installEventFilter(&focusReturn);
    window->setWindowModality(Qt::ApplicationModal);
  }
  window->show();
  window->raise();
  if (question) window->activateWindow();
}

}  // namespace WindowStack
