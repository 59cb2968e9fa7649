// The movie cache rule for media names and the test that a file lies inside the cache.
#include "shell/local/CachePath.h"

#include <gtest/gtest.h>

#include <QDir>

#include "tests/shell/session/QtTestSupport.h"

TEST(CachePath, NamesWithoutAFolderBelongToTheCache) {
  const QString cache = "/data/zelto/";
  struct Case {
    const char* path;
    const char* full;
  } cases[] = {
      {"film.wmv", "/data/zelto/film.wmv"},
      {"film", "/data/zelto/film"},
      {"/media/usb/film.wmv", "/media/usb/film.wmv"},
      {"sub/film.mp4", "sub/film.mp4"},
      {"http://host/film.mp4", "http://host/film.mp4"},
      {"D:\\film.wmv", "/data/zelto/D:\\film.wmv"},  // a backslash is an ordinary character here
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CachePath::complete(c.path, cache), QString(c.full)) << c.path;
}

TEST(CachePath, InsideTheCacheOnlyAfterDotsAreResolved) {
  const QString cache = "/data/zelto/";
  struct Case {
    const char* file;
    bool inside;
  } cases[] = {
      {"/data/zelto/film.mp4", true},
      {"/data/zelto/sub/film.mp4", true},
      {"/data/zelto/../film.mp4", false},
      {"/data/zelto/sub/../../etc/film.mp4", false},
      {"/data/zeltox/film.mp4", false},
      {"/data/zelto/", false},
      {"/data/zelto", false},
      {"http://host/data/zelto/film.mp4", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CachePath::isInCache(c.file, cache), c.inside) << c.file;
  EXPECT_FALSE(CachePath::isInCache("/data/zelto/film.mp4", QString()));
  EXPECT_TRUE(CachePath::isInCache("/data/zelto/film.mp4", "/data/zelto"));
}
