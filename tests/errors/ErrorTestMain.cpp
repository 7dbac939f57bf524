// The error tests run inside the program's own application object, so a break that
// leaves an event handler meets the same top as in the program.

#include <gtest/gtest.h>

#include <cstdlib>

#include "errors/dialog/GuiApplication.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Death tests start the test program afresh: a forked copy of a process that already
  // runs the toolkit is not safe to use.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Listing the tests happens without the test's environment; it needs no display.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  velmor::TGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
