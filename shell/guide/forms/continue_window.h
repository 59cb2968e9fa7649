// The resume dialog: asks whether a title that plays already goes on where it was, with Yes and No.
#pragma once

#include <QLabel>
#include <QPushButton>

#include "shell/guide/forms/GuideDialog.h"

class continue_window : public GuideDialog {
  Q_OBJECT
 public:
  static constexpr int kWidthTwips = 8040;  // the dialog's fixed size
  static constexpr int kHeightTwips = 4140;

  // Modeless over owner and centred on it (on the screen while the owner is hidden).
  explicit continue_window(QWidget* owner = nullptr);

  QLabel* continue_confirmation() const { return text_; }
  QPushButton* yes() const { return yes_; }
  QPushButton* no() const { return no_; }

 private:
  QLabel* text_;
  QPushButton *yes_, *no_;
};
