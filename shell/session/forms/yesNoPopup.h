// The "Warning" yes/no confirmation, shown modally by its callers after they set the question.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QLabel>

class yesNoPopup : public QDialog {
  Q_OBJECT
 public:
  explicit yesNoPopup(QWidget* parent = nullptr);

  QLabel* Label1() const { return question_; }
  QLabel* YesControl() const { return yes_; }
  QLabel* NoControl() const { return no_; }
  void defaultToYes();
  bool decision() const { return decision_; }
  // 0 = No highlighted, 1 = Yes highlighted.
  int highlighted() const { return highlighted_; }
  bool shutdown() const { return shutdown_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Left and Right move the highlight, Return or Enter takes it, Esc means No.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void highlight(int choice);
  void choose(bool yes);

  QLabel* question_;
  QLabel* yes_;
  QLabel* no_;
  QFrame* selector_;
  bool decision_ = false;
  int highlighted_ = 0;
  bool shutdown_ = false;
};
