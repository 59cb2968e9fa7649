// The Inhibit and UnInhibit calls, asynchronous, one at a time.
#include "shell/desktop/ScreenSaverInhibitor.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

#include "shell/desktop/DesktopEntry.h"

namespace {

// Shown by desktops that list who keeps the screen on.
constexpr const char* kApplication = DesktopEntry::kName;
constexpr const char* kReason = "Playing video";
// Bounds a screen saver that hangs; the wish may change meanwhile and is honoured when it answers.
constexpr int kInhibitTimeoutMs = 10000;

QDBusMessage screenSaverCall(const char* method) {
  return QDBusMessage::createMethodCall(ScreenSaverInhibitor::kService, ScreenSaverInhibitor::kPath,
                                        ScreenSaverInhibitor::kInterface, method);
}

void sendUnInhibit(QDBusConnection bus, uint cookie) {
  QDBusMessage call = screenSaverCall("UnInhibit");
  call << cookie;
  // Nothing to do with the answer: a cookie the screen saver has forgotten is released all the same.
  bus.send(call);
}

}  // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus) {
  // Given back while the event loop still runs, so the call leaves before the connection closes.
  if (auto* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { setInhibited(false); });
}

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
  wanted_ = false;
  if (state_ == State::Inhibited) sendUnInhibit(bus_, cookie_);
}

void ScreenSaverInhibitor::setInhibited(bool wanted) {
  if (wanted == wanted_) return;
  wanted_ = wanted;
  if (!bus_.isConnected()) return;
  switch (state_) {
    case State::Released:
      if (wanted_) request();
      break;
    case State::Requesting:
      break;  // the reply settles it
    case State::Inhibited:
      if (!wanted_) {
        giveBack(cookie_);
        setState(State::Released);
      }
      break;
  }
}

void ScreenSaverInhibitor::request() {
  QDBusMessage call = screenSaverCall("Inhibit");
  call << QString(kApplication) << QString(kReason);
  // Not parented: a cookie granted after this object has gone must still be given back.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kInhibitTimeoutMs));
  QPointer<ScreenSaverInhibitor> self(this);
  QDBusConnection bus = bus_;
  connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [self, bus](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusPendingReply<uint> reply = *w;
    if (!self) {
      if (!reply.isError()) sendUnInhibit(bus, reply.value());
      return;
    }
    self->onInhibitReply(!reply.isError(), reply.isError() ? 0 : reply.value(), reply.error().message());
  });
  setState(State::Requesting);
}

void ScreenSaverInhibitor::onInhibitReply(bool ok, uint cookie, const QString& error) {
  if (!ok) {
    if (!reportedMissing_) {
      reportedMissing_ = true;
      qWarning("desktop: no screen saver to hold off (%s); the screen may blank during playback", qPrintable(error));
    }
    // The wish stands, so playing on does not ask again; the next play does.
    setState(State::Released);
    return;
  }
  if (!wanted_) {
    giveBack(cookie);
    setState(State::Released);
    return;
  }
  cookie_ = cookie;
  setState(State::Inhibited);
}

void ScreenSaverInhibitor::giveBack(uint cookie) {
  sendUnInhibit(bus_, cookie);
  cookie_ = 0;
}

void ScreenSaverInhibitor::setState(State s) {
  if (s == state_) return;
  state_ = s;
  emit stateChanged(s);
}
