// What the cores tell the desktop's notifications: a download that ended, a recording the disk
// stopped, a provider that went away during playback. The shell's notifier passes them on only while
// the player is not in front (its own message says it there); the null one drops them, so the
// cores and their tests need no desktop.
#pragma once

#include <QString>

class DesktopNotifier {
 public:
  enum class Event {
    DownloadFinished,
    DownloadFailed,
    RecordingStopped,  // the disk filled up, or the file could not be written further
    ProviderUnreachable,
  };

  virtual ~DesktopNotifier() = default;
  // summary: one short line; body: plain text, what happened and what to do.
  virtual void notify(Event event, const QString& summary, const QString& body) = 0;
};

class NullDesktopNotifier final : public DesktopNotifier {
 public:
  void notify(Event, const QString&, const QString&) override {}

  // One for every core built without a desktop.
  static DesktopNotifier& instance() {
    static NullDesktopNotifier none;
    return none;
  }
};
