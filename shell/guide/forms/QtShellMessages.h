// The shell's messages for the cores: the fading pop-up, plain message boxes and the yes/no question.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "shell/model/ShellMessages.h"

class QMessageBox;
class yesNoPopup;

class QtShellMessages : public QObject, public ShellMessages {
  Q_OBJECT
 public:
  static constexpr int kMessageBoxLimit = 400;  // characters; a whole server answer would fill the screen

  // Message boxes and the question are modal over owner (the main window).
  explicit QtShellMessages(QWidget* owner, QObject* parent = nullptr);

  void showMessage(const QString& text) override;
  void showLockedMessage(const QString& text) override;
  void releaseLockedMessage() override;
  void popup(const QString& text, std::function<void()> closed) override;
  void messageBox(const QString& text, std::function<void()> closed) override;
  void askYesNo(const QString& question, bool defaultYes, std::function<void(bool yes)> answered) override;

  // text cut to kMessageBoxLimit characters with an ellipsis, never inside a character.
  static QString shortened(const QString& text);

  // The box and the question currently open (nullptr when none); for tests and the main window.
  QMessageBox* openMessageBox() const;
  yesNoPopup* openQuestion() const;

 private:
  QPointer<QWidget> owner_;
  QPointer<QWidget> box_;
  QPointer<QWidget> question_;
};
