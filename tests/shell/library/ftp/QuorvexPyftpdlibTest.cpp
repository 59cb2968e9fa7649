// The download engine against the real FTP server of the headend: a whole file, and a file whose
// server dies in the middle and comes back, resumed to the same bytes.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "shell/library/MediaInfo.h"
#include "shell/library/ftp/ProgressFile.h"
#include "shell/library/ftp/Quorvex.h"
#include "tests/shell/library/ftp/PyFtpServer.h"
#include "tests/shell/library/ftp/ScriptedFtpServer.h"
#include "tests/shell/session/FileTestSupport.h"
#include "tests/shell/session/QtTestSupport.h"

using kelvotest::sha256;
using kelvotest::waitUntil;

class QuorvexPyftpdlibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvotest::coreApp();
    ASSERT_TRUE(served.isValid() && cache.isValid());
    QFile f(served.filePath("movie_1.mp4"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (qint64 offset = 0; offset < kSize; offset += kChunk)
      f.write(patternBytes(offset, std::min(kChunk, kSize - offset)));
    f.close();
    media.remoteFileName = "movie_1";
    media.setFileExtension(".mp4");
    engine.setServerURL("127.0.0.1");
    engine.setAccount(PyFtpServer::kUser);
    engine.setPass(PyFtpServer::kPassword);
    QObject::connect(&engine, &Quorvex::onDownloading, [this](qint64 n) { received = n; });
    QObject::connect(&engine, &Quorvex::onDownloaded, [this] { ++downloaded; });
    QObject::connect(&engine, &Quorvex::onError, [this](int code) { errors << code; });
    QObject::connect(&engine, &Quorvex::onTimeOut, [this] { ++timeouts; });
    QObject::connect(&engine, &Quorvex::onDownloadPreparation, [this](const QString& t) { preparations << t; });
  }

  static constexpr qint64 kSize = 4 * 1024 * 1024 + 12345;
  static constexpr qint64 kChunk = 1024 * 1024;

  QTemporaryDir served;
  QTemporaryDir cache;
  MediaInfo media;
  Quorvex engine;
  qint64 received = 0;
  int downloaded = 0;
  int timeouts = 0;
  QList<int> errors;
  QStringList preparations;
};

TEST_F(QuorvexPyftpdlibTest, DownloadIsByteIdenticalToTheServedFile) {
  PyFtpServer server(served.path());
  ASSERT_NE(server.port(), 0) << server.log().toStdString();
  engine.setPort(server.port());
  ASSERT_TRUE(engine.downloadNoTrickle(media, cache.path() + "/"));
  ASSERT_TRUE(waitUntil([&] { return downloaded + errors.size() + timeouts > 0; }, 60000))
      << server.log().toStdString();
  EXPECT_EQ(downloaded, 1);
  EXPECT_EQ(received, kSize);
  EXPECT_EQ(sha256(cache.filePath("movie_1.mp4")), sha256(served.filePath("movie_1.mp4")));
  EXPECT_FALSE(QFile::exists(ProgressFile::pathFor(cache.filePath("movie_1.mp4"))));
}

TEST_F(QuorvexPyftpdlibTest, ServerKilledMidFileThenStartedAgainResumesToTheSameBytes) {
  const QString local = cache.filePath("movie_1.mp4");
  {
    // Throttled so the kill lands well inside the file.
    PyFtpServer server(served.path(), 1024 * 1024);
    ASSERT_NE(server.port(), 0) << server.log().toStdString();
    engine.setPort(server.port());
    ASSERT_TRUE(engine.downloadNoTrickle(media, cache.path() + "/"));
    ASSERT_TRUE(waitUntil([&] { return received >= 1500000 || !errors.isEmpty(); }, 60000));
    ASSERT_TRUE(errors.isEmpty());
    server.kill();
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty() || timeouts > 0; }, 60000));
  }
  EXPECT_EQ(errors, QList<int>{Quorvex::TransferFailed});
  EXPECT_EQ(downloaded, 0);
  const std::optional<qint64> held = ProgressFile::read(ProgressFile::pathFor(local));
  ASSERT_TRUE(held.has_value());
  EXPECT_GE(*held, 1500000);
  EXPECT_LT(*held, kSize);

  PyFtpServer again(served.path());
  ASSERT_NE(again.port(), 0) << again.log().toStdString();
  engine.setPort(again.port());
  ASSERT_TRUE(engine.downloadNoTrickle(media, cache.path() + "/"));
  ASSERT_TRUE(waitUntil([&] { return downloaded > 0 || errors.size() > 1 || timeouts > 0; }, 60000));
  EXPECT_EQ(downloaded, 1);
  EXPECT_EQ(preparations, QStringList{"Preparing Download"});
  EXPECT_EQ(sha256(local), sha256(served.filePath("movie_1.mp4")));
  // The restarted server sent only the rest, from the overlap before the count on.
  const QString log = again.log();
  const auto sent = QRegularExpression(QStringLiteral("RETR .* bytes=(\\d+)")).match(log);
  ASSERT_TRUE(sent.hasMatch()) << log.toStdString();
  EXPECT_EQ(sent.captured(1).toLongLong(), kSize - (*held - Quorvex::kResumeOverlapBytes));
}
