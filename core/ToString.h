#pragma once
// The generic conversion of any value to text.

#include <optional>
#include <string>
#include <string_view>

#include "core/Value.h"

namespace velmor {

// A number as text, right-aligned in its display width (plus a point and the decimals).
// With fixed decimals on, the decimals are the run's; otherwise the number's own. A
// number too wide for its field gives asterisks.
std::string Str(const Value& nValue);
// The same with an explicit width and number of decimals.
std::string Str(const Value& nValue, int nWidth, int nDecimals);

// d with exactly nDecimals decimals (0 to 60) after a point, rounded as printf's "%.*f"
// rounds. NOTE: always a point, whatever the C library's locale: the desktop's locale
// (pt_BR, de_DE) would make printf write a comma, and these texts go into the
// configuration file, SQL statements and sort keys, whose format is fixed.
std::string FixedDecimals(double d, int nDecimals);

// ".T."/".F." for logicals, "{|| ... }" for callbacks, the text itself, numbers by Str,
// dates in the date format, date-times with the time; no value gives cDefault when one
// is passed, else "NIL". An array gives "{ ... }", an object "{ " + class name + " }".
std::string TOSTRING(const Value& xValue, std::optional<std::string_view> cDefault = {});

// Text with leading and trailing blanks removed.
std::string AllTrim(std::string_view cText);

}  // namespace velmor
