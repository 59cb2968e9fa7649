// Splash window: shows the version and one status line during sign-in.
#pragma once

#include <QLabel>
#include <QWidget>

class frmLogo : public QWidget {
  Q_OBJECT
 public:
  explicit frmLogo(QWidget* parent = nullptr);

  void displayInfo(const QString& info);
  QString statusText() const { return status_->text(); }
  QLabel* lblVersion() const { return version_; }

 private:
  QLabel* version_;
  QLabel* status_;
};
