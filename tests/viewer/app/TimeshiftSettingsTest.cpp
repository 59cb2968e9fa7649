// The timeshift keys of player.ini as the viewer reads them.
#include "viewer/app/TimeshiftSettings.h"

#include <gtest/gtest.h>

using namespace VidarinCore;

namespace {

// `megabytes` and `memoryMegabytes` are compared after multiplying by 1024 * 1024; the memory
// bound defaults to 24 MB.
struct SettingsCase {
  const char* name;
  const char* ini;
  bool enabled;
  double seconds;
  std::int64_t megabytes;
  std::int64_t memoryMegabytes = 24;
};

class TimeshiftSettingsCase : public testing::TestWithParam<SettingsCase> {};

TEST_P(TimeshiftSettingsCase, Reads) {
  const SettingsCase& c = GetParam();
  const TimeshiftSettings s = parseTimeshiftSettings(c.ini);
  EXPECT_EQ(s.enabled, c.enabled);
  EXPECT_DOUBLE_EQ(s.limits.seconds, c.seconds);
  // 2048 MB is 2147483648 bytes, past a 32-bit int, so the product is taken in std::int64_t.
  EXPECT_EQ(s.limits.bytes, c.megabytes * 1024 * 1024);
  EXPECT_EQ(s.limits.memoryBytes, c.memoryMegabytes * 1024 * 1024);
}

// With no keys the defaults are on, 1800 s, 2048 MB and 24 MB of memory. Only the [Playback]
// section counts, and CRLF and blanks around '=' are accepted. Negative, non-numeric or oversized
// values keep the default. A size below the memory bound lowers it too (16 gives 16, 1 gives 1). A
// memory bound of 0 is kept.
INSTANTIATE_TEST_SUITE_P(
    Ini, TimeshiftSettingsCase,
    testing::Values(SettingsCase{"NoFileIsThirtyMinutesOn", "", true, 1800, 2048},
                    SettingsCase{"Off", "[Playback]\ntimeshift=false\n", false, 1800, 2048},
                    SettingsCase{"Bounds", "[Playback]\r\ntimeshiftSeconds = 5\r\ntimeshiftMegabytes=16\r\n", true, 5, 16, 16},
                    SettingsCase{"OtherSectionIgnored", "[sound]\ntimeshift=false\ntimeshiftSeconds=5\n", true, 1800, 2048},
                    SettingsCase{"NonsenseKeepsDefaults",
                                 "[Playback]\ntimeshiftSeconds=-5\ntimeshiftMegabytes=lots\n", true, 1800, 2048},
                    SettingsCase{"HugeNumberKeepsDefault", "[Playback]\ntimeshiftSeconds=99999999999999\n", true, 1800,
                                 2048},
                    SettingsCase{"TinySizeBoundsMemoryToo", "[Playback]\ntimeshiftMegabytes=1\n", true, 1800, 1, 1},
                    SettingsCase{"Memory", "[Playback]\ntimeshiftMemoryMegabytes=2\n", true, 1800, 2048, 2},
                    SettingsCase{"NoMemory", "[Playback]\ntimeshiftMemoryMegabytes=0\n", true, 1800, 2048, 0}),
    [](const testing::TestParamInfo<SettingsCase>& i) { return std::string(i.param.name); });

}  // namespace
