// A borderless question window of the guide: fades in as it shows and out as it closes, answers once.
#pragma once

#include <QTimer>
#include <QWidget>

class QPushButton;

class GuideDialog : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kLoadOpacity = 220;  // of 255, set on load before the fade takes over
  static constexpr int kShownPercent = 80;  // where the fade in stops
  static constexpr int kFadeStepMs = 5;     // one per cent of opacity a step: about half a second a fade

  enum class Placement { Screen, Owner };

  // Fading out: from the answer until the window is gone.
  bool isClosing() const { return closing_; }
  bool isAnswered() const { return answered_; }

 signals:
  // Exactly once per showing: the yes button (true), the no button, Esc or any other close (false).
  void answered(bool yes);

 protected:
  GuideDialog(QWidget* owner, int widthTwips, int heightTwips, Placement placement);

  // The buttons that answer yes and no, side by side in the dialog's look, their bottoms this far
  // above the dialog's; yes takes the focus when the dialog shows.
  void setButtons(QPushButton* yes, QPushButton* no, const QFont& font, int bottomTwips);
  void answer(bool yes);

  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void fadeOut();
  void fadeStep();
  void setPercent(int percent);
  void place();

  Placement placement_;
  QPushButton* yes_ = nullptr;
  QPushButton* no_ = nullptr;
  QTimer fade_;
  int percent_ = 0;
  bool fadingIn_ = false;
  bool answered_ = false;
  bool closing_ = false;
  bool fadedOut_ = false;
};
