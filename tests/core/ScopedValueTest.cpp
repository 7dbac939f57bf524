#include <gtest/gtest.h>

#include <stdexcept>

#include "core/ScopedValue.h"

namespace velmor {
namespace {

// An inner scope gives back what the outer one set, not a fixed value; a scope left by an
// exception (how the error handler breaks) gives it back too.
TEST(ScopedValue, GivesBackThePreviousValueWhenNestedOrLeftByAnException) {
  bool flag = false;
  {
    ScopedValue outer(flag, true);
    {
      ScopedValue inner(flag, true);
      EXPECT_TRUE(flag);
    }
    EXPECT_TRUE(flag);
    {
      ScopedValue cleared(flag, false);
      EXPECT_FALSE(flag);
    }
    EXPECT_TRUE(flag);
  }
  EXPECT_FALSE(flag);

  int depth = 1;
  EXPECT_THROW(
      {
        ScopedValue deeper(depth, 2);
        throw std::runtime_error("break");
      },
      std::runtime_error);
  EXPECT_EQ(depth, 1);
}

}  // namespace
}  // namespace velmor
