#pragma once
// A fixture for code that turns values into text or compares them: the run-wide settings
// as start-up leaves them, restored after each test.

#include <gtest/gtest.h>

#include "core/Settings.h"

namespace velmor::testing {

// Day/month/year with the century, two-digit years read from 1963 on, five fixed
// decimals, "=" comparing texts as a prefix.
class StartupSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Settings();
    SetDateFormat("dd/mm/yy");
    SetCentury(true);
    Settings().nEpoch = 1963;
    Settings().lFixed = true;
    Settings().nDecimals = 5;
    Settings().lExact = false;
  }
  void TearDown() override { Settings() = saved_; }

 private:
  RunSettings saved_;
};

}  // namespace velmor::testing
