#pragma once
// What the memory dataset tests share: the run-wide settings start-up applies, a recorder
// of message boxes and debug lines, and the letter index rows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Messages.h"
#include "core/Platform.h"
#include "core/Settings.h"
#include "core/Value.h"
#include "data/mem/MemDataSet.h"
#include "tests/support/OutputRecorder.h"

namespace velmor::testing {

// Start-up's settings (five decimals, day/month/year, exact comparison off) and Portuguese
// messages, restored after each test.
class MemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Settings();
    SetDateFormat("dd/mm/yy");
    SetCentury(true);
    Settings().lFixed = true;
    Settings().nDecimals = 5;
    Settings().lExact = false;
    SetMessageLanguage("pt");
  }
  void TearDown() override {
    Settings() = saved_;
    SetMessageLanguage("");
  }

  OutputRecorder recorder;

 private:
  RunSettings saved_;
};

// {"A"} ... {"Z"}, as the main window fills its letter index.
inline Value LetterRows() {
  Value rows = Value::NewArray();
  for (char c = 'A'; c <= 'Z'; ++c)
    rows.Append(Value::ArrayOf({Value(std::string(1, c))}));
  return rows;
}

// Column n of every row of an array of rows, joined (one letter per row for the index).
inline std::string Joined(const Value& rows, std::size_t n = 1, const char* cSeparator = "") {
  std::string out;
  for (std::size_t i = 1; i <= rows.Len(); ++i) {
    if (i > 1) out += cSeparator;
    out += rows[i][n].Text();
  }
  return out;
}

}  // namespace velmor::testing
