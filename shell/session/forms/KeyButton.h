// A push button that Return and Enter press as well as Space, for windows that are not dialogs.
#pragma once

#include <QPushButton>

class KeyButton : public QPushButton {
  Q_OBJECT
 public:
  explicit KeyButton(QWidget* parent = nullptr) : QPushButton(parent) {}
  explicit KeyButton(const QString& text, QWidget* parent = nullptr) : QPushButton(text, parent) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
