// The shell's messages as the playback and download cores use them: the fading pop-up and its
// locked variant, message boxes and the yes/no confirmation. Windows implement it; tests fake it.
#pragma once

#include <QString>

#include <functional>

class ShellMessages {
 public:
  virtual ~ShellMessages() = default;

  // The fading pop-up; not shown while local playback fills the screen.
  virtual void showMessage(const QString& text) = 0;
  // The pop-up marked locked, shown even over full screen.
  virtual void showLockedMessage(const QString& text) = 0;
  // When a locked message is visible: clear its lock and hide it.
  virtual void releaseLockedMessage() = 0;
  // The pop-up, shown even over full screen; closed runs once it has faded out (about 2 s later).
  virtual void popup(const QString& text, std::function<void()> closed) = 0;
  // A message box of plain text (never rich text); closed runs when the subscriber dismissed it.
  virtual void messageBox(const QString& text, std::function<void()> closed) = 0;
  // The yes/no confirmation, modal over the shell; answered runs with the choice.
  virtual void askYesNo(const QString& question, bool defaultYes, std::function<void(bool yes)> answered) = 0;
};
