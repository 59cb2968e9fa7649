// The rental dialog: title, cost, period and question of a pay-per-view title, with OK and Cancel.
#pragma once

#include <QLabel>
#include <QPushButton>

#include "shell/guide/forms/GuideDialog.h"

class billing_window : public GuideDialog {
  Q_OBJECT
 public:
  static constexpr int kWidthTwips = 7695;  // the dialog's fixed size
  static constexpr int kHeightTwips = 4095;

  // Modeless over owner, centred on the screen; captions from the string table's current language.
  explicit billing_window(QWidget* owner = nullptr);

  QLabel* videoname() const { return videoname_; }
  QLabel* vod_confirmation() const { return cost_; }
  QLabel* vod_confirmation1() const { return period_; }
  QLabel* vod_confirmation2() const { return question_; }
  QPushButton* ok() const { return ok_; }
  QPushButton* cancel() const { return cancel_; }

 private:
  QLabel *videoname_, *cost_, *period_, *question_;
  QPushButton *ok_, *cancel_;
};
