// The update notice: names the newest version and where to get it; its only button ends the shell.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

class versioncontrol_window : public QWidget {
  Q_OBJECT
 public:
  explicit versioncontrol_window(QWidget* parent = nullptr);

  QLabel* Label1() const { return label_; }
  QPushButton* ok_button() const { return ok_; }
  // "The current version of the player is ... to update your player."
  static QString noticeText(const QString& current, const QString& latest, const QString& productURL);

 signals:
  void okClicked();

 private:
  QLabel* label_;
  QPushButton* ok_;
};
