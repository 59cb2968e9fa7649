// Reply codes, SIZE numbers and PASV ports as the engine reads them from single arrivals.
#include <gtest/gtest.h>

#include "shell/library/ftp/FtpReply.h"

TEST(FtpReplyTest, CodeOfOneArrival) {
  struct Case {
    const char* arrival;
    int code;
  } cases[] = {
      {"220 Ready\r\n", 220},
      {"22", 0},                                                   // shorter than a code
      {"0 Ready\r\n", 0},                                          // the rest of a code line cut in two
      {"220-Welcome\r\n220-to the server\r\n220 Ready\r\n", 220},  // multi-line reply, whole
      {"220-Welcome\r\n220-to the server\r\n", 0},                 // its last line still to come
      {"150 Opening\r\n226 Transfer complete\r\n", 226},           // two replies at once: the last wins
      {"211-Features:\r\n SIZE\r\n REST STREAM\r\n211 End\r\n", 211},
      {"220Ready\r\n", 0},  // no blank after the digits
      {"2x0 Ready\r\n", 0},
      {"331 Password required", 331},  // no line end yet
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FtpReply::code(QString::fromLatin1(c.arrival)), c.code) << c.arrival;
}

TEST(FtpReplyTest, SizeIsTheSecondPartWhenItIsANumber) {
  EXPECT_EQ(FtpReply::size("213 2500000\r\n"), 2500000);
  EXPECT_EQ(FtpReply::size("213 4500001000\r\n"), Q_INT64_C(4500001000));  // beyond 32 bits
  EXPECT_EQ(FtpReply::size("213 unknown\r\n"), std::nullopt);
  EXPECT_EQ(FtpReply::size("213\r\n"), std::nullopt);
  EXPECT_EQ(FtpReply::size("213 -5\r\n"), std::nullopt);
}

TEST(FtpReplyTest, PassivePortOnly) {
  EXPECT_EQ(FtpReply::passivePort("227 Entering Passive Mode (10,1,2,3,19,137)\r\n"), 5001);
  EXPECT_EQ(FtpReply::passivePort("227 =127,0,0,1,4,1\r\n"), std::nullopt);  // no brackets
  EXPECT_EQ(FtpReply::passivePort("227 (127,0,0,1,4)\r\n"), std::nullopt);   // five fields
  EXPECT_EQ(FtpReply::passivePort("227 (127,0,0,1,4,256)\r\n"), std::nullopt);
  EXPECT_EQ(FtpReply::passivePort("227 (127,0,0,1,0,0)\r\n"), std::nullopt);
  EXPECT_EQ(FtpReply::passivePort("227 ( 127, 0, 0, 1, 200, 10 )\r\n"), 51210);
}
