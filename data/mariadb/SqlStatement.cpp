#include "data/mariadb/SqlStatement.h"

#include <charconv>
#include <cmath>

#include "data/dataset/SqlText.h"

namespace velmor {

namespace {

// Upper case for finding keywords. Blanks of any kind count as one blank, so a clause that
// begins a new line is still found. The copy keeps every position of the original.
std::string SearchCopy(std::string_view cText) {
  std::string out(cText);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c == '\t' || c == '\r' || c == '\n') {
      c = ' ';
    }
  }
  return out;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string TrimLeft(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && IsBlank(t[i]))
    ++i;
  return std::string(t.substr(i));
}

std::string Trim(std::string_view t) {
  std::size_t b = 0, e = t.size();
  while (b < e && IsBlank(t[b]))
    ++b;
  while (e > b && IsBlank(t[e - 1]))
    --e;
  return std::string(t.substr(b, e - b));
}

// The name a list of tables begins with: the text before its first blank or comma.
// NOTE: whichever comes first; "a, b" must give "a", not "a,".
std::string FirstName(std::string_view t) {
  return std::string(t.substr(0, t.find_first_of(" ,")));
}

std::string WithoutCrLf(std::string t) {
  for (std::size_t at = t.find("\r\n"); at != std::string::npos; at = t.find("\r\n", at)) {
    t.erase(at, 2);
  }
  return t;
}

// The leading number of a text, as the language's Val reads it (0 when there is none).
long long LeadingNumber(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && IsBlank(t[i]))
    ++i;
  long long n = 0;
  std::from_chars(t.data() + i, t.data() + t.size(), n);
  return n;
}

// The statement and its search copy, shortened together as clauses are cut off.
class Cutter {
 public:
  explicit Cutter(std::string_view s) : text_(s), search_(SearchCopy(s)) {}

  // The text after the last (or first) occurrence of cKeyword; the statement is shortened
  // to what stands before it.
  std::optional<std::string> Cut(std::string_view cKeyword, bool lLast) {
    const std::size_t at = lLast ? search_.rfind(cKeyword) : search_.find(cKeyword);
    if (at == std::string::npos) return std::nullopt;
    std::string rest = text_.substr(at + cKeyword.size());
    text_.resize(at);
    search_.resize(at);
    return rest;
  }

  const std::string& Text() const { return text_; }
  const std::string& Search() const { return search_; }

 private:
  std::string text_;
  std::string search_;
};

}  // namespace

SqlStatementParts AnalyseStatement(std::string_view cStatement, bool lIsTable) {
  SqlStatementParts p;
  const std::string upper = SearchCopy(cStatement);
  p.lAnalysed = upper.rfind("SELECT ", 0) == 0 || lIsTable;
  if (!p.lAnalysed) return p;

  Cutter s(cStatement);
  if (auto offset = s.Cut(" OFFSET ", true)) p.cOffset = TrimLeft(*offset);
  if (auto limit = s.Cut(" LIMIT ", true)) {
    p.cLimit = TrimLeft(*limit);
    const std::size_t comma = p.cLimit.find(',');
    if (comma != std::string::npos && p.cOffset.empty()) {
      p.cOffset = Trim(std::string_view(p.cLimit).substr(0, comma));
      p.cLimit = Trim(std::string_view(p.cLimit).substr(comma + 1));
    }
    p.nLimit = LeadingNumber(p.cLimit);
  }
  if (auto order = s.Cut(" ORDER BY ", true)) p.cOrder = Trim(*order);
  if (auto group = s.Cut(" GROUP BY ", true)) p.cGroupBy = Trim(*group);
  if (auto where = s.Cut(" WHERE ", true)) p.cWhere = Trim(*where);
  if (auto from = s.Cut(" FROM ", false)) {
    p.cFrom = Trim(*from);
    const std::size_t select = s.Search().find("SELECT ");
    if (select != std::string::npos)
      p.cFields = Trim(std::string_view(s.Text()).substr(select + 7));
    // NOTE: " AS " only in upper case, as it stands in the text: a lower-case alias
    // keyword leaves the alias to the table name, which is what the reads need anyway.
    const std::size_t as = p.cFrom.find(" AS ");
    if (as != std::string::npos)
      p.cTableAlias = FirstName(std::string_view(p.cFrom).substr(as + 4));
    p.cTable = FirstName(p.cFrom);
  } else if (lIsTable) {
    p.cFrom = Trim(s.Text());
    p.cTable = p.cFrom;
  }
  p.cTable = WithoutCrLf(std::move(p.cTable));
  p.cTableAlias = WithoutCrLf(std::move(p.cTableAlias));
  if (p.cTableAlias.empty()) p.cTableAlias = p.cTable;
  return p;
}

