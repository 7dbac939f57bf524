#pragma once
// The name and text rules that the parts of the SQL record store (MariaDBRecords*.cpp)
// share. Not for other callers.

#include <string>
#include <string_view>

#include "core/TextHelpers.h"

namespace velmor::sqlrecords {

// Column and table names compare as the server compares column names: without regard to
// the case of the letters a-z.
inline bool SameName(std::string_view a, std::string_view b) {
  return SameAsciiIgnoringCase(a, b);
}

// A table name as the result's metadata gives it: without quoting backticks and without a
// database in front.
inline std::string BareTable(std::string_view t) {
  std::string out;
  for (char c : t) {
    if (c != '`') out += c;
  }
  const std::size_t dot = out.rfind('.');
  return dot == std::string::npos ? out : out.substr(dot + 1);
}

// The text without the blanks at its end.
inline std::string RightTrimmed(std::string_view t) {
  std::size_t e = t.size();
  while (e > 0 && t[e - 1] == ' ')
    --e;
  return std::string(t.substr(0, e));
}

}  // namespace velmor::sqlrecords
