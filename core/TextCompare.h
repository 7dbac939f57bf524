#pragma once
// The language's text comparisons. Bytes are compared as unsigned Windows-1252 codes.

#include <string_view>

namespace velmor {

// Three-way comparison. With lExact false and the run's exact setting off, a right side
// that is a prefix of the left side compares equal ("abc" vs "ab" is 0, "ab" vs "abc" is
// -1, anything vs "" is 0). With the exact setting on, trailing blanks are ignored. With
// lExact true the texts must be identical.
int CompareText(std::string_view cLeft, std::string_view cRight, bool lExact);

// The "=" comparison: cRight is a prefix of cLeft (exact setting off).
inline bool TextEqual(std::string_view cLeft, std::string_view cRight) {
  return CompareText(cLeft, cRight, false) == 0;
}
// The "==" comparison: identical texts.
inline bool TextExactEqual(std::string_view cLeft, std::string_view cRight) {
  return cLeft == cRight;
}

}  // namespace velmor
