#include "data/dataset/SqlText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/Dates.h"
#include "core/Settings.h"
#include "core/TextHelpers.h"
#include "core/ToString.h"

namespace velmor {

std::string STRMYSQL(std::string_view cInput) {
  const auto nul = cInput.find('\0');
  if (nul != std::string_view::npos) cInput = cInput.substr(0, nul);
  std::string out;
  out.reserve(cInput.size() + 8);
  for (char c : cInput) {
    if (c == '\'' || c == '\\') out += c;
    out += c;
  }
  return out;
}

std::string STRMYSQL(const Value& cInput) {
  return cInput.IsText() ? STRMYSQL(cInput.AsText()) : std::string();
}

std::string LikeLiteral(std::string_view cText, const LikeOptions& options) {
  // The text ends at a NUL byte, as in STRMYSQL; the closing wildcard stays.
  cText = cText.substr(0, cText.find('\0'));
  std::string pattern;
  pattern.reserve(cText.size() + 4);
  if (options.lAnyBefore) pattern += '%';
  for (std::size_t i = 0; i < cText.size(); ++i) {
    const char c = cText[i];
    if (c == '*' && options.lStarAsAny) {
      pattern += '%';
      continue;
    }
    pattern += c;
    if (c != '\\') continue;
    if (options.lBackslashAsText) {
      pattern += '\\';
    } else if (i + 1 == cText.size()) {
      // The last backslash: alone it would escape what follows it.
      pattern += '\\';
    } else {
      // LIKE's escape pair: the next character is taken as it is.
      const char next = cText[++i];
      pattern += next == '*' && options.lStarAsAny ? '%' : next;
    }
  }
  if (options.lAnyAfter) pattern += '%';
  return SqlTextLiteral(pattern);
}

namespace {
// open + body + close, built by appending.
// NOTE: not "'" + text + "'": GCC 12 warns falsely (-Wrestrict) about inserting in front of
// a temporary string.
std::string Enclosed(std::string_view open, std::string_view body, std::string_view close) {
  std::string out;
  out.reserve(open.size() + body.size() + close.size());
  out.append(open).append(body).append(close);
  return out;
}
}  // namespace

std::string SqlTextLiteral(std::string_view cText) {
  return Enclosed("'", STRMYSQL(cText), "'");
}

bool CHECKSQLINJECTION(std::string_view cSql) {
  bool quoted = false;
  for (char c : cSql) {
    if (c == '\'') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      return true;
    }
  }
  return false;
}

std::string DTOSQL(std::int32_t dDate) {
  const YearMonthDay ymd = CalendarDate(dDate);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", ymd.nYear, ymd.nMonth, ymd.nDay);
  return buf;
}

std::string DTTOSQL(std::int64_t tDateTime) {
  if (tDateTime < 0) tDateTime = 0;
  const std::int64_t msPerDay = 86400000;
  const auto day = static_cast<std::int32_t>(tDateTime / msPerDay);
  const std::int64_t seconds = (tDateTime % msPerDay) / 1000;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s %02d:%02d:%02d", DTOSQL(day).c_str(),
                static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                static_cast<int>(seconds % 60));
  return buf;
}

std::string SqlNumberText(const Value& nValue) {
  if (nValue.IsInteger()) return std::to_string(nValue.AsInteger());
  const double d = nValue.AsDouble();
  if (!std::isfinite(d)) return "NULL";
  const RunSettings& s = Settings();
  const int decimals = s.lFixed ? s.nDecimals : nValue.Decimals();
  if (decimals <= 0 && !s.lFixed) {
    // No decimals known: the shortest text that reads back as the same number.
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    return ec == std::errc() ? std::string(buf, end) : std::string("NULL");
  }
  // NOTE: not Str(): a number wider than its display field comes out of Str as asterisks,
  // which the server would read as a syntax error.
  const int shown = decimals < 0 ? 0 : (decimals > 30 ? 30 : decimals);
  return FixedDecimals(d, shown);
}

