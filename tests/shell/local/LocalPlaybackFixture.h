// A temporary movie cache with its settings, a fake control and fake messages around one PlayerAdaptor.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "shell/local/PlayerAdaptor.h"
#include "shell/session/PlayerProperties.h"
#include "tests/shell/local/FakeMediaControl.h"
#include "tests/shell/local/FakeShellMessages.h"
#include "tests/shell/session/QtTestSupport.h"

class LocalPlaybackFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvotest::coreApp();
    ASSERT_TRUE(dir.isValid());
    cache = dir.filePath("cache") + "/";
    ASSERT_TRUE(QDir().mkpath(cache));
    prop.setMediaPath(cache);
    adaptor.setMediaPlayer(&control);
    adaptor.setPlayerProp(&prop);
    adaptor.setMessages(&messages);
  }

  static MediaInfo title(const QString& name, const QString& ext = ".mp4") {
    MediaInfo m;
    m.remoteFileName = name;
    m.mediaTitle = "Title " + name;
    m.setFileExtension(ext);
    return m;
  }
  static void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
  }
  static QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }

  QTemporaryDir dir;
  QString cache;
  PlayerProperties prop;
  FakeMediaControl control;
  FakeShellMessages messages;
  PlayerAdaptor adaptor;
};
