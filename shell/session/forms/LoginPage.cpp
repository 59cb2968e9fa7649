// The sign-in page: provider, user id and password, saved credentials, links and the language choice.
#include "shell/session/forms/LoginPage.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>

#include "shell/session/PlayerProperties.h"
#include "shell/session/ShellVersion.h"
#include "shell/session/StringTable.h"
#include "shell/session/forms/KeyButton.h"
#include "shell/session/forms/Twips.h"

// A literal rather than a string table entry, so this message stays in English whatever language
// is chosen.
QString LoginPage::emptyFieldsText() {
  return QStringLiteral("Fields cannot be empty!\nPlease try again.") + QString(49, u' ');
}

// Builds every control at a fixed place inside one frame kept centred in the window, sets the
// captions, fills the fields from the cookie file and then asks the password store, whose answer
// may arrive after the constructor has returned.
LoginPage::LoginPage(const PlayerProperties& props, QString cookiePath, PasswordStore& store, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), props_(props), cookie_(std::move(cookiePath), store) {
  // Links are opened only when clicked, so a test that replaces this after construction still
  // catches every click.
  openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  setWindowTitle(QStringLiteral("_Login"));
  setAttribute(Qt::WA_StyledBackground);
  // The selectors match the object names set below; renaming one of those widgets drops its style.
  setStyleSheet(QStringLiteral(
      "LoginPage { background: black; }"
      "QFrame#background { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1d2f55, stop:1 #070b16);"
      " border: 1px solid #3a5a99; border-radius: 8px; }"
      "QLabel, QCheckBox { color: white; background: transparent; }"
      "QLineEdit { padding: 4px; font-size: 15px; }"
      "QPushButton#no_userid_label, QPushButton#no_password { color: #9ec3ff; border: none; background: transparent;"
      " text-decoration: underline; }"));

  background_ = new QFrame(this);
  background_->setObjectName(QStringLiteral("background"));
  // All child geometries below are in this frame's coordinates and fit inside 520 by 400: the
  // version label, for example, ends at x 510 and y 392.
  background_->setFixedSize(520, 400);

  // Each caption is 150 by 30 in the left column; the rows at y 70, 120 and 170 line up with the
  // three boxes.
  auto label = [this](int x, int y) {
    auto* l = new QLabel(background_);
    l->setGeometry(x, y, 150, 30);
    return l;
  };
  providerLabel_ = label(40, 70);
  useridLabel_ = label(40, 120);
  passLabel_ = label(40, 170);
  distributorBox_ = new QLineEdit(background_);
  userbox_ = new QLineEdit(background_);
  passbox_ = new QLineEdit(background_);
  distributorBox_->setGeometry(200, 70, 270, 32);
  userbox_->setGeometry(200, 120, 270, 32);
  passbox_->setGeometry(200, 170, 270, 32);
  distributorBox_->setObjectName(QStringLiteral("distributorBox"));
  userbox_->setObjectName(QStringLiteral("userbox"));
  passbox_->setObjectName(QStringLiteral("passbox"));
  // Return and Enter in these fields reach eventFilter, which submits the form.
  for (QLineEdit* e : {distributorBox_, userbox_, passbox_}) e->installEventFilter(this);

  savePassword_ = new QCheckBox(background_);
  // Saving is on unless the subscriber clears it.
  savePassword_->setChecked(true);
  savePassword_->setGeometry(200, 215, 24, 24);
  savePassword_->installEventFilter(this);
  saveLabel_ = new QLabel(background_);
  saveLabel_->setGeometry(228, 212, 250, 30);
  storeNote_ = new QLabel(background_);
  storeNote_->setGeometry(40, 245, 440, 24);
  storeNote_->setStyleSheet(QStringLiteral("color: #ffcc66; font-size: 12px;"));
  // Shown only when the store turns out to be absent or a save fails.
  storeNote_->hide();

  enter_ = new KeyButton(background_);
  exit_ = new KeyButton(background_);
  enter_->setGeometry(200, 280, 125, 36);
  exit_->setGeometry(345, 280, 125, 36);
  enter_->setObjectName(QStringLiteral("enter_label"));
  exit_->setObjectName(QStringLiteral("exit_label"));
  noUserId_ = new KeyButton(background_);
  noPassword_ = new KeyButton(background_);
  noUserId_->setObjectName(QStringLiteral("no_userid_label"));
  noPassword_->setObjectName(QStringLiteral("no_password"));
  noUserId_->setGeometry(40, 335, 200, 26);
  noPassword_->setGeometry(260, 335, 210, 26);
  for (QPushButton* b : {noUserId_, noPassword_}) b->setCursor(Qt::PointingHandCursor);
  version_ = new QLabel(background_);
  version_->setGeometry(420, 370, 90, 22);

  connect(enter_, &QPushButton::clicked, this, [this] { submit(false); });
  connect(exit_, &QPushButton::clicked, this, &LoginPage::exitRequested);
  // A click is a release of the left button over the link, as before.
  connect(noUserId_, &QPushButton::clicked, this, [this] { openUrl(QUrl(props_.userregistration())); });
  connect(noPassword_, &QPushButton::clicked, this, [this] { openUrl(QUrl(props_.lostpassword())); });

  // Load: language, captions, version, saved values, links.
  StringTable::setLanguageBase(StringTable::baseForLanguage(props_.language()));
  // These lookups come after the language base is set on the line above, so the captions are read
  // in the chosen language.
  useridLabel_->setText(StringTable::tr(5));
  passLabel_->setText(StringTable::tr(6));
  providerLabel_->setText(StringTable::tr(7));
  enter_->setText(StringTable::tr(9));
  exit_->setText(StringTable::tr(10));
  saveLabel_->setText(StringTable::tr(11));
  noUserId_->setText(StringTable::tr(12));
  noPassword_->setText(StringTable::tr(13));
  version_->setText(QStringLiteral("V") + ShellVersion::text());

  cookie_.CookieApp(QStringLiteral("My cookie"));
  cookie_.GetCookie();
  if (!cookie_.strDistributor.isEmpty()) distributorBox_->setText(cookie_.strDistributor);
  userbox_->setText(cookie_.strLogin);
  passbox_->setEchoMode(QLineEdit::Password);
  passbox_->setText(cookie_.strPassword);  // only a value an older version left in the file
  // The store answers later (with the keychain store up to 5000 ms), and the page may be destroyed
  // by then; the guarded pointer turns null and the answer is dropped.
  QPointer<LoginPage> self(this);
  cookie_.fetchPassword([self](bool found, bool available, const QString& pw) {
    if (!self) return;
    self->storeAvailable_ = available;
    // A stored password fills only an empty box, so a value from the old file or one typed
    // meanwhile is kept, and it is never filled without a user id beside it.
    if (found && self->passbox_->text().isEmpty() && !self->userbox_->text().isEmpty()) self->passbox_->setText(pw);
    if (!available) {
      self->storeNote_->setText(noSecretStoreText());
      self->storeNote_->show();
    }
  });
  // A link whose address the properties leave empty is hidden.
  noUserId_->setVisible(!props_.userregistration().isEmpty());
  noPassword_->setVisible(!props_.lostpassword().isEmpty());
  centreBackground();
  // The first empty field is where the subscriber types next.
  QLineEdit* first = passbox_;
  // With the provider filled and the user id empty, focus goes to the user box; with all three
  // filled it stays on the password box.
  for (QLineEdit* e : {distributorBox_, userbox_, passbox_}) {
    if (e->text().isEmpty()) {
      first = e;
      break;
    }
  }
  first->setFocus(Qt::OtherFocusReason);
}

