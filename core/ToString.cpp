#include "core/ToString.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Dates.h"
#include "core/Settings.h"
#include "core/TextHelpers.h"

namespace velmor {

std::string FixedDecimals(double d, int nDecimals) {
  nDecimals = nDecimals < 0 ? 0 : (nDecimals > 60 ? 60 : nDecimals);
  // The largest double has 309 digits before the point.
  char buf[400];
  const auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, nDecimals);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::string Str(const Value& nValue, int nWidth, int nDecimals) {
  if (nWidth < 1) nWidth = 1;
  if (nDecimals < 0) nDecimals = 0;
  const int total = nWidth + (nDecimals > 0 ? nDecimals + 1 : 0);
  char buf[400];
  int len = 0;
  if (nValue.IsInteger() && nDecimals == 0) {
    len = std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(nValue.AsInteger()));
  } else {
    double d = nValue.AsDouble();
    if (!std::isfinite(d)) return std::string(total, '*');
    const std::string fixed = FixedDecimals(d, nDecimals);
    len = static_cast<int>(fixed.size());
    if (len > total) return std::string(total, '*');
    std::memcpy(buf, fixed.data(), fixed.size());
    // "-0.00000" is shown without its sign.
    if (buf[0] == '-') {
      bool zero = true;
      for (int i = 1; i < len; ++i) {
        if (buf[i] != '0' && buf[i] != '.') zero = false;
      }
      if (zero) {
        std::memmove(buf, buf + 1, static_cast<std::size_t>(len));
        --len;
      }
    }
  }
  if (len < 0 || len > total) return std::string(total, '*');
  return std::string(static_cast<std::size_t>(total - len), ' ') + std::string(buf, len);
}

std::string Str(const Value& nValue) {
  const RunSettings& s = Settings();
  const int decimals = s.lFixed ? s.nDecimals : nValue.Decimals();
  return Str(nValue, nValue.Width(), decimals);
}

std::string TOSTRING(const Value& xValue, std::optional<std::string_view> cDefault) {
  switch (xValue.Kind()) {
    case ValueKind::Nil:
      return cDefault ? std::string(*cDefault) : std::string("NIL");
    case ValueKind::Logical:
      return xValue.AsLogical() ? ".T." : ".F.";
    case ValueKind::Callback:
      return "{|| ... }";
    case ValueKind::Text:
      return xValue.Text();
    case ValueKind::Integer:
    case ValueKind::Double:
      return Str(xValue);
    case ValueKind::Date:
      return DToC(xValue.AsDate());
    case ValueKind::DateTime:
      return TToC(xValue.AsDateTime());
    case ValueKind::Array:
      return "{ ... }";
    case ValueKind::Object:
      return "{ " + xValue.AsObject()->ClassName() + " }";
  }
  return "NIL";
}

std::string AllTrim(std::string_view cText) {
  return std::string(Trim(cText));
}

}  // namespace velmor
