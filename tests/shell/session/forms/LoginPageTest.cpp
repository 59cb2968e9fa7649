// The login page: captions in both languages, saved values, submit rules, links and the secret-store note.
#include "shell/session/forms/LoginPage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "devkit/MemoryPasswordStore.h"
#include "shell/session/PlayerProperties.h"
#include "shell/session/ProfileFile.h"
#include "shell/session/StringTable.h"
#include "shell/session/forms/Twips.h"
#include "tests/shell/session/forms/FormsTestSupport.h"

// The cookie file sits in a per-test temporary directory. read() returns "<absent>" for a missing
// key, so a test can tell a missing key from an empty value.
class LoginPageTest : public ::testing::Test {
 protected:
  void SetUp() override { kelvotest::guiApp(); }
  QString cookie() const { return dir.filePath("cookie.Coo"); }
  QString read(const char* key) const { return ProfileFile::readString(cookie(), "MY COOKIE", key, "<absent>"); }

  QTemporaryDir dir;
  PlayerProperties props;
  MemoryPasswordStore store;
};

// Only the exact value "kr" selects the Korean captions and string table base 300. "KR" and ""
// both give the English captions and base 200, so the match is case-sensitive.
TEST_F(LoginPageTest, CaptionsFollowTheLanguageSetting) {
  struct Case {
    const char* language;
    const char* user;
    const char* pass;
    const char* provider;
    const char* shot;
  } cases[] = {
      {"", "Userid", "Userpassword", "Provider", "login-page-english"},
      {"kr", "로그인 ID", "암호", "서비스사업자", "login-page-korean"},
      {"KR", "Userid", "Userpassword", "Provider", nullptr},
  };
  for (const auto& c : cases) {
    props.setLanguage(c.language);
    // Both link addresses are set so that the captured pages include the links.
    props.setUserregistration("http://provider.example/register");
    props.setLostpassword("http://provider.example/lost");
    LoginPage page(props, cookie(), store);
    EXPECT_EQ(page.userid_label()->text(), QString::fromUtf8(c.user)) << c.language;
    EXPECT_EQ(page.userpassword_label()->text(), QString::fromUtf8(c.pass));
    EXPECT_EQ(page.provider_label()->text(), QString::fromUtf8(c.provider));
    EXPECT_EQ(StringTable::languageBase(), QString(c.language) == "kr" ? 300 : 200);
    // The label is built from the build's version macros; for example, 1, 4 and 0 give "V1.4.0".
    EXPECT_EQ(page.versionnumber()->text(), QStringLiteral("V%1.%2.%3").arg(KELVO_VERSION_MAJOR).arg(KELVO_VERSION_MINOR).arg(KELVO_VERSION_PATCH));
    if (c.shot) {
      // loginError is what makes the page visible here; the screenshot waits until it is.
      page.loginError();
      ASSERT_TRUE(kelvotest::waitUntil([&] { return page.isVisible(); }));
      kelvotest::pump(300);
      kelvotest::screenshot(c.shot, &page);
    }
  }
  // The string table base is process-wide, so it is put back to the English base for the tests
  // that follow.
  StringTable::setLanguageBase(200);
}

// The four cases cover every combination of empty and set addresses. Each link label is shown only
// when its own address is non-empty.
TEST_F(LoginPageTest, LinksShowOnlyWithTheirAddress) {
  struct Case {
    const char* registration;
    const char* lost;
  } cases[] = {{"", "http://lost"}, {"http://reg", ""}, {"", ""}, {"http://reg", "http://lost"}};
  for (const auto& c : cases) {
    props.setUserregistration(c.registration);
    props.setLostpassword(c.lost);
    LoginPage page(props, cookie(), store);
    QList<QUrl> opened;
    // openUrl is replaced with a recorder, so the test sees which addresses the clicks ask to
    // open.
    page.openUrl = [&](const QUrl& u) { opened << u; };
    EXPECT_EQ(page.no_userid_label()->isVisibleTo(&page), !QString(c.registration).isEmpty());
    EXPECT_EQ(page.no_password()->isVisibleTo(&page), !QString(c.lost).isEmpty());
    page.loginError();
    // Only a left click opens a link; other buttons do nothing.
    if (page.no_password()->isVisible()) QTest::mouseClick(page.no_password(), Qt::RightButton);
    if (page.no_userid_label()->isVisible()) QTest::mouseClick(page.no_userid_label(), Qt::LeftButton);
    if (page.no_password()->isVisible()) QTest::mouseClick(page.no_password(), Qt::LeftButton);
    // The expected addresses follow the order of the left clicks above, registration first; the
    // right click adds nothing.
    QList<QUrl> expected;
    // *c.registration is false for an empty literal, so a link that is not shown contributes no
    // entry.
    if (*c.registration) expected << QUrl(c.registration);
    if (*c.lost) expected << QUrl(c.lost);
    EXPECT_EQ(opened, expected);
  }
}