std::string WhereText(const SqlStatementParts& parts, std::string_view cFilter) {
  std::string out;
  if (!parts.cWhere.empty() && !cFilter.empty()) {
    out.append(" WHERE ").append(parts.cWhere).append(" AND ").append(cFilter);
  } else if (!parts.cWhere.empty()) {
    out.append(" WHERE ").append(parts.cWhere);
  } else if (!cFilter.empty()) {
    out.append(" WHERE ").append(cFilter);
  }
  return out;
}

std::string SelectText(const SqlStatementParts& parts, std::string_view cFilter,
                       long long nMaxRecords) {
  std::string sql = "SELECT ";
  sql.append(parts.cFields.empty() ? std::string_view("*") : std::string_view(parts.cFields));
  sql.append(" FROM ").append(parts.cFrom).append(WhereText(parts, cFilter));
  if (!parts.cGroupBy.empty()) sql.append(" GROUP BY ").append(parts.cGroupBy);
  if (!parts.cOrder.empty()) sql.append(" ORDER BY ").append(parts.cOrder);
  if (nMaxRecords > 0) {
    sql.append(" LIMIT ").append(std::to_string(nMaxRecords));
  } else if (!parts.cLimit.empty()) {
    sql.append(" LIMIT ").append(parts.cLimit);
  }
  if (!parts.cOffset.empty()) sql.append(" OFFSET ").append(parts.cOffset);
  return sql;
}

std::string SqlValueText(const Value& xValue) {
  switch (xValue.Kind()) {
    case ValueKind::Text:
      return SqlTextLiteral(xValue.AsText());
    case ValueKind::Integer:
      return std::to_string(xValue.AsInteger());
    case ValueKind::Double: {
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
      return xValue.AsDate() == 0 ? std::string("'0000-00-00'")
                                  : SqlTextLiteral(DTOSQL(xValue.AsDate()));
    case ValueKind::DateTime:
      return xValue.AsDateTime() == 0 ? std::string("NULL")
                                      : SqlTextLiteral(DTTOSQL(xValue.AsDateTime()));
    case ValueKind::Logical:
      return xValue.AsLogical() ? "1" : "0";
    default:
      return "NULL";
  }
}

SqlColumnType ColumnTypeOf(int nTypeCode, unsigned nFlags) {
  switch (nTypeCode) {
    case 0:
    case 246:
      return {"N", "DECIMAL"};
    case 1:
    case 16:
      return {"L", "BOOLEAN"};
    case 2:
      return {"N", "SMALLINT"};
    case 3:
      return {"N", "INTEGER"};
    case 4:
      return {"N", "FLOAT"};
    case 5:
      return {"N", "DOUBLE"};
    case 6:
      return {"C", "NULL"};
    case 7:
      return {"C", "TIMESTAMP"};
    case 8:
      return {"N", "BIGINT"};
    case 9:
      return {"N", "MEDIUMINT"};
    case 10:
    case 14:
      return {"D", "DATE"};
    case 11:
      return {"C", "TIME"};
    case 12:
      return {"D", "DATETIME"};
    case 13:
      return {"N", "YEAR"};
    case 15:
    case 253:
      return {"C", "VARCHAR"};
    case 247:
      return {"N", "ENUM"};
    case 248:
      return {"N", "SET"};
    case 249:
    case 250:
    case 251:
    case 252:
      return {(nFlags & 128u) != 0 ? "B" : "M", "BLOB"};
    case 254:
      return {"C", "CHAR"};
    default:
      return {"U", "NULL"};
  }
}

Value NewRowValueOf(std::string_view cLetter) {
  if (cLetter == "C" || cLetter == "M") return Value("");
  if (cLetter == "N") return Value(0);
  if (cLetter == "L") return Value(false);
  if (cLetter == "D") return Value::Date(0);
  if (cLetter == "T") return Value::DateTime(0);
  if (cLetter == "B") return Value::NewArray();
  return Value();
}

}  // namespace velmor
