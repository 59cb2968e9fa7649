// Every text the shell's pop-up shows while the test runs, in order (pop-ups fade within seconds).
#pragma once

#include <QStringList>
#include <QTimer>

#include "shell/session/forms/popupwindow.h"

namespace kelvotest {

class PopupLog {
 public:
  PopupLog() {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      popupwindow* p = General::currentPopup();
      if (!p || !p->isVisible()) return;
      const QString text = p->Label1()->text();
      if (!text.isEmpty() && (texts.isEmpty() || texts.last() != text)) texts << text;
    });
    poll_.start(20);
  }
  bool saw(const QString& text) const { return texts.contains(text); }

  QStringList texts;

 private:
  QTimer poll_;
};

}  // namespace kelvotest