// Taken together, the cases show the rule: a provider is always required, and user and password
// must be either both given or both empty. With the provider alone, Enter still submits.
TEST_F(LoginPageTest, SubmitRules) {
  struct Case {
    const char* what;
    const char* provider;
    const char* user;
    const char* pass;
    const char* enterIn;  // "provider", "user", "pass" or "button"
    bool submits;
  } cases[] = {
      {"all given, Enter in password", "demo", "alice", "pw", "pass", true},
      {"all given, button", "demo", "alice", "pw", "button", true},
      {"provider only, Enter in provider", "demo", "", "", "provider", true},
      {"no provider, Enter in provider", "", "alice", "pw", "provider", false},
      {"no password, Enter in user", "demo", "alice", "", "user", false},
      {"no provider, Enter in password", "", "alice", "pw", "pass", false},
      {"no user, button", "demo", "", "pw", "button", false},
  };
  for (const auto& c : cases) {
    // The cookie is removed before each case, so the later check that no file exists proves a
    // refused submit wrote nothing.
    QFile::remove(cookie());
    LoginPage page(props, cookie(), store);
    // loginError shows the page, so its visibility afterwards tells whether a submit hid it.
    page.loginError();
    QSignalSpy submitted(&page, &LoginPage::submitted);
    page.distributorBox()->setText(c.provider);
    page.userbox()->setText(c.user);
    page.passbox()->setText(c.pass);
    const QString where = c.enterIn;
    if (where == "button") {
      QTest::mouseClick(page.enter_label(), Qt::LeftButton);
    } else {
      // Any value other than "provider" or "user" means the password box.
      QWidget* box = where == "provider" ? page.distributorBox() : where == "user" ? page.userbox() : page.passbox();
      QTest::keyClick(box, Qt::Key_Return);
    }
    EXPECT_EQ(submitted.size(), c.submits ? 1 : 0) << c.what;
    EXPECT_EQ(page.isVisible(), !c.submits) << c.what;
    if (c.submits) {
      // The first signal argument is the provider; the refused-attempt test below reads the
      // password from the third.
      EXPECT_EQ(submitted.at(0).at(0).toString(), c.provider);
      EXPECT_EQ(read("DISTRIBUTOR"), c.provider) << c.what;
    } else {
      ASSERT_NE(page.messageBox(), nullptr) << c.what;
      EXPECT_EQ(page.messageBox()->text(), LoginPage::emptyFieldsText());
      EXPECT_EQ(page.messageBox()->icon(), QMessageBox::Information);
      EXPECT_FALSE(QFile::exists(cookie())) << c.what;
      // The message box is closed before the next case builds a new page.
      page.messageBox()->close();
    }
  }
}

// In the first block the save box is left as the page sets it. The user name goes to the file,
// while the password goes only to the store, under the file name and section joined as
// "cookie.Coo/MY COOKIE".
TEST_F(LoginPageTest, UncheckedBoxForgetsUserAndPasswordButKeepsProvider) {
  {
    LoginPage page(props, cookie(), store);
    page.distributorBox()->setText("demo");
    page.userbox()->setText("alice");
    page.passbox()->setText("pw");
    QTest::keyClick(page.passbox(), Qt::Key_Return);
  }
  EXPECT_EQ(read("USER LOGIN"), "alice");
  EXPECT_EQ(read("USER PASSWORD"), "");  // the file never holds the password
  EXPECT_EQ(store.entries.value("cookie.Coo/MY COOKIE"), "pw");
  {
    // The second page reloads the password from the store and shows it masked. Unchecking the box
    // and submitting then clears the user from the file and removes the store entry, but keeps the
    // provider.
    LoginPage page(props, cookie(), store);
    EXPECT_EQ(page.passbox()->text(), "pw");
    EXPECT_EQ(page.passbox()->echoMode(), QLineEdit::Password);
    page.save_password()->setChecked(false);
    QTest::keyClick(page.passbox(), Qt::Key_Return);
  }
  EXPECT_EQ(read("USER LOGIN"), "");
  EXPECT_EQ(read("USER PASSWORD"), "");
  EXPECT_EQ(read("DISTRIBUTOR"), "demo");
  EXPECT_TRUE(store.entries.isEmpty());
  // A third page shows what a later start sees: the provider is kept, and user and password are
  // empty.
  LoginPage next(props, cookie(), store);
  EXPECT_EQ(next.distributorBox()->text(), "demo");
  EXPECT_EQ(next.userbox()->text(), "");
  EXPECT_EQ(next.passbox()->text(), "");
}

