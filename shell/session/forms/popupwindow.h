// The fading pop-up message ("Message") and the module calls that show it.
#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <functional>

class popupwindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kShownMs = 2000;  // a message stays this long after the window appeared
  static constexpr int kMarginPx = 24;    // between the box's edge and its text

  // The largest font size, from 18 points down, at which every line of text fits width pixels.
  static int pointSizeFor(const QString& text, const QFont& base, int width);

  explicit popupwindow(QWidget* parent = nullptr);

  QLabel* Label1() const { return label_; }
  bool diableKey = false;  // set for a message shown with the locked variant

  // Shows text; a second message while loaded only replaces the text.
  void showText(const QString& text);
  bool isLoaded() const { return loaded_; }

 signals:
  void unloaded();

 private:
  void fadeStep();
  void fitText(const QString& text);

  QLabel* label_;
  QTimer popfadeouttimer_;
  QTimer fade_;
  int percent_ = 0;
  bool fadingIn_ = false;
  bool loaded_ = false;
};

namespace General {

// Whether local playback fills the screen (messages are then not shown); set by the local player.
void setMediaFullScreenQuery(std::function<bool()> query);
// Shows the pop-up unless local playback is full screen.
void showMessage(const QString& text);
// Shows the pop-up even in full screen and marks it locked.
void showLockedMessage(const QString& text);
// The pop-up currently loaded (nullptr when none); for the windows that wait on it.
popupwindow* currentPopup();
// Opacity 0 to 255; true when the window system accepted it.
bool setWindowOpacity(QWidget* form, int alpha);

}  // namespace General
