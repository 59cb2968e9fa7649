// Records what the cores tell the desktop (the shell's notifier decides whether a bubble shows).
#pragma once

#include <QString>

#include <vector>

#include "shell/model/DesktopNotifier.h"

class FakeDesktopNotifier : public DesktopNotifier {
 public:
  struct Notice {
    Event event;
    QString summary;
    QString body;
  };
  void notify(Event event, const QString& summary, const QString& body) override {
    notices.push_back({event, summary, body});
  }
  std::vector<Notice> notices;
};
