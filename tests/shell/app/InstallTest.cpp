// The installed player: `cmake --install` into a prefix of its own puts both programs, the library
// page, a valid desktop entry, AppStream entry, manual page and icon where the desktop and the shell
// look for them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>

#include "shell/desktop/DesktopEntry.h"
#include "shell/session/ShellPaths.h"
#include "shell/session/ShellVersion.h"
#include "tests/shell/session/FileTestSupport.h"
#include "tests/shell/session/forms/FormsTestSupport.h"

namespace {

struct Ran {
  int exitCode = -1;
  QByteArray output;
};

Ran run(const QString& program, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForFinished(300000)) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

// What is wrong with a desktop entry by the rules of the freedesktop.org Desktop Entry format, for
// the programs in binDir and the icons below iconRoot; empty when nothing is.
QStringList desktopEntryProblems(const QString& text, const QString& binDir, const QString& iconRoot) {
  const auto set = [](const char* words) {
    const QStringList list = QString(words).split(' ');
    return QSet<QString>(list.begin(), list.end());
  };
  static const QSet<QString> known = set(
      "Type Version Name GenericName NoDisplay Comment Icon Hidden OnlyShowIn NotShowIn DBusActivatable TryExec Exec "
      "Path Terminal Actions MimeType Categories Implements Keywords StartupNotify StartupWMClass URL "
      "PrefersNonDefaultGPU SingleMainWindow");
  static const QSet<QString> booleans =
      set("NoDisplay Hidden DBusActivatable Terminal StartupNotify PrefersNonDefaultGPU SingleMainWindow");
  static const QSet<QString> mainCategories = set(
      "AudioVideo Audio Video Development Education Game Graphics Network Office Science Settings System Utility");
  static const QRegularExpression keyLine("^([A-Za-z0-9-]+)(\\[[^\\]]+\\])?\\s*=\\s*(.*)$");
  QStringList problems;
  QMap<QString, QString> entry;
  QString group;
  int lineNo = 0;
  for (const QString& line : text.split('\n')) {
    ++lineNo;
    if (line.trimmed().isEmpty() || line.startsWith('#')) continue;
    if (line.startsWith('[')) {
      if (!line.endsWith(']')) problems << QString("line %1: bad group header").arg(lineNo);
      if (group.isEmpty() && line != "[Desktop Entry]") problems << "the first group is not [Desktop Entry]";
      group = line;
      continue;
    }
    if (group.isEmpty()) {
      problems << QString("line %1: a key before any group").arg(lineNo);
      continue;
    }
    const auto m = keyLine.match(line);
    if (!m.hasMatch()) {
      problems << QString("line %1: not a key=value line").arg(lineNo);
      continue;
    }
    if (group != "[Desktop Entry]") continue;
    const QString key = m.captured(1) + m.captured(2);
    if (entry.contains(key)) problems << "duplicate key " + key;
    entry.insert(key, m.captured(3));
    const QString bare = m.captured(1);
    if (!known.contains(bare) && !bare.startsWith("X-")) problems << "unknown key " + bare;
    if (booleans.contains(bare) && entry[key] != "true" && entry[key] != "false")
      problems << bare + " is not true or false";
  }
  for (const char* required : {"Type", "Name", "Exec"})
    if (entry.value(required).isEmpty()) problems << QString("no %1").arg(required);
  if (entry.value("Type") != "Application") problems << "Type is not Application";
  if (entry.contains("Version") && !QRegularExpression("^1\\.[0-5]$").match(entry["Version"]).hasMatch())
    problems << "Version " + entry["Version"] + " is not one of the format's versions";

  // The program the desktop starts, and its check, are the installed shell.
  const QString program = entry.value("Exec").section(' ', 0, 0);
  if (!QFileInfo(binDir + "/" + program).isExecutable()) problems << "Exec names no installed program: " + program;
  if (entry.contains("TryExec") && !QFileInfo(binDir + "/" + entry["TryExec"]).isExecutable())
    problems << "TryExec names no installed program";
  // Only the format's field codes may follow a percent sign.
  for (const auto& code : QRegularExpression("%(.)").globalMatch(entry.value("Exec")))
    if (!QString("fFuUick%").contains(code.captured(1)))
      problems << "Exec has an unknown field code %" + code.captured(1);

  // Lists end with a semicolon; there is a main category, and Audio or Video comes with AudioVideo.
  for (const char* list : {"Categories", "Keywords", "MimeType", "OnlyShowIn", "NotShowIn"})
    if (entry.contains(list) && !entry[list].endsWith(';')) problems << QString("%1 does not end with ;").arg(list);
  const QStringList categories = entry.value("Categories").split(';', Qt::SkipEmptyParts);
  if (std::none_of(categories.begin(), categories.end(), [](const QString& c) { return mainCategories.contains(c); }))
    problems << "no main category";
  if ((categories.contains("Video") || categories.contains("Audio")) && !categories.contains("AudioVideo"))
    problems << "Audio or Video without AudioVideo";

  // A theme icon name (no path, no extension) that the hicolor theme holds.
  const QString icon = entry.value("Icon");
  if (icon.isEmpty() || icon.contains('/') || icon.contains('.'))
    problems << "Icon is not a theme icon name: " + icon;
  else if (!QFileInfo::exists(iconRoot + "/hicolor/scalable/apps/" + icon + ".svg"))
    problems << "no icon " + icon + ".svg in the hicolor theme";
  return problems;
}

}  // namespace

