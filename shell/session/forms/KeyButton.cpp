// A push button that Return and Enter press as well as Space, for windows that are not dialogs.
#include "shell/session/forms/KeyButton.h"

#include <QKeyEvent>

void KeyButton::keyPressEvent(QKeyEvent* event) {
  // Outside a dialog a plain push button ignores Return, which leaves a focused button deaf to it.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
    event->accept();
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}
