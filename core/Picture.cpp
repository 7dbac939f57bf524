#include "core/Picture.h"

#include <cmath>

#include "core/Dates.h"
#include "core/TextHelpers.h"
#include "core/ToString.h"

namespace velmor {

namespace {
struct ParsedPicture {
  std::string functions;  // letters after "@"
  std::string mask;       // the template
};

ParsedPicture Parse(std::string_view pic) {
  ParsedPicture p;
  if (!pic.empty() && pic.front() == '@') {
    const auto blank = pic.find(' ');
    p.functions =
        std::string(pic.substr(1, blank == std::string_view::npos ? pic.npos : blank - 1));
    if (blank != std::string_view::npos) p.mask = std::string(pic.substr(blank + 1));
  } else {
    p.mask = std::string(pic);
  }
  return p;
}

bool HasFunction(const ParsedPicture& p, char f) {
  for (char c : p.functions) {
    if ((c | 0x20) == (f | 0x20)) return true;
  }
  return false;
}

std::string FormatNumber(const Value& n, const ParsedPicture& p) {
  const std::string& mask = p.mask;
  const auto point = mask.find('.');
  int intPlaces = 0, decPlaces = 0;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] == '9' || mask[i] == '#')
      (point == std::string::npos || i < point ? intPlaces : decPlaces)++;
  }
  const double value = n.AsDouble();
  const bool negative = value < 0 || (n.IsInteger() && n.AsInteger() < 0);
  std::string digits;
  if (n.IsInteger() && decPlaces == 0) {
    const long long v = n.AsInteger();
    digits = std::to_string(v < 0 ? 0ULL - static_cast<unsigned long long>(v)
                                  : static_cast<unsigned long long>(v));
  } else {
    digits = FixedDecimals(std::fabs(value), decPlaces);
  }
  std::string intDigits = digits.substr(0, digits.find('.'));
  std::string decDigits =
      digits.find('.') == std::string::npos ? "" : digits.substr(digits.find('.') + 1);
  const int needed = static_cast<int>(intDigits.size()) + (negative ? 1 : 0);
  if (needed > intPlaces) return std::string(mask.size(), '*');

  std::string out(mask.size(), ' ');
  // Integer part, right to left.
  const std::size_t intEnd = point == std::string::npos ? mask.size() : point;
  int k = static_cast<int>(intDigits.size()) - 1;
  std::size_t firstDigitPos = intEnd;
  for (std::size_t i = intEnd; i-- > 0;) {
    const char m = mask[i];
    if (m == '9' || m == '#') {
      if (k >= 0) {
        out[i] = intDigits[static_cast<std::size_t>(k--)];
        firstDigitPos = i;
      }
    } else if (m == ',') {
      out[i] = k >= 0 ? ',' : ' ';
    } else {
      out[i] = m;
    }
  }
  if (negative) {
    std::size_t pos = firstDigitPos;
    while (pos > 0 && out[pos - 1] != ' ')
      --pos;
    if (pos == 0) return std::string(mask.size(), '*');
    out[pos - 1] = '-';
  }
  // Decimal part, left to right.
  if (point != std::string::npos) {
    out[point] = '.';
    std::size_t d = 0;
    for (std::size_t i = point + 1; i < mask.size(); ++i) {
      const char m = mask[i];
      out[i] = (m == '9' || m == '#') ? (d < decDigits.size() ? decDigits[d++] : '0') : m;
    }
  }
  if (HasFunction(p, 'E')) {
    for (char& c : out)
      c = c == ',' ? '.' : (c == '.' ? ',' : c);
  }
  return out;
}
}  // namespace

std::string TRANSFORM(const Value& xValue, std::string_view cPicture) {
  const ParsedPicture p = Parse(cPicture);
  switch (xValue.Kind()) {
    case ValueKind::Integer:
    case ValueKind::Double:
      if (p.mask.empty()) {
        std::string s = Str(xValue);
        if (HasFunction(p, 'E')) {
          for (char& c : s)
            c = c == ',' ? '.' : (c == '.' ? ',' : c);
        }
        return s;
      }
      return FormatNumber(xValue, p);
    case ValueKind::Text: {
      std::string s = xValue.Text();
      if (HasFunction(p, '!')) {
        s = UpperAscii(s);
      }
      return s;
    }
    case ValueKind::Date:
      return DToC(xValue.AsDate());
    case ValueKind::Logical:
      return xValue.AsLogical() ? "T" : "F";
    default:
      return TOSTRING(xValue, "");
  }
}

}  // namespace velmor
