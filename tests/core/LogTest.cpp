#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Log.h"
#include "core/Platform.h"
#include "core/Settings.h"

namespace velmor {
namespace {

// Captures the lines sent to the debugger output.
class DebugLog : public ::testing::Test {
 protected:
  std::vector<std::string> lines_;
  HookOverride<std::function<void(std::string_view)>> sink_{
      Platform().debugOutput, [this](std::string_view line) { lines_.emplace_back(line); }};
};

TEST_F(DebugLog, LinesAreExactlyTheConvertedArguments) {
  const RunSettings saved = Settings();
  Settings().lFixed = true;
  Settings().nDecimals = 5;
  LOGDEBUG("desk.cpl");
  LOGDEBUG(Value::ArrayOf({"a", "b"}));
  LOGDEBUG("x", Value::ArrayOf({"a", Value::ArrayOf({1, true})}), Value());
  LOGDEBUG(7, false);
  LOGDEBUG();
  Settings() = saved;
  EXPECT_EQ(lines_, (std::vector<std::string>{
                        "desk.cpl",
                        " a b",
                        "x  a           1.00000 .T. NIL",
                        "         7.00000 .F.",
                        "",
                    }));
}

TEST_F(DebugLog, IndentationPrefixesEveryLine) {
  LOGINCINDENT();
  LOGINCINDENT();
  LOGDEBUG("deep");
  LOGDECINDENT();
  LOGDEBUG("less");
  LOGDECINDENT();
  LOGDEBUG("none");
  // More decrements than increments never give a negative prefix.
  LOGDECINDENT();
  LOGDEBUG("still none");
  LOGINCINDENT();
  EXPECT_EQ(lines_, (std::vector<std::string>{"    deep", "  less", "none", "still none"}));
  EXPECT_EQ(LogIndent(), 0);
}

}  // namespace
}  // namespace velmor