// Values read back are trimmed and cut to 255 characters. For example, "   alice" becomes "alice",
// 10000 'p' become 255 'p', and the 10000-character USER PASSWORD line leaves a password box 255
// characters long.
TEST_F(LoginPageTest, SavedValuesAreTrimmedAndLongOnesCut) {
  QFile f(cookie());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[MY COOKIE]\r\nUSER LOGIN=   alice\r\nDISTRIBUTOR=" + QByteArray(10000, 'p') + "\r\nUSER PASSWORD=" +
          QByteArray(10000, 'w') + "\r\n");
  f.close();
  LoginPage page(props, cookie(), store);
  EXPECT_EQ(page.userbox()->text(), "alice");
  EXPECT_EQ(page.distributorBox()->text(), QString(255, 'p'));
  EXPECT_EQ(page.passbox()->text().size(), 255);
}

// A store that keeps nothing makes the page show its note. Submitting must still keep the password
// out of the cookie file.
TEST_F(LoginPageTest, WithoutASecretStoreThePageSaysThePasswordIsNotSaved) {
  NullPasswordStore none;
  LoginPage page(props, cookie(), none);
  EXPECT_TRUE(page.storeNote()->isVisibleTo(&page));
  EXPECT_EQ(page.storeNote()->text(), LoginPage::noSecretStoreText());
  page.distributorBox()->setText("demo");
  page.userbox()->setText("alice");
  page.passbox()->setText("pw");
  QTest::keyClick(page.passbox(), Qt::Key_Return);
  QFile f(cookie());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The file uses CRLF lines, so a saved value "pw" would appear as "pw\r".
  EXPECT_FALSE(f.readAll().contains("pw\r"));
}

TEST_F(LoginPageTest, RefusedAttemptReturnsToThePasswordWithItsTextSelected) {
  LoginPage page(props, cookie(), store);
  page.loginError();
  page.distributorBox()->setText("demo");
  page.userbox()->setText("alice");
  page.passbox()->setText("wrong");
  // The subscriber tabbed to the Enter button; Return there submits.
  QSignalSpy submitted(&page, &LoginPage::submitted);
  page.enter_label()->setFocus();
  QTest::keyClick(page.enter_label(), Qt::Key_Return);
  ASSERT_EQ(submitted.size(), 1);
  EXPECT_FALSE(page.isVisible());

  // Refused: the page comes back ready for the password to be typed again. (Whether the window
  // system makes the page the active window at once is its own affair; the page's focus is ours.)
  page.loginError();
  EXPECT_TRUE(page.isVisible());
  // The password box has focus with its old text selected, so typing replaces it: "right" gives
  // "right", not "wrongright".
  EXPECT_EQ(page.focusWidget(), page.passbox());
  EXPECT_EQ(page.passbox()->selectedText(), "wrong");
  QTest::keyClicks(page.passbox(), "right");
  EXPECT_EQ(page.passbox()->text(), "right");
  page.enter_label()->setFocus();
  // The keypad Enter key on the focused button submits just as Return does.
  QTest::keyClick(page.enter_label(), Qt::Key_Enter);
  ASSERT_EQ(submitted.size(), 2);
  EXPECT_EQ(submitted.at(1).at(2).toString(), "right");
}

// Return on the focused Exit button only asks to exit; it never submits.
TEST_F(LoginPageTest, ReturnOnTheFocusedExitButtonExits) {
  LoginPage page(props, cookie(), store);
  page.loginError();
  QSignalSpy exitRequested(&page, &LoginPage::exitRequested);
  QSignalSpy submitted(&page, &LoginPage::submitted);
  page.exit_label()->setFocus();
  QTest::keyClick(page.exit_label(), Qt::Key_Return);
  EXPECT_EQ(exitRequested.size(), 1);
  EXPECT_EQ(submitted.size(), 0);
}

// Focus goes to the first empty field in the order provider, user, password. An empty cookie file
// puts it in the provider box.
TEST_F(LoginPageTest, OpensWithTheFocusInTheFirstEmptyField) {
  struct Case {
    const char* saved;  // cookie file contents
    const char* focused;
  } cases[] = {
      {"", "distributorBox"},
      {"[MY COOKIE]\r\nDISTRIBUTOR=demo\r\n", "userbox"},
      {"[MY COOKIE]\r\nDISTRIBUTOR=demo\r\nUSER LOGIN=alice\r\n", "passbox"},
  };
  for (const auto& c : cases) {
    QFile f(cookie());
    // Truncate makes each case replace the previous file's contents entirely.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.saved);
    f.close();
    LoginPage page(props, cookie(), store);
    Twips::showFullScreenOnPrimary(&page);
    ASSERT_NE(page.focusWidget(), nullptr) << c.focused;
    EXPECT_EQ(page.focusWidget()->objectName(), c.focused);
  }
}
