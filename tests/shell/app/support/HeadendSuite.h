// A test suite that shares one reference headend between its tests (starting one costs seconds);
// RateKbps limits its streaming server and FtpRateKBps its downloads (0: no limit).
#pragma once

#include <gtest/gtest.h>

#include "devkit/DemoHeadend.h"
#include "tests/shell/session/forms/FormsTestSupport.h"

namespace kelvotest {

template <int RateKbps = 0, int FtpRateKBps = 0>
class HeadendSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    guiApp();  // the headend's output is read through the event loop
    headend = new DemoHeadend();
    DemoHeadend::Options options;
    options.rvsRateKbps = RateKbps;
    options.ftpRateKBps = FtpRateKBps;
    if (!headend->start(options, &startError)) {
      delete headend;
      headend = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete headend;
    headend = nullptr;
  }
  void SetUp() override { ASSERT_NE(headend, nullptr) << startError.toStdString(); }

  static inline DemoHeadend* headend = nullptr;
  static inline QString startError;
};

}  // namespace kelvotest
