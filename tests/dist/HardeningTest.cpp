// The programs as built (and so as packaged) carry the distribution's hardening: every file of the
// project compiled with the fortified C library calls and the stack protector (the build's own
// compile commands say so), and the programs position-independent, with full RELRO and the stack
// protector in them (read from the binaries with readelf).
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace {

// readelf's output for one program; empty when it could not run.
QString readelf(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("readelf"), args);
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

const QStringList kPrograms = {"kelvo-player", "kelvo-player1", "kelvo-headend", "kelvo-rvsd"};

}  // namespace

TEST(Hardening, EveryFileIsCompiledWithTheFortifiedCallsAndTheStackProtector) {
  if (!KELVO_HARDENED) GTEST_SKIP() << "configured with KELVO_HARDENING=OFF";
  QFile file(QStringLiteral(KELVO_BINARY_DIR "/compile_commands.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the build writes its compile commands (CMAKE_EXPORT_COMPILE_COMMANDS)";
  const QJsonArray commands = QJsonDocument::fromJson(file.readAll()).array();
  ASSERT_GT(commands.size(), 100);
  QStringList wanted = {"-fstack-protector-strong", "-Werror=format-security"};
  // Fortified calls need the optimiser: a build type without it leaves them out (cmake/KelvoHardening.cmake).
  if (KELVO_FORTIFIED) wanted << "-D_FORTIFY_SOURCE=";
  QStringList without;
  for (const QJsonValue& entry : commands) {
    const QString command = entry.toObject().value("command").toString();
    for (const QString& flag : wanted)
      if (!command.contains(flag)) without << entry.toObject().value("file").toString() + ": " + flag;
  }
  EXPECT_TRUE(without.isEmpty()) << without.size() << " without: " << without.mid(0, 10).join('\n').toStdString();
}

TEST(Hardening, EveryProgramIsPositionIndependentWithFullRelroAndTheStackProtector) {
  if (!KELVO_HARDENED) GTEST_SKIP() << "configured with KELVO_HARDENING=OFF";
  if (QStandardPaths::findExecutable(QStringLiteral("readelf")).isEmpty()) GTEST_SKIP() << "readelf is not installed";
  for (const QString& name : kPrograms) {
    SCOPED_TRACE(name.toStdString());
    const QString program = QStringLiteral(KELVO_BIN_DIR "/") + name;
    const QString header = readelf({"-h", "-W", program});
    ASSERT_FALSE(header.isEmpty()) << "readelf cannot read " << program.toStdString();
    const QString dynamic = readelf({"-d", "-W", program});
    const QString segments = readelf({"-l", "-W", program});
    const QString symbols = readelf({"--dyn-syms", "-W", program});

    EXPECT_TRUE(header.contains(QRegularExpression("Type:\\s+DYN"))) << "not position-independent";
    EXPECT_TRUE(dynamic.contains(QRegularExpression("FLAGS_1\\).*\\bPIE\\b"))) << "no PIE flag";
    EXPECT_TRUE(segments.contains(QStringLiteral("GNU_RELRO"))) << "no RELRO";
    // -z now: the loader resolves every symbol at start, so the relocated part can be made read-only.
    EXPECT_TRUE(dynamic.contains(QRegularExpression("FLAGS_1\\).*\\bNOW\\b"))) << "not bound at start (-z now)";
    EXPECT_TRUE(symbols.contains(QStringLiteral("__stack_chk_fail"))) << "no stack protector";
  }
}
