// Unit timestamps widened across the wrap of the 32-bit clock.
#include "viewer/media/StampUnwrapper.h"

#include <gtest/gtest.h>

#include <vector>

using namespace VidarinCore;

namespace {

constexpr std::int64_t kWrap = std::int64_t(1) << 32;

struct WidenCase {
  const char* name;
  std::vector<std::uint32_t> stamps;
  std::vector<std::int64_t> widened;
};

class StampUnwrap : public testing::TestWithParam<WidenCase> {};

TEST_P(StampUnwrap, KeepsTheCountRisingAcrossTheWrap) {
  StampUnwrapper u;
  std::vector<std::int64_t> got;
  for (const std::uint32_t s : GetParam().stamps) got.push_back(u.widen(s));
  EXPECT_EQ(got, GetParam().widened);
}

INSTANTIATE_TEST_SUITE_P(
    Stamps, StampUnwrap,
    testing::Values(
        WidenCase{"Rising", {0, 3600, 7200}, {0, 3600, 7200}},
        WidenCase{"AcrossTheWrap", {0xFFFFF000u, 0xFFFFFF00u, 0x100u, 0x2000u}, {0xFFFFF000, 0xFFFFFF00, kWrap + 0x100, kWrap + 0x2000}},
        // Pictures come in presentation order: a little back, either side of the wrap.
        WidenCase{"ReorderedAroundTheWrap", {0xFFFFFF00u, 0x200u, 0xFFFFFFF0u, 0x500u}, {0xFFFFFF00, kWrap + 0x200, 0xFFFFFFF0, kWrap + 0x500}},
        WidenCase{"TwoWraps", {0xFFFF0000u, 0x10u, 0x7FFFFFFFu, 0xFFFF0000u, 0x10u}, {0xFFFF0000, kWrap + 0x10, kWrap + 0x7FFFFFFF, kWrap + 0xFFFF0000, 2 * kWrap + 0x10}}),
    [](const testing::TestParamInfo<WidenCase>& i) { return std::string(i.param.name); });

TEST(StampUnwrapper, AResetTakesTheNextStampAsItIs) {
  StampUnwrapper u;
  u.widen(0xFFFFFF00u);
  EXPECT_EQ(u.widen(0x100u), kWrap + 0x100);
  u.reset();
  // A seek from late in a long title back to its start is no wrap.
  EXPECT_EQ(u.widen(0x100u), 0x100);
}

}  // namespace
