// Command line of the viewer: argument counts, number conversion, handles and the URL limit.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "viewer/app/CommandLine.h"

namespace {

using VidarinCore::parseCommandLine;

// `drawing`, `notify`, `url`, `start` and `prebuffer` are checked only when `accepted` is true;
// the table gives start 0 and prebuffer 5 wherever they are not passed.
struct ArgsCase {
  std::string name;
  std::vector<std::string> args;  // after the program name
  bool accepted;
  unsigned drawing, notify;
  std::string url;
  int start, prebuffer;
};

class CommandLineCase : public testing::TestWithParam<ArgsCase> {};

TEST_P(CommandLineCase, Parses) {
  const ArgsCase& c = GetParam();
  // Built as main would get it: the program name first, a closing null, and an argc that leaves
  // the null out.
  std::vector<const char*> argv{"kelvo-player1"};
  for (const auto& a : c.args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  auto parsed = parseCommandLine(static_cast<int>(argv.size() - 1), argv.data());
  ASSERT_EQ(c.accepted, parsed.has_value());
  if (!parsed) return;
  EXPECT_EQ(c.drawing, parsed->drawingWindow);
  EXPECT_EQ(c.notify, parsed->notifyWindow);
  EXPECT_EQ(c.url, parsed->url);
  // No case in the table reaches the URL limit, so this flag is always expected clear here.
  EXPECT_FALSE(parsed->urlTooLong);
  EXPECT_EQ(c.start, parsed->startSeconds);
  EXPECT_EQ(c.prebuffer, parsed->prebufferSeconds);
}

const char* kUrl = "rvs://h:7139/ch";

// Fewer than three arguments are refused; three, four and five fill handles, URL, start and
// prebuffer in turn; six drops both start and prebuffer back to 0 and 5. Handles and numbers are
// read like atoi: leading blanks and a sign, digits up to the first other character. A negative
// handle becomes 0. The lambda turns each case name into the test name, so names must be unique
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Counts, CommandLineCase,
    testing::Values(ArgsCase{"None", {}, false, 0, 0, "", 0, 5},
                    ArgsCase{"Two", {"1", "2"}, false, 0, 0, "", 0, 5},
                    ArgsCase{"Three", {"11", "22", kUrl}, true, 11, 22, kUrl, 0, 5},
                    ArgsCase{"FourGivesStart", {"11", "22", kUrl, "90"}, true, 11, 22, kUrl, 90, 5},
                    ArgsCase{"FiveGivesStartAndPrebuffer", {"11", "22", kUrl, "90", "1"}, true, 11, 22, kUrl, 90, 1},
                    ArgsCase{"FivePrebufferZeroKeptForController", {"1", "2", kUrl, "3", "0"}, true, 1, 2, kUrl, 3, 0},
                    ArgsCase{"SixIgnoresBoth", {"11", "22", kUrl, "90", "1", "x"}, true, 11, 22, kUrl, 0, 5},
                    ArgsCase{"NonNumericHandlesAreZero", {"abc", "", kUrl}, true, 0, 0, kUrl, 0, 5},
                    ArgsCase{"NegativeHandleIsZero", {"-5", "7x", kUrl}, true, 0, 7, kUrl, 0, 5},
                    ArgsCase{"AtoiStyleNumbers", {" +12", "  34abc", kUrl, " -7s"}, true, 12, 34, kUrl, -7, 5},
                    ArgsCase{"UrlOf259Kept", {"1", "2", std::string(259, 'u')}, true, 1, 2, std::string(259, 'u'), 0, 5}),
    [](const testing::TestParamInfo<ArgsCase>& info) { return info.param.name; });

TEST(CommandLine, UrlOf260CharactersIsRefused) {
  std::string url = "rvs://h/" + std::string(252, 'p');
  ASSERT_EQ(260u, url.size());
  const char* argv[] = {"kelvo-player1", "1", "2", url.c_str(), nullptr};
  auto parsed = parseCommandLine(4, argv);
  // A URL too long is not a refusal of the whole command line: it is accepted, flagged and left
  // empty.
  ASSERT_TRUE(parsed.has_value());
  EXPECT_TRUE(parsed->urlTooLong);
  EXPECT_TRUE(parsed->url.empty());
}

// Values past int's range stop at INT_MAX or INT_MIN instead of wrapping; a second sign gives 0.
TEST(CommandLine, DecimalConversionSaturates) {
  struct {
    const char* text;
    int value;
  } cases[] = {{"0", 0},
               {"", 0},
               {"x1", 0},
               {"2147483647", INT_MAX},
               {"99999999999999999999", INT_MAX},
               {"-2147483648", INT_MIN},
               {"-99999999999999999999", INT_MIN},
               {"\t\n 42", 42},
               {"--1", 0}};
  for (const auto& c : cases) EXPECT_EQ(c.value, VidarinCore::parseDecimal(c.text)) << '"' << c.text << '"';
  EXPECT_EQ(0, VidarinCore::parseDecimal(nullptr));
  // A handle past int's range saturates the same way before becoming a handle.
  EXPECT_EQ(static_cast<winmsg::Handle>(INT_MAX), VidarinCore::parseHandle("99999999999999999999"));
}

}  // namespace
