// Keeps the desktop's screen saver away while the subscriber watches, asking the bus without ever
// waiting on it.
#pragma once

#include <QDBusConnection>
#include <QObject>

class ScreenSaverInhibitor : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kService = "org.freedesktop.ScreenSaver";
  static constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
  static constexpr const char* kInterface = "org.freedesktop.ScreenSaver";

  enum class State {
    Released,    // no inhibition held or asked for
    Requesting,  // an Inhibit call is on its way; its cookie is kept or given back on arrival
    Inhibited,   // the screen saver holds our cookie
  };
  Q_ENUM(State)

  // Without a bus it stays Released and does nothing.
  explicit ScreenSaverInhibitor(const QDBusConnection& bus, QObject* parent = nullptr);
  // Gives the inhibition back: the screen saver must not stay away after the program has gone.
  ~ScreenSaverInhibitor() override;

  // Asks for the inhibition to be held (true) or given back (false); repeating a wish does nothing.
  void setInhibited(bool wanted);
  bool wanted() const { return wanted_; }
  State state() const { return state_; }

 signals:
  void stateChanged(ScreenSaverInhibitor::State state);

 private:
  void request();
  void onInhibitReply(bool ok, uint cookie, const QString& error);
  void giveBack(uint cookie);
  void setState(State s);

  QDBusConnection bus_;
  bool wanted_ = false;
  State state_ = State::Released;
  uint cookie_ = 0;
  // A desktop without a screen saver on the bus is normal: say so once, not at every play.
  bool reportedMissing_ = false;
};
