// Floating windows painted in the guide's colour from the moment they are mapped.
#include "shell/session/forms/OverlayWindow.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <vector>

#ifdef KELVO_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

#ifdef KELVO_HAVE_XCB
xcb_connection_t* connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}
#endif

struct Uncovered {
  QRect where;
  QElapsedTimer since;
};
constexpr std::size_t kRemembered = 16;  // far more floating windows than ever go at once
std::vector<Uncovered> g_uncovered;

class HideWatch : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (w->isWindow() || w->internalWinId()) {
        if (g_uncovered.size() >= kRemembered) g_uncovered.erase(g_uncovered.begin());
        Uncovered u{w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size()), {}};
        u.since.start();
        g_uncovered.push_back(u);
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

namespace OverlayWindow {

QList<QRect> recentlyUncovered(int ms) {
  QList<QRect> out;
  for (const Uncovered& u : g_uncovered)
    if (u.since.elapsed() <= ms) out << u.where;
  return out;
}

QColor restingColour() { return QColor(0x0b, 0x14, 0x26); }

bool translucencyAvailable() {
#ifdef KELVO_HAVE_XCB
  xcb_connection_t* c = connection();
  if (!c) return false;
  // A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs.
  const QByteArray name = "_NET_WM_CM_S0";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData()), nullptr);
  if (!atom) return false;
  const xcb_atom_t selection = atom->atom;
  free(atom);
  if (selection == XCB_ATOM_NONE) return false;
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
  if (!owner) return false;
  const bool owned = owner->owner != XCB_WINDOW_NONE;
  free(owner);
  return owned;
#else
  // Other window systems composite by themselves.
  return true;
#endif
}

void prepare(QWidget* window, QColor colour) {
  if (!window) return;
  window->ensurePolished();
  static HideWatch hideWatch;
  window->removeEventFilter(&hideWatch);
  window->installEventFilter(&hideWatch);
  const WId id = window->winId();
#ifdef KELVO_HAVE_XCB
  xcb_connection_t* c = connection();
  if (!c || !id) return;
  // A 24-bit true-colour visual (the one Qt gives these windows) takes the colour as its pixel.
  const uint32_t pixel = uint32_t(colour.rgb() & 0xffffff);
  xcb_change_window_attributes(c, xcb_window_t(id), XCB_CW_BACK_PIXEL, &pixel);
  xcb_flush(c);
#else
  (void)id;
  (void)colour;
#endif
}

}  // namespace OverlayWindow
