// Where the shell keeps its files: its own folder for a portable install or the build tree, the
// user's config folder for an install the user cannot write, and the library page in either layout.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "shell/session/ShellPaths.h"
#include "tests/shell/session/FileTestSupport.h"
#include "tests/shell/session/QtTestSupport.h"

using kelvotest::readFile;
using kelvotest::writeFile;

TEST(ShellPaths, SettingsFolderFollowsWhereTheFileIsAndWhetherItCanBeWritten) {
  struct Case {
    const char* name;
    bool besideProgram;           // the program folder holds a zelto.ini
    bool writable;                // the program folder can be written
    bool userHasOne;              // the config folder already holds the user's own
    bool expectProgram;           // the program folder is the answer
    QByteArray expectConfigText;  // what the config folder's file then holds (empty: no file)
  };
  const Case cases[] = {
      {"portable install or build tree", true, true, false, true, ""},
      {"nothing beside the program", false, true, false, false, ""},
      {"installed read-only, first start", true, false, false, false, "ZeltoAuthServer.URL=admin.example\r\n"},
      {"installed read-only, the user's own kept", true, false, true, false, "ZeltoAuthServer.URL=mine.example\r\n"},
      {"installed read-only, nothing there", false, false, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir root;
    const QString program = root.filePath("bin");
    const QString config = root.filePath("config/zelto");  // not there yet
    QDir().mkpath(program);
    if (c.besideProgram) {
      writeFile(program + "/zelto.ini", "ZeltoAuthServer.URL=admin.example\r\n");
      // An installed file is read-only; the user's copy must not inherit that.
      if (!c.writable)
        QFile::setPermissions(program + "/zelto.ini", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    if (c.userHasOne) {
      QDir().mkpath(config);
      writeFile(config + "/zelto.ini", "ZeltoAuthServer.URL=mine.example\r\n");
    }
    const QString folder = ShellPaths::shellFolderFor("zelto.ini", program, c.writable, config);
    EXPECT_EQ(folder, (c.expectProgram ? program : config) + "/");
    if (c.expectProgram) continue;
    // The folder exists, so the settings can be saved there on the first change.
    EXPECT_TRUE(QFileInfo(config).isDir());
    EXPECT_EQ(readFile(config + "/zelto.ini"), c.expectConfigText);
    if (c.besideProgram && !c.userHasOne) {  // a copy of the installed file, now the user's
      EXPECT_EQ(QFile::permissions(config + "/zelto.ini") & (QFile::ReadOther | QFile::ReadGroup),
                QFile::Permissions());
      EXPECT_TRUE(QFile::permissions(config + "/zelto.ini") & QFile::WriteOwner);
    }
  }
}

TEST(ShellPaths, TheLibraryPageIsFoundInTheBuildTreeAndInTheInstalledLayout) {
  QTemporaryDir root;
  const QString build = root.filePath("build/bin");
  const QString installedBin = root.filePath("prefix/bin");
  const QString share = root.filePath("prefix/share/kelvo");
  for (const QString& d : {build, installedBin, share}) QDir().mkpath(d);
  writeFile(build + "/playlistSkin.html", "<html></html>");
  writeFile(share + "/playlistSkin.html", "<html></html>");

  EXPECT_EQ(ShellPaths::dataFile("playlistSkin.html", build), build + "/playlistSkin.html");
  EXPECT_EQ(ShellPaths::dataFile("playlistSkin.html", installedBin), share + "/playlistSkin.html");
  // Missing everywhere: the place beside the program, for the message that names it.
  EXPECT_EQ(ShellPaths::dataFile("missing.html", installedBin), installedBin + "/missing.html");
}
