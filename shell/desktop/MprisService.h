// The shell's playback as a media player on the desktop bus: media keys and sound-menu widgets find it
// under a well-known name, steer it and follow it through property-change signals.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>

#include "shell/desktop/DesktopPlayback.h"
#include "shell/desktop/MprisPlayerState.h"

class MprisPlayerAdaptor;

class MprisService : public QObject {
  Q_OBJECT
 public:
  // Desktops list every name under this prefix as a media player.
  static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.kelvo";
  static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
  static constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
  static constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";

  // Publishes at once when the connection is up; without a bus it does nothing. playback may go
  // before the service: it then answers as a player with nothing loaded.
  MprisService(DesktopPlayback* playback, const QDBusConnection& bus, QObject* parent = nullptr);
  ~MprisService() override;

  // The object is on the bus (the connection is up and its path was free).
  bool isPublished() const { return published_; }
  // The well-known name the bus granted: kServiceName, or a name of its own for a second instance of
  // the program; empty until the bus has answered, and when it granted none.
  QString busName() const { return busName_; }

  DesktopPlayback* playback() const { return playback_; }
  // The announced properties as they stand now.
  MprisPlayerState readNow() const;

 signals:
  void busNameChanged(const QString& name);

 private:
  void requestName(const QString& name, bool mayFallBack);
  void onNameReply(const QString& name, bool mayFallBack, uint reply, const QString& error);
  void onPlaybackChanged();
  // Widgets keep the position running on their own at normal speed: a jump needs telling.
  void onJumped(qint64 positionMs);
  QString trackPath() const;

  QPointer<DesktopPlayback> playback_;
  QDBusConnection bus_;
  bool published_ = false;
  QString busName_;
  MprisPlayerAdaptor* player_;
  // Something else loaded gets a new track id: widgets reset their position and artwork on it.
  quint64 trackSerial_ = 0;
  bool trackLoaded_ = false;
  QString trackIdentity_;
  MprisPlayerState announced_;
};
