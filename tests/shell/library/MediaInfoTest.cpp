// The media record: the extension rule, filling from page fields with bad and missing values, and
// the progress record's round trip.
#include "shell/library/MediaInfo.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/shell/session/QtTestSupport.h"

// A fresh record has the ".wmv" extension, zero counts and no remote file, and is not streaming.
TEST(MediaInfoTest, StartsWithItsDefaults) {
  const MediaInfo m;
  EXPECT_EQ(m.fileExtension(), ".wmv");
  EXPECT_EQ(m.tokens, 0);
  EXPECT_EQ(m.numhours, 0);
  EXPECT_EQ(m.fileSize, 0);
  EXPECT_TRUE(m.remoteFileName.isEmpty());
  EXPECT_FALSE(m.isStreaming());
}

// setFileExtension adds a dot only when one is missing; an empty extension stays empty rather than
// becoming ".".
TEST(MediaInfoTest, FileExtensionGetsItsLeadingDot) {
  const struct {
    const char* in;
    const char* stored;
  } cases[] = {{"mp4", ".mp4"}, {".avi", ".avi"}, {"", ""}, {".streaming", ".streaming"}};
  for (const auto& c : cases) {
    MediaInfo m;
    m.setFileExtension(c.in);
    EXPECT_EQ(m.fileExtension(), c.stored) << c.in;
  }
}

// fillNeededInfo takes "c_" field names with text values; each field present is set, and a missing
// one keeps its default without stopping the fields after it.
TEST(MediaInfoTest, FillsEveryFieldPresentAndKeepsDefaultsForTheRest) {
  MediaInfo m;
  m.fillNeededInfo({{"c_uid", "rvs://host/news"},
                    {"c_fileExtension", ".streaming"},
                    {"c_mediaTitle", "Kelvo News"},
                    // no c_year: the later fields still fill
                    {"c_description", "Headlines"},
                    {"c_tokens", "5"},
                    {"c_userTokenValue", "20.5"},
                    {"c_numHours", "48"},
                    {"c_streamtype", "iptv"},
                    {"c_mediaID", "ch-news"},
                    {"c_priceFormatted", "$4.99"}});
  EXPECT_EQ(m.remoteFileName, "rvs://host/news");
  EXPECT_TRUE(m.isStreaming());
  EXPECT_EQ(m.mediaTitle, "Kelvo News");
  EXPECT_TRUE(m.year.isEmpty());
  EXPECT_EQ(m.desc, "Headlines");
  EXPECT_EQ(m.tokens, 5);
  EXPECT_DOUBLE_EQ(m.userTokenValue, 20.5);
  EXPECT_EQ(m.numhours, 48);
  EXPECT_EQ(m.streamtype, "iptv");
  EXPECT_EQ(m.mediaID, "ch-news");
  EXPECT_EQ(m.priceFormatted, "$4.99");
}

// tokens is a qint16: text that does not parse, is empty or lies beyond 16 bits leaves the old
// value 7. Surrounding spaces are trimmed and decimals are rounded, so "2.5" gives 2 and "3.5"
// gives 4.
TEST(MediaInfoTest, NumbersThatDoNotConvertLeaveTheProperty) {
  const struct {
    const char* text;
    qint16 tokens;
  } cases[] = {
      {"abc", 7}, {"", 7}, {"40000", 7},  // not a number, empty, beyond 16 bits: unchanged
      {" 12 ", 12}, {"2.5", 2}, {"3.5", 4}, {"-3", -3},  // halves round to even
  };
  for (const auto& c : cases) {
    MediaInfo m;
    m.tokens = 7;
    m.fillNeededInfo({{"c_tokens", c.text}});
    EXPECT_EQ(m.tokens, c.tokens) << c.text;
  }
}

// The value 5000000123 lies beyond 32 bits, so the round trip checks that the full 64-bit count is
// written as a "key=value" line ending in CRLF, followed by a blank CRLF line. Loading a file that
// does not exist returns false and leaves the count at 0.
TEST(MediaInfoTest, SaveThenLoadGivesBackTheBytesAlsoBeyondFourGiB) {
  QTemporaryDir dir;
  const QString path = dir.filePath("title.rec");
  MediaInfo m;
  m.downloadedBytes = 5'000'000'123LL;
  ASSERT_TRUE(m.Save(path));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "Media.downloadedBytes=5000000123\r\n\r\n");
  MediaInfo back;
  ASSERT_TRUE(back.load(path));
  EXPECT_EQ(back.downloadedBytes, 5'000'000'123LL);
  MediaInfo missing;
  EXPECT_FALSE(missing.load(dir.filePath("none.rec")));
  EXPECT_EQ(missing.downloadedBytes, 0);
}
