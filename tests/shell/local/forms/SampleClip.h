// The short sample title the local player tests play, made once per run with the headend's sample-media script.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace kelvotest {

// The path of clip_small.mp4 (8 s, 320x180, a test picture and a tone); empty when it could not be made.
inline QString sampleClip() {
  static QTemporaryDir dir;
  static QString path = [] {
    if (!dir.isValid()) return QString();
    QProcess make;
    const QString script = QStringLiteral(KELVO_SOURCE_DIR "/headend/make-sample-media");
    make.start(script, {dir.path(), QStringLiteral("clip_small")});
    if (!make.waitForFinished(180000) || make.exitCode() != 0) return QString();
    const QString clip = dir.filePath(QStringLiteral("clip_small.mp4"));
    return QFileInfo::exists(clip) ? clip : QString();
  }();
  return path;
}

}  // namespace kelvotest
