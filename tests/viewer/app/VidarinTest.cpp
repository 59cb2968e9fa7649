// The recording stand-in of the controller that the program runs with for now.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/app/Vidarin.h"

namespace {

TEST(Vidarin, RecordsRequestsAndIgnoresMissingUrl) {
  VidarinCore::Vidarin v(3, 4, 5);
  v.openStream(nullptr, 1, 1);
  v.openStream("rvs://h/x", 60, 0);
  v.seekTo(9);
  v.fastForward();
  const std::vector<std::string> expected{"create 3 4 5", "openStream rvs://h/x 60 5", "seekTo 9", "fastForward"};
  EXPECT_EQ(expected, v.requests());
}

}  // namespace
