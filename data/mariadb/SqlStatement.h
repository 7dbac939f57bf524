#pragma once
// The SQL text of the MariaDB record store: how a dataset's statement is taken apart into
// its clauses, how the reads are put together again from them, and how a value is written
// into a statement.
//
// NOTE: every value the store writes into SQL goes through SqlValueText
// (data/dataset/SqlText.h) with its default rules, and every text through its quoting;
// nothing else in the store builds a literal.

#include <optional>
#include <string>
#include <string_view>

#include "core/Value.h"
#include "data/dataset/SqlText.h"

namespace velmor {

// The clauses of a statement, without their keywords, in the letter case the statement
// has them.
struct SqlStatementParts {
  // The statement is a SELECT, or the name of a table of a table dataset.
  bool lAnalysed{false};
  std::string cTable;       // the table changes are written to ("" for none)
  std::string cTableAlias;  // its alias in the statement; the table name when it has none
  std::string cFields;      // column list; "" stands for "*"
  std::string cFrom;        // everything between FROM and the next clause
  std::string cWhere, cGroupBy, cOrder, cLimit, cOffset;
  // The numeric value of the LIMIT clause (its count, for LIMIT offset, count); none
  // without a LIMIT.
  std::optional<long long> nLimit;
  // A GROUP BY makes the rows read-only.
  bool lGrouped() const { return !cGroupBy.empty(); }
  // The store can put its own reads together from the parts (a FROM was found).
  bool lReady() const { return lAnalysed && !cFrom.empty(); }
};

// Takes cStatement (normalised: single blanks outside quotes) apart. The clauses are cut
// off its end, each at the last occurrence of its keyword, in the order OFFSET, LIMIT,
// ORDER BY, GROUP BY, WHERE; then what remains is split at the first FROM. Keywords are
// found in any letter case; "LIMIT offset, count" comes back as cLimit count and cOffset
// offset. A table dataset's bare table name (no FROM) is its own cFrom and cTable.
SqlStatementParts AnalyseStatement(std::string_view cStatement, bool lIsTable);

// " WHERE " + the statement's condition + " AND " + cFilter (either alone when the other is
// empty), or "" when both are empty. NOTE: joined without parentheses, so a filter with an
// OR binds as SQL's precedence says.
std::string WhereText(const SqlStatementParts& parts, std::string_view cFilter);

// The read of all rows: SELECT, the column list (or *), FROM, the WHERE part, GROUP BY,
// ORDER BY, LIMIT (nMaxRecords when above 0, else the statement's own) and OFFSET, each
// clause only when it has text.
std::string SelectText(const SqlStatementParts& parts, std::string_view cFilter,
                       long long nMaxRecords);

// The type letter and SQL type name of a result column, by the client library's type code;
// nFlags decides between a byte column ("B") and a long text ("M").
struct SqlColumnType {
  std::string cLetter;
  std::string cName;
};
SqlColumnType ColumnTypeOf(int nTypeCode, unsigned nFlags);

// The value a new row starts with for a column of type letter cLetter: "" for C and M, 0
// for N, false for L, the empty date for D and date-time for T, an empty array for B (sent
// as NULL) and none for anything else.
Value NewRowValueOf(std::string_view cLetter);

}  // namespace velmor