QMessageBox* LoginPage::messageBox() const { return qobject_cast<QMessageBox*>(messageBox_); }

void LoginPage::loginError() {
  // Brought back full screen on the primary screen, above other windows and with keyboard focus,
  // since the page hid itself on submission.
  Twips::showFullScreenOnPrimary(this);
  raise();
  activateWindow();
  // The password is what a refused attempt most often got wrong: typing replaces it at once.
  passbox_->setFocus(Qt::OtherFocusReason);
  passbox_->selectAll();
}

void LoginPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Recentring on every resize keeps the frame in the middle when the page goes full screen.
  centreBackground();
}

void LoginPage::centreBackground() {
  // On a 1920 by 1080 window the frame lands at ((1920 - 520) / 2, (1080 - 400) / 2) = (700, 340).
  background_->move((width() - background_->width()) / 2, (height() - background_->height()) / 2);
}

bool LoginPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Return in the provider box requires only the provider; in the other two fields or on the
    // checkbox all three are required. Returning true stops the line edit from also handling the
    // key.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (watched == distributorBox_) {
        submit(true);
        return true;
      }
      if (watched == userbox_ || watched == passbox_ || watched == savePassword_) {
        submit(false);
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void LoginPage::submit(bool providerOnly) {
  const QString provider = distributorBox_->text();
  const QString user = userbox_->text();
  const QString pass = passbox_->text();
  const bool missing = providerOnly ? provider.isEmpty() : (provider.isEmpty() || pass.isEmpty() || user.isEmpty());
  if (missing) {
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Zelto Player"), emptyFieldsText(),
                                QMessageBox::Ok, this);
    // The box deletes itself when closed; open() shows it window-modal and returns at once, so
    // submission ends here without waiting.
    box->setAttribute(Qt::WA_DeleteOnClose);
    messageBox_ = box;
    box->open();
    return;
  }
  // The user id is written first; when saving is unchecked it is overwritten below with an empty
  // one.
  cookie_.CookieLogin(user);
  if (savePassword_->isChecked()) {
    QPointer<LoginPage> self(this);
    // The store answers after this method has returned, possibly once the page is gone; the note
    // appears only on a failed save.
    cookie_.CookiePassword(pass, [self](bool saved) {
      if (self && !saved) {
        self->storeNote_->setText(noSecretStoreText());
        self->storeNote_->show();
      }
    });
  } else {
    // An unchecked box keeps neither user id nor password in the cookie; the provider is saved
    // either way.
    cookie_.CookieLogin(QString());
    cookie_.CookiePassword(QString());
  }
  cookie_.CookieDistributor(provider);
  // Hidden before the signal, so its receiver finds the page gone; the fields keep their contents
  // for loginError.
  hide();
  emit submitted(provider, user, pass);
}
