// The sign-in page: provider, user id and password, saved credentials, links and the language choice.
#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

#include "shell/session/Mycookie.h"

class PlayerProperties;
class PasswordStore;
class QMessageBox;

class LoginPage : public QWidget {
  Q_OBJECT
 public:
  // The empty-fields message, with the 49 blanks it has always carried.
  static QString emptyFieldsText();
  static QString noSecretStoreText() {
    return QStringLiteral("No secret store is running: the password will not be saved.");
  }

  LoginPage(const PlayerProperties& props, QString cookiePath, PasswordStore& store, QWidget* parent = nullptr);

  // Shows the page again after a failed attempt; the fields keep their contents.
  void loginError();

  QLineEdit* userbox() const { return userbox_; }
  QLineEdit* passbox() const { return passbox_; }
  QLineEdit* distributorBox() const { return distributorBox_; }
  QCheckBox* save_password() const { return savePassword_; }
  QPushButton* enter_label() const { return enter_; }
  QPushButton* exit_label() const { return exit_; }
  QPushButton* no_userid_label() const { return noUserId_; }
  QPushButton* no_password() const { return noPassword_; }
  QLabel* versionnumber() const { return version_; }
  QLabel* storeNote() const { return storeNote_; }
  QLabel* userid_label() const { return useridLabel_; }
  QLabel* userpassword_label() const { return passLabel_; }
  QLabel* provider_label() const { return providerLabel_; }
  // The message box of the last refused submission (nullptr when none is open).
  QMessageBox* messageBox() const;

  // How links are opened; the system's default handler unless replaced (tests).
  std::function<void(const QUrl&)> openUrl;

 signals:
  // The page hid itself: the main window shows the splash window and calls authUser.
  void submitted(const QString& distributor, const QString& user, const QString& pass);
  void exitRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void submit(bool providerOnly);
  void centreBackground();

  const PlayerProperties& props_;
  Mycookie cookie_;
  QFrame* background_;
  QLabel *useridLabel_, *passLabel_, *providerLabel_, *saveLabel_, *version_, *storeNote_;
  QLineEdit *userbox_, *passbox_, *distributorBox_;
  QCheckBox* savePassword_;
  QPushButton *enter_, *exit_, *noUserId_, *noPassword_;
  QWidget* messageBox_ = nullptr;
  bool storeAvailable_ = true;
};
