// The media player's transport on the bus: play, pause, stop, channel up and down, what plays and how far.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QVariantMap>

#include <functional>

#include "shell/desktop/DesktopPlayback.h"

class MprisService;

class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
  Q_PROPERTY(double Rate READ rate WRITE setRate)
  Q_PROPERTY(QVariantMap Metadata READ metadata)
  Q_PROPERTY(double Volume READ volume WRITE setVolume)
  Q_PROPERTY(qlonglong Position READ position)
  Q_PROPERTY(double MinimumRate READ rate)
  Q_PROPERTY(double MaximumRate READ rate)
  Q_PROPERTY(bool CanGoNext READ canGoNext)
  Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
  Q_PROPERTY(bool CanPlay READ canPlay)
  Q_PROPERTY(bool CanPause READ canPause)
  Q_PROPERTY(bool CanSeek READ canSeek)
  Q_PROPERTY(bool CanControl READ canControl)

 public:
  explicit MprisPlayerAdaptor(MprisService* service);

  QString playbackStatus() const;
  // Trick play is the viewer's own affair; the desktop only ever sees normal speed.
  double rate() const { return 1.0; }
  void setRate(double) {}
  QVariantMap metadata() const;
  double volume() const;
  void setVolume(double volume);
  // Microseconds.
  qlonglong position() const;
  bool canGoNext() const;
  bool canGoPrevious() const;
  bool canPlay() const;
  bool canPause() const;
  // Only where the playback offers jumps (a live channel kept in the timeshift store, a title of
  // the movie cache); a streamed title's place belongs to the guide's resume question.
  bool canSeek() const;
  bool canControl() const { return true; }

 public slots:
  void Next();
  void Previous();
  void Pause();
  void PlayPause();
  void Stop();
  void Play();
  void Seek(qlonglong offset);
  void SetPosition(const QDBusObjectPath& trackId, qlonglong position);
  void OpenUri(const QString& uri);

 signals:
  // Microseconds: where a jump landed (the service emits it; the bus relays it).
  void Seeked(qlonglong position);

 private:
  // Runs the action from the event loop once the bus call has been answered, if the state then
  // still allows it: the shell's actions may open dialogs, and a desktop widget must not hang on them.
  void later(std::function<bool(const DesktopPlayback&)> allowed, std::function<void(DesktopPlayback&)> action);

  MprisService* service_;
};
