#include "data/mariadb/SqlStatement.h"

#include <charconv>
#include <cmath>

#include "core/TextHelpers.h"
#include "data/dataset/ColumnInfo.h"
#include "data/dataset/SqlText.h"

namespace velmor {

namespace {

// Upper case for finding keywords. Blanks of any kind count as one blank, so a clause that
// begins a new line is still found. The copy keeps every position of the original.
std::string SearchCopy(std::string_view cText) {
  std::string out(cText);
  for (char& c : out) {
    c = UpperAscii(c);
    if (c == '\t' || c == '\r' || c == '\n') {
      c = ' ';
    }
  }
  return out;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The clauses of a statement lose blanks of any kind at their ends.
std::string TrimClause(std::string_view t) {
  return std::string(Trim(t, kWhiteSpace));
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
  if (auto offset = s.Cut(" OFFSET ", true)) p.cOffset = TrimLeft(*offset, kWhiteSpace);
  if (auto limit = s.Cut(" LIMIT ", true)) {
    p.cLimit = TrimLeft(*limit, kWhiteSpace);
    const std::size_t comma = p.cLimit.find(',');
    if (comma != std::string::npos && p.cOffset.empty()) {
      p.cOffset = TrimClause(std::string_view(p.cLimit).substr(0, comma));
      p.cLimit = TrimClause(std::string_view(p.cLimit).substr(comma + 1));
    }
    p.nLimit = LeadingNumber(p.cLimit);
  }
  if (auto order = s.Cut(" ORDER BY ", true)) p.cOrder = TrimClause(*order);
  if (auto group = s.Cut(" GROUP BY ", true)) p.cGroupBy = TrimClause(*group);
  if (auto where = s.Cut(" WHERE ", true)) p.cWhere = TrimClause(*where);
  if (auto from = s.Cut(" FROM ", false)) {
    p.cFrom = TrimClause(*from);
    const std::size_t select = s.Search().find("SELECT ");
    if (select != std::string::npos)
      p.cFields = TrimClause(std::string_view(s.Text()).substr(select + 7));
    // NOTE: " AS " only in upper case, as it stands in the text: a lower-case alias
    // keyword leaves the alias to the table name, which is what the reads need anyway.
    const std::size_t as = p.cFrom.find(" AS ");
    if (as != std::string::npos)
      p.cTableAlias = FirstName(std::string_view(p.cFrom).substr(as + 4));
    p.cTable = FirstName(p.cFrom);
  } else if (lIsTable) {
    p.cFrom = TrimClause(s.Text());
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

SqlColumnType ColumnTypeOf(int nTypeCode, unsigned nFlags) {
  switch (nTypeCode) {
    case columntype::kDecimal:
    case columntype::kNewDecimal:
      return {"N", "DECIMAL"};
    case columntype::kTiny:
    case columntype::kBit:
      return {"L", "BOOLEAN"};
    case columntype::kShort:
      return {"N", "SMALLINT"};
    case columntype::kLong:
      return {"N", "INTEGER"};
    case columntype::kFloat:
      return {"N", "FLOAT"};
    case columntype::kDouble:
      return {"N", "DOUBLE"};
    case columntype::kNull:
      return {"C", "NULL"};
    case columntype::kTimestamp:
      return {"C", "TIMESTAMP"};
    case columntype::kLongLong:
      return {"N", "BIGINT"};
    case columntype::kInt24:
      return {"N", "MEDIUMINT"};
    case columntype::kDate:
    case columntype::kNewDate:
      return {"D", "DATE"};
    case columntype::kTime:
      return {"C", "TIME"};
    case columntype::kDateTime:
      return {"D", "DATETIME"};
    case columntype::kYear:
      return {"N", "YEAR"};
    case columntype::kVarChar:
    case columntype::kVarString:
      return {"C", "VARCHAR"};
    case columntype::kEnum:
      return {"N", "ENUM"};
    case columntype::kSet:
      return {"N", "SET"};
    case columntype::kTinyBlob:
    case columntype::kMediumBlob:
    case columntype::kLongBlob:
    case columntype::kBlob:
      return {(nFlags & columnflag::kBinary) != 0 ? "B" : "M", "BLOB"};
    case columntype::kString:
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