TEST(Install, APrefixOfItsOwnHoldsAWorkingPlayerAndWhatTheDesktopNeeds) {
  kelvotest::guiApp();
  QTemporaryDir prefix;
  const Ran install = run("cmake", {"--install", KELVO_BINARY_DIR, "--prefix", prefix.path()});
  ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
  const QString p = prefix.path();

  for (const char* program : {"/bin/kelvo-player", "/bin/kelvo-player1"})
    EXPECT_TRUE(QFileInfo(p + program).isExecutable()) << program;

  // The installed shell answers on its own, and as the built one does.
  const Ran version = run(p + "/bin/kelvo-player", {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_FALSE(version.output.trimmed().isEmpty());
  EXPECT_EQ(version.output, run(KELVO_BIN_DIR "/kelvo-player", {"--version"}).output);

  // The library page is where the installed shell looks for it from its bin folder.
  const QString page = ShellPaths::dataFile("playlistSkin.html", p + "/bin");
  EXPECT_EQ(page, QDir::cleanPath(p + "/share/kelvo/playlistSkin.html"));
  EXPECT_EQ(kelvotest::sha256(page), kelvotest::sha256(KELVO_SOURCE_DIR "/shell/library/forms/playlistSkin.html"));

  // A desktop entry a menu accepts, pointing at the installed program and icon, under the names the
  // player gives the desktop (its media player's DesktopEntry, its notifications' hint and icon).
  const QByteArray desktop =
      kelvotest::readFile(p + "/share/applications/" + QString::fromLatin1(DesktopEntry::kId) + ".desktop");
  ASSERT_FALSE(desktop.isEmpty()) << "no desktop entry named " << DesktopEntry::kId;
  EXPECT_TRUE(desktop.contains(QByteArray("\nIcon=") + DesktopEntry::kIcon + "\n"));
  EXPECT_TRUE(desktop.contains(QByteArray("\nName=") + DesktopEntry::kName + "\n"));
  EXPECT_EQ(desktopEntryProblems(QString::fromUtf8(desktop), p + "/bin", p + "/share/icons"), QStringList());

  // Menus and software centres accept both entries (desktop-file-utils, appstream), and the
  // AppStream entry launches this desktop entry and names this version as its latest release.
  const Ran desktopCheck = run("desktop-file-validate", {p + "/share/applications/kelvo-player.desktop"});
  EXPECT_EQ(desktopCheck.exitCode, 0) << "desktop-file-validate: " << desktopCheck.output.toStdString();
  EXPECT_TRUE(desktopCheck.output.trimmed().isEmpty()) << desktopCheck.output.toStdString();
  const QString metainfo = p + "/share/metainfo/org.kelvo.player.metainfo.xml";
  const Ran appstream = run("appstreamcli", {"validate", "--pedantic", "--no-net", metainfo});
  EXPECT_EQ(appstream.exitCode, 0) << "appstreamcli: " << appstream.output.toStdString();
  EXPECT_TRUE(appstream.output.contains("Validation was successful.")) << appstream.output.toStdString();
  QFile metainfoFile(metainfo);
  ASSERT_TRUE(metainfoFile.open(QIODevice::ReadOnly));
  QXmlStreamReader entry(&metainfoFile);
  QString launchable, latestRelease;
  while (!entry.atEnd()) {
    if (entry.readNext() != QXmlStreamReader::StartElement) continue;
    if (entry.name() == QStringLiteral("launchable")) launchable = entry.readElementText();
    if (entry.name() == QStringLiteral("release") && latestRelease.isEmpty())
      latestRelease = entry.attributes().value("version").toString();
  }
  EXPECT_EQ(launchable, QStringLiteral("kelvo-player.desktop"));
  EXPECT_EQ(latestRelease, ShellVersion::text()) << "add the release to dist/org.kelvo.player.metainfo.xml.in";
  EXPECT_TRUE(QFileInfo(p + "/share/man/man1/kelvo-player.1.gz").size() > 0);

  // The icon is a well-formed, square SVG picture.
  QFile svg(p + "/share/icons/hicolor/scalable/apps/kelvo-player.svg");
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&svg);
  ASSERT_TRUE(xml.readNextStartElement());
  EXPECT_EQ(xml.name(), QStringLiteral("svg"));
  const QStringList box = xml.attributes().value("viewBox").toString().split(' ', Qt::SkipEmptyParts);
  ASSERT_EQ(box.size(), 4);
  EXPECT_EQ(box[2], box[3]);
  while (!xml.atEnd()) xml.readNext();
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
}
