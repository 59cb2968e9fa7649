// "cookie.Coo" in the profile format, the credentials object and the string table.
#include "shell/session/Mycookie.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "devkit/MemoryPasswordStore.h"
#include "shell/session/PasswordStore.h"
#include "shell/session/ProfileFile.h"
#include "shell/session/StringTable.h"

namespace {
// A failed open is ignored and yields an empty array.
QByteArray readAll(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}
// A write-only open truncates any earlier content.
void writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
}
}  // namespace

TEST(ProfileFile, ReadRules) {
  QTemporaryDir dir;
  const QString path = dir.filePath("cookie.Coo");
  // The key is written in lower case with spaces around it, the distributor value is quoted, and
  // the long value is 10000 bytes.
  writeAll(path,
           "[other]\r\nUSER LOGIN=nobody\r\n[My Cookie]\r\nuser login =   bob  \r\nDISTRIBUTOR=\"demo tv\"\r\n"
           "LONG=" + QByteArray(10000, 'x') + "\r\n");
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"MY COOKIE", "USER LOGIN", "bob"},  {"my cookie", "distributor", "demo tv"},
      {"MY COOKIE", "MISSING", ""},        {"NO SECTION", "USER LOGIN", ""},
      {"OTHER", "user login", "nobody"},
  };
  // Sections and keys match regardless of case, values come back trimmed and unquoted, and a
  // missing key or section gives an empty string.
  for (const auto& c : cases)
    EXPECT_EQ(ProfileFile::readString(path, c.section, c.key), c.value) << c.section << "/" << c.key;
  // The 10000-byte value comes back cut to 255 characters.
  EXPECT_EQ(ProfileFile::readString(path, "MY COOKIE", "LONG").size(), 255);
  EXPECT_EQ(ProfileFile::readString(dir.filePath("missing"), "MY COOKIE", "USER LOGIN"), "");
}

TEST(ProfileFile, WriteKeepsOtherLinesAndSections) {
  QTemporaryDir dir;
  const QString path = dir.filePath("sub/cookie.Coo");
  EXPECT_FALSE(ProfileFile::writeString(path, "S", "K", "v"));  // no folder: a clear failure
  const QString file = dir.filePath("cookie.Coo");
  // The file includes a comment line and a blank line that must survive every write.
  writeAll(file, "; note\r\n[MY COOKIE]\r\nUSER LOGIN=old\r\n\r\n[KEEP]\r\nA=1\r\n");
  // The output shows the key rewritten in the caller's spelling, while the section header keeps
  // its original case.
  EXPECT_TRUE(ProfileFile::writeString(file, "my cookie", "user login", "new"));
  // CR LF inside a value becomes two spaces, so the value cannot start a section line of its own.
  EXPECT_TRUE(ProfileFile::writeString(file, "MY COOKIE", "DISTRIBUTOR", "demo\r\n[EVIL]"));
  // A section that does not exist is appended at the end of the file.
  EXPECT_TRUE(ProfileFile::writeString(file, "ADDED", "X", "y"));
  EXPECT_EQ(readAll(file),
            "; note\r\n[MY COOKIE]\r\nuser login=new\r\nDISTRIBUTOR=demo  [EVIL]\r\n\r\n[KEEP]\r\nA=1\r\n[ADDED]\r\nX=y\r\n");
}

TEST(Mycookie, PasswordGoesToTheStoreNotTheFile) {
  QTemporaryDir dir;
  const QString file = dir.filePath("cookie.Coo");
  // A clear-text password left in the file, which must disappear after saving.
  writeAll(file, "[MY COOKIE]\r\nUSER PASSWORD=cleartext-from-before\r\n");
  MemoryPasswordStore store;
  Mycookie c(file, store);
  c.CookieApp("My cookie");
  EXPECT_EQ(c.section(), "MY COOKIE");
  // The login is stored trimmed, as `strLogin` shows below.
  c.CookieLogin("  alice  ");
  bool saved = false;
  c.CookiePassword("s3cret", [&](bool ok) { saved = ok; });
  c.CookieDistributor("demo");
  EXPECT_TRUE(saved);
  EXPECT_FALSE(readAll(file).contains("s3cret"));
  EXPECT_FALSE(readAll(file).contains("cleartext"));

  Mycookie again(file, store);
  again.CookieApp("My cookie");
  again.GetCookie();
  EXPECT_EQ(again.strLogin, "alice");
  // `GetCookie` leaves the password empty; it is reachable only through `fetchPassword` and the
  // store.
  EXPECT_EQ(again.strPassword, "");
  EXPECT_EQ(again.strDistributor, "demo");
  QString fetched;
  bool found = false, available = false;
  again.fetchPassword([&](bool f, bool a, const QString& pw) { found = f; available = a; fetched = pw; });
  EXPECT_TRUE(found);
  EXPECT_TRUE(available);
  EXPECT_EQ(fetched, "s3cret");

  // Without a store, saving reports failure and fetching reports neither found nor available.
  NullPasswordStore none;
  Mycookie noStore(file, none);
  noStore.CookieApp("My cookie");
  bool savedNowhere = true;
  noStore.CookiePassword("x", [&](bool ok) { savedNowhere = ok; });
  EXPECT_FALSE(savedNowhere);
  noStore.fetchPassword([&](bool f, bool a, const QString&) { found = f; available = a; });
  EXPECT_FALSE(found);
  EXPECT_FALSE(available);
}

TEST(StringTable, LanguagesAndEntries) {
  struct Case {
    const char* language;
    qint16 base;
  } cases[] = {{"kr", 300}, {"KR", 200}, {"", 200}, {"en", 200}, {" kr", 200}};
  for (const auto& c : cases) EXPECT_EQ(StringTable::baseForLanguage(c.language), c.base) << c.language;
  EXPECT_EQ(StringTable::text(205), "Userid");
  EXPECT_EQ(StringTable::text(305), "로그인 ID");
  EXPECT_EQ(StringTable::text(306), "암호");
  EXPECT_EQ(StringTable::text(307), "서비스사업자");
  EXPECT_EQ(StringTable::text(215), "Not enough tokens. Please purchase tokens");
  // An entry past the table's end gives an empty string.
  EXPECT_EQ(StringTable::text(216), "");
  StringTable::setLanguageBase(300);
  EXPECT_EQ(StringTable::tr(3), "확인");
  // The language base is global, so it is set back to 200 for later tests.
  StringTable::setLanguageBase(200);
}
