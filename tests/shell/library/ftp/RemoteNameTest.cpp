// Names from the guide page that could leave the movie cache or end an FTP command are refused.
#include <gtest/gtest.h>

#include "shell/library/MediaInfo.h"
#include "shell/library/ftp/RemoteName.h"

using RemoteName::Problem;

TEST(RemoteNameTest, ChecksTheNameAndTheExtension) {
  struct Case {
    QString name;
    QString extension;
    Problem problem;
  } cases[] = {
      {"movie_1", ".mp4", Problem::None},
      {"Film 2 (HD)", ".wmv", Problem::None},
      {QString::fromUtf8("영화"), ".mp4", Problem::None},
      {"movie_1", "", Problem::None},
      {"", ".mp4", Problem::Empty},
      {"../../.bashrc", "", Problem::PathSeparator},
      {"..", "", Problem::ParentReference},
      {"movie", "./../x", Problem::PathSeparator},
      {"sub/movie", ".mp4", Problem::PathSeparator},
      {"sub\\movie", ".mp4", Problem::PathSeparator},
      {"/etc/passwd", "", Problem::PathSeparator},
      {"movie\r\nDELE other", ".mp4", Problem::ControlCharacter},
      {"movie", ".mp4\nQUIT", Problem::ControlCharacter},
      {QString("movie") + QChar(0) + "x", ".mp4", Problem::ControlCharacter},
      {"movie\t1", ".mp4", Problem::ControlCharacter},
      {QString("movie") + QChar(0x85), ".mp4", Problem::ControlCharacter},
  };
  for (const Case& c : cases) {
    MediaInfo media;
    media.remoteFileName = c.name;
    media.setFileExtension(c.extension);
    EXPECT_EQ(RemoteName::check(media), c.problem) << c.name.toStdString() << " " << c.extension.toStdString();
  }
}
