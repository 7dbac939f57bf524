#pragma once
// The language's text comparisons. Bytes are compared as unsigned Windows-1252 codes.

#include <string_view>

namespace velmor {

// Three-way comparison. With lExact false and the run's exact setting off, a right side
// that is a prefix of the left side compares equal ("abc" vs "ab" is 0, "ab" vs "abc" is
// -1, anything vs "" is 0). With the exact setting on, trailing blanks are ignored. With
// lExact true the texts must be identical.
int CompareText(std::string_view cLeft, std::string_view cRight, bool lExact);

}  // namespace velmor