namespace {

std::string NormaliseSql(std::string_view cSql) {
  std::string joined;
  joined.reserve(cSql.size());
  for (std::size_t i = 0; i < cSql.size(); ++i) {
    if (cSql[i] == '\r' && i + 1 < cSql.size() && cSql[i + 1] == '\n') {
      joined += ' ';
      ++i;
    } else {
      joined += cSql[i];
    }
  }
  std::string out;
  out.reserve(joined.size());
  bool quoted = false;
  char before = ' ';
  for (char c : joined) {
    if (c == '\'' || c == '"') quoted = !quoted;
    if (!(c == ' ' && before == ' ' && !quoted)) out += c;
    before = c;
  }
  return out;
}

bool IsSqlKeywordDefault(std::string_view cText) {
  const std::string upper = UpperAscii(cText);
  return upper == "CURRENT_TIME" || upper == "CURRENT_DATE" || upper == "CURRENT_TIMESTAMP";
}

}  // namespace

bool IsOneSqlLiteral(std::string_view cText) {
  if (cText.size() < 2 || cText.front() != '\'') return false;
  for (std::size_t i = 1; i < cText.size(); ++i) {
    if (cText[i] == '\\') {
      ++i;
    } else if (cText[i] == '\'') {
      if (i + 1 < cText.size() && cText[i + 1] == '\'') {
        ++i;
      } else {
        return i + 1 == cText.size();
      }
    }
  }
  return false;
}

std::string SqlValueText(const Value& xValue, const SqlValueRules& rules) {
  switch (xValue.Kind()) {
    case ValueKind::Text:
      if (rules.lTextAsWritten &&
          (IsOneSqlLiteral(xValue.AsText()) || IsSqlKeywordDefault(xValue.AsText()))) {
        return xValue.Text();
      }
      return SqlTextLiteral(xValue.AsText());
    case ValueKind::Integer:
      return std::to_string(xValue.AsInteger());
    case ValueKind::Double: {
      if (rules.lNumbersAsShown) return SqlNumberText(xValue);
      // NOTE: not the display text. A display field rounds to the run's decimals and fills
      // a number too wide for it with asterisks; either would write another value than the
      // one held, or a statement the server refuses.
      const double d = xValue.AsDouble();
      if (!std::isfinite(d)) return "NULL";
      char buf[64];
      const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
      return ec == std::errc() ? std::string(buf, end) : std::string("NULL");
    }
    case ValueKind::Date:
      if (rules.lEmptyDateAsNull && xValue.AsDate() == 0) return "NULL";
      return Enclosed(
          "'", rules.dateText ? rules.dateText(xValue.AsDate()) : DTOSQL(xValue.AsDate()), "'");
    case ValueKind::DateTime:
      if (rules.lDateTimeAsNull || xValue.AsDateTime() == 0) return "NULL";
      return Enclosed("'", DTTOSQL(xValue.AsDateTime()), "'");
    case ValueKind::Logical:
      return xValue.AsLogical() ? "1" : "0";
    default:
      return "NULL";
  }
}

std::string SubstituteSqlParams(std::string_view cSql, std::span<const Value> aValues,
                                const std::function<std::string(std::int32_t)>& dateText) {
  std::string sql = NormaliseSql(cSql);
  SqlValueRules rules;
  rules.lNumbersAsShown = true;
  rules.dateText = dateText;
  std::size_t from = 0;
  for (const Value& v : aValues) {
    const std::size_t at = sql.find('?', from);
    if (at == std::string::npos) break;
    std::size_t start = at;
    std::size_t length = 1;
    std::string text;
    // A "%" beside the marker belongs inside a text's literal, where LIKE sees it.
    if (v.IsText() && at > 0 && sql[at - 1] == '%') {
      start = at - 1;
      length = 2;
      text = Enclosed("'%", STRMYSQL(v), "'");
    } else if (v.IsText() && at + 1 < sql.size() && sql[at + 1] == '%') {
      length = 2;
      text = Enclosed("'", STRMYSQL(v), "%'");
    } else {
      text = SqlValueText(v, rules);
    }
    sql.replace(start, length, text);
    from = start + text.size();
  }
  return sql;
}

}  // namespace velmor
