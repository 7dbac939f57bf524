#pragma once
// Formatting values with a picture (the subset of the picture language the program
// uses): numeric templates of "9" and "#" digit places with "," group separators and a
// "." decimal point, the "@E" function (European: "," and "." swap in the result), and
// the empty picture.

#include <string>
#include <string_view>

#include "core/Value.h"

namespace velmor {

// Numbers: "999999" gives six places right-aligned; "@E 9,999,999" of 1234 gives
// "    1.234"; a group separator shows only between digits; a number that does not fit
// gives asterisks. The empty picture gives the number as TOSTRING does, a text
// unchanged, a date in the date format, a logical "T" or "F".
std::string TRANSFORM(const Value& xValue, std::string_view cPicture);

}  // namespace velmor
