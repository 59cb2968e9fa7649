// The control bar over the picture: transport buttons, title, emblem and times, drawn from its model.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QWidget>

#include "shell/session/ControlBarModel.h"

class TransPictureBox;

class navigation : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kOpacity = 150;  // of 255: the picture stays visible through the bar
  static constexpr int kWidthTwips = 10020;  // the bar's size, as the main window places it
  static constexpr int kHeightTwips = 930;

  // The bar belongs to mainWindow (it floats over it, off the task bar) and follows model.
  navigation(ControlBarModel& model, QWidget* mainWindow);

  // Centred horizontally over the main window; its top four thirds of its height above the bottom.
  static QPoint placement(const QRect& mainWindow, const QSize& bar);
  void placeOver(const QWidget* mainWindow);

  QFrame* navigation_buttons() const { return buttons_; }
  QPushButton* rewind_button() const { return rewind_; }
  QPushButton* play_button() const { return play_; }
  QPushButton* pause_button() const { return pause_; }
  QPushButton* forward_button() const { return forward_; }
  QPushButton* stop_button() const { return stop_; }
  QLabel* videoname() const { return videoname_; }
  QLabel* currenttime() const { return currenttime_; }
  QLabel* slash() const { return slash_; }
  QLabel* totaltime() const { return totaltime_; }
  TransPictureBox* cTransPictureBox1() const { return emblem_; }
  // Shown for a live channel kept in the timeshift store.
  QFrame* timeshift() const { return timeshift_; }
  QPushButton* live_button() const { return live_; }
  QSlider* timeshift_slider() const { return slider_; }
  QLabel* behind_live() const { return behindLive_; }
  // Recording a live channel: the button starts and stops it, the mark shows it runs and its length.
  QPushButton* record_button() const { return record_; }
  QLabel* recording_mark() const { return recMark_; }

  // What the bar says while an advertisement plays, and its time left ("0:09 left").
  static QString advertisementText();
  static QString countdownText(qint64 secondsLeft);

  // The fixed picture right of the title, black where the bar shows through.
  static QImage emblemPicture();

 signals:
  // The bar only reports clicks; what each one does is decided by the playback core.
  void rewindClicked();
  void playClicked();
  void pauseClicked();
  void forwardClicked();
  void stopClicked();
  void liveClicked();
  void recordClicked();
  // The slider was let go (or moved by its keys) at this place of the stored span, in seconds.
  void timeshiftPositionChosen(int seconds);

 private:
  void refresh();
  void takeFocus();

  QPointer<ControlBarModel> model_;
  QFrame* buttons_;
  QPushButton *rewind_, *play_, *pause_, *forward_, *stop_;
  QLabel *videoname_, *currenttime_, *slash_, *totaltime_;
  TransPictureBox* emblem_;
  QFrame* timeshift_;
  QPushButton* live_;
  QSlider* slider_;
  QLabel* behindLive_;
  QPushButton* record_;
  QLabel* recMark_;
};
