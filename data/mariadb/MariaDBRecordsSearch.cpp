#include "data/mariadb/MariaDBRecords.h"

// Searching (the server evaluates, the rows held are matched by key), filtering and
// ordering (both a new read), and the condition of a grid's filter bar.

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "core/Dates.h"
#include "core/TextHelpers.h"
#include "data/dataset/DataBrowse.h"
#include "data/dataset/DataField.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/SqlText.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "data/mariadb/MariaDBRecordsText.h"

namespace velmor {

using sqlrecords::RightTrimmed;
using sqlrecords::SameName;

namespace {

std::string Trimmed(std::string_view t) {
  std::size_t b = 0;
  while (b < t.size() && t[b] == ' ')
    ++b;
  return RightTrimmed(t.substr(b));
}

// "<", ">", "<=", ">=" or "<>" at the start of a filter text; "" when there is none.
std::string LeadingOperator(std::string_view f) {
  if (f.empty() || (f[0] != '<' && f[0] != '>')) return {};
  if (f.size() > 1 && (f[1] == '=' || (f[0] == '<' && f[1] == '>')))
    return std::string(f.substr(0, 2));
  return std::string(f.substr(0, 1));
}

// The condition of one column of a grid's filter bar.
std::string FilterCondition(const BrowseFilter& column) {
  const TDataField& field = *column.oField;
  const std::string& f = column.cFilter;
  const std::string& name = field.cDbfName;
  const std::string& type = field.cType;
  if (!column.cFilterEval.empty() && type != "D") {
    // NOTE: the typed text takes each "%" of the column's template as one quoted literal,
    // so it can only ever be a value in the condition.
    std::string out;
    for (char c : column.cFilterEval) {
      if (c == '%') {
        out += SqlTextLiteral(f);
      } else {
        out += c;
      }
    }
    return out;
  }
  if (type == "C" || type == "M") {
    const bool starts = f.front() == '%';
    const bool ends = f.size() > 1 && f.back() == '%';
    std::string core = f;
    if (starts) core.erase(0, 1);
    if (ends) core.pop_back();
    // A "%" typed at one end says the text stands there; without one it may stand anywhere.
    LikeOptions where;
    where.lAnyBefore = starts || !ends;
    where.lAnyAfter = ends || !starts;
    return name + " LIKE " + LikeLiteral(core, where);
  }
  if (type == "N") {
    // NOTE: the number is sent as a quoted literal, which the server compares as a number:
    // what the user typed cannot extend the condition.
    const std::string op = LeadingOperator(f);
    const std::string rest = Trimmed(std::string_view(f).substr(op.size()));
    return name + " " + (op.empty() ? std::string("=") : op) + " " + SqlTextLiteral(rest);
  }
  if (type == "D") {
    const std::string op = LeadingOperator(f);
    const std::string rest = Trimmed(std::string_view(f).substr(op.size()));
    return name + " " + (op.empty() ? std::string("=") : op) + " " +
           SqlValueText(Value::Date(CToD(rest)));
  }
  if (type == "L") {
    const char first = UpperAscii(f.front());
    const bool yes = std::string_view("YSTO1").find(first) != std::string_view::npos;
    return name + " = " + (yes ? "1" : "0");
  }
  return {};
}

}  // namespace

// --- Searching -------------------------------------------------------------------------------

bool TMariaDBRecords::Locate(std::string_view cExpr, bool lContinue) {
  BeginCommand();
  TMariaDBDataSource* ds = Source();
  if (ds == nullptr || oDataSet == nullptr || cFrom.empty()) return false;
  if (lContinue && locateAt_ < 0) {
    // Past the last match already: that is the answer.
    answered_ = true;
    return false;
  }
  // A continuation goes on after the last hit, the way that hit was found, with the
  // condition then evaluated; a continuation over rows that changed since (no way kept)
  // goes on after the current row.
  const bool fresh = !lContinue || search_ == Search::None;
  const std::string expr(fresh ? cExpr : std::string_view(searchExpr_));
  const long long after = fresh ? (lContinue ? pos_.Recno() : 0) : locateAt_;
  const bool keyed = !pkFields_.empty() && !grouped_;
  std::optional<long long> hit;
  if (keyed && (fresh || search_ == Search::Scan) && !RefusedByGuard(expr)) {
    if (const std::optional<HeldCondition> held = ConditionOnHeld(expr)) {
      // NOTE: while the rows arrive, the read itself answers for the table and the
      // connection; else the server checks the condition first, so that a table gone or a
      // connection lost is the answer, as when it evaluates the condition itself.
      if (stream_ == nullptr && !ServerAccepts(*ds, expr, {})) {
        hit = -1;
      } else {
        hit = SeekHeld(*held, after);
        if (!hit) hit = ScanHeld(*held, after);
        if (hit) search_ = Search::Scan;
      }
    }
  }
  if (!hit && keyed && fresh && !lContinue) {
    hit = LimitedLocate(*ds, expr);
    if (hit) search_ = Search::Limited;
  }
  if (hit) {
    answered_ = *hit >= 0;
    hit = std::max(*hit, 0LL);
  } else {
    if (fresh || search_ != Search::Answers) {
      search_ = Search::None;
      if (Evaluate(*ds, expr)) {
        search_ = Search::Answers;
      } else {
        locate_ = Value();
      }
    }
    answered_ = locate_.IsArray();
    hit = locate_.IsArray() ? NextHit(after) : 0;
  }
  if (*hit > 0) {
    locateAt_ = *hit;
    searchExpr_ = expr;
    oDataSet->GoTo(*hit);
    return true;
  }
  locateAt_ = -1;
  locate_ = Value();
  matches_.Clear();
  matchTexts_.clear();
  search_ = Search::None;
  oDataSet->GoTo(pos_.RecCount() + 1);
  return false;
}

bool TMariaDBRecords::RefusedByGuard(std::string_view cExpr) const {
  // The statement the server would be sent for cExpr is one the guard refuses: the rows
  // held answer no more than the server would have been asked.
  std::string sql = "SELECT 1 FROM " + cFrom;
  const std::string where = WhereText(Parts(), cFilter);
  sql.append(where).append(" ( ").append(cExpr).append(" )");
  return CHECKSQLINJECTION(sql);
}

// NOTE: the server's answers are matched to the rows held by their key, never by their
// position: without an ORDER BY the server returns rows in whatever order suits it (an
// index on the searched column gives index order), and rows added or changed since the
// read are not where the server would put them. Only the keys of the matching rows travel,
// so a search over a million rows moves a handful of values.
bool TMariaDBRecords::Evaluate(TMariaDBDataSource& ds, std::string_view cExpr) {
  matches_.Clear();
  matchTexts_.clear();
  const std::string where = WhereText(Parts(), cFilter);
  const bool keyed = !pkFields_.empty() && !grouped_;
  std::string sql = "SELECT ";
  if (keyed) {
    sql.append(KeyColumns());
  } else {
    // Without a key, answers can only stand for rows by their position, which holds only
    // when both statements give the rows in one order the server cannot vary.
    if (!PositionalOrderIsFixed()) {
      ds.NewError(
          "MariaDB: Locate needs a key or an ORDER BY over a unique column: " + std::string(cExpr),
          0, oDataSet);
      return false;
    }
    sql.append("IF( ").append(cExpr).append(", 1, 0 )");
  }
  sql.append(" FROM ").append(cFrom);
  if (keyed) {
    // The read's own condition stays one term, so its ANDs and ORs keep their meaning.
    if (where.empty()) {
      sql.append(" WHERE ( ");
    } else {
      sql.append(" WHERE ( ").append(std::string_view(where).substr(7)).append(" ) AND ( ");
    }
    sql.append(cExpr).append(" )");
  } else {
    sql.append(where);
    if (!cOrder.empty()) sql.append(" ORDER BY ").append(cOrder);
  }
  Value answers = Value::NewArray();
  // A refused or failing statement leaves no answers: nothing is found.
  if (CHECKSQLINJECTION(sql)) return false;
  const bool answered = ds.Execute(sql, {}, &answers);
  Sent(ds);
  if (!answered) return false;
  locate_ = answers;
  if (!keyed) return true;
  if (IntegerKey()) {
    std::vector<std::int64_t> keys;
    keys.reserve(answers.Len());
    for (std::size_t i = 1; i <= answers.Len(); ++i) {
      const Value& key = answers[i][1];
      if (!key.IsNil()) keys.push_back(key.AsInteger());
    }
    matches_.Assign(keys);
    return true;
  }
  matchTexts_.reserve(answers.Len());
  for (std::size_t i = 1; i <= answers.Len(); ++i)
    matchTexts_.insert(AnswerKeyText(answers[i]));
  return true;
}

void TMariaDBRecords::IntegerKeys::Clear() {
  count_ = 0;
  bits_.clear();
  sparse_.clear();
}

void TMariaDBRecords::IntegerKeys::Assign(const std::vector<std::int64_t>& aKeys) {
  Clear();
  count_ = aKeys.size();
  if (aKeys.empty()) return;
  const auto [low, high] = std::minmax_element(aKeys.begin(), aKeys.end());
  // A bitmap pays while the range is at most a few dozen times the number of keys.
  const auto range = static_cast<std::uint64_t>(*high) - static_cast<std::uint64_t>(*low);
  if (range / 64 <= aKeys.size() + 1024) {
    base_ = *low;
    bits_.assign(static_cast<std::size_t>(range) + 1, false);
    for (const std::int64_t key : aKeys)
      bits_[static_cast<std::size_t>(key - base_)] = true;
    return;
  }
  sparse_.reserve(aKeys.size());
  sparse_.insert(aKeys.begin(), aKeys.end());
}

bool TMariaDBRecords::IntegerKeys::Contains(std::int64_t nKey) const {
  if (count_ == 0) return false;
  if (bits_.empty()) return sparse_.count(nKey) != 0;
  if (nKey < base_) return false;
  const auto offset = static_cast<std::uint64_t>(nKey) - static_cast<std::uint64_t>(base_);
  return offset < bits_.size() && bits_[static_cast<std::size_t>(offset)];
}

long long TMariaDBRecords::NextHit(long long nAfter) const {
  const long long last = std::min(static_cast<long long>(rows_.Rows()), pos_.RecCount());
  if (pkFields_.empty() || grouped_) {
    // Positional answers: only those that stand for a row held count.
    const long long answered = std::min(static_cast<long long>(locate_.Len()), last);
    for (long long k = nAfter + 1; k <= answered; ++k) {
      if (locate_[static_cast<std::size_t>(k)][1].AsInteger() == 1) return k;
    }
    return 0;
  }
  if (matches_.Empty() && matchTexts_.empty()) return 0;
  if (nAfter >= last) return 0;
  // The keys are read in place: a search may walk a million rows.
  if (IntegerKey()) {
    const auto column = static_cast<std::size_t>(pkFields_.front()) - 1;
    for (long long k = nAfter + 1; k <= last; ++k) {
      std::int64_t key = 0;
      if (rows_.IntegerAt(static_cast<std::size_t>(k) - 1, column, key) && matches_.Contains(key))
        return k;
    }
    return 0;
  }
  for (long long k = nAfter + 1; k <= last; ++k) {
    if (matchTexts_.count(RowKeyText(static_cast<std::size_t>(k) - 1)) != 0) return k;
  }
  return 0;
}

std::string TMariaDBRecords::KeyColumns() const {
  std::string out;
  for (int k : pkFields_) {
    const ColumnInfo& c = columns_[static_cast<std::size_t>(k) - 1];
    if (!out.empty()) out += ", ";
    if (!c.cTable.empty()) out.append(c.cTable).append(".");
    out.append(c.cName);
  }
  return out;
}

bool TMariaDBRecords::IntegerKey() const {
  if (pkFields_.size() != 1) return false;
  const FieldDescription& d = aStruct[static_cast<std::size_t>(pkFields_.front()) - 1];
  return d.cType == "N" && d.nDec == 0;
}

std::string TMariaDBRecords::AnswerKeyText(const Value& aAnswer) const {
  // An answer holds the key columns alone, in key order.
  std::string out;
  for (std::size_t i = 0; i < pkFields_.size(); ++i) {
    if (i > 0) out += '\x01';
    out += i < aAnswer.Len() ? SqlValueText(aAnswer[i + 1]) : std::string("NULL");
  }
  return out;
}

std::string TMariaDBRecords::RowKeyText(std::size_t nRow) const {
  std::string out;
  for (std::size_t i = 0; i < pkFields_.size(); ++i) {
    const auto column = static_cast<std::size_t>(pkFields_[i]) - 1;
    if (i > 0) out += '\x01';
    out += column < rows_.Columns() ? SqlValueText(rows_.Get(nRow, column)) : std::string("NULL");
  }
  return out;
}

bool TMariaDBRecords::PositionalOrderIsFixed() const {
  if (grouped_ || !cOffset.empty() || cOrder.empty()) return false;
  // The first column of the order decides it alone when no two rows share its value.
  std::string_view first(cOrder);
  first = first.substr(0, first.find(','));
  while (!first.empty() && first.front() == ' ')
    first.remove_prefix(1);
  first = first.substr(0, first.find(' '));
  const std::size_t dot = first.rfind('.');
  if (dot != std::string_view::npos) first.remove_prefix(dot + 1);
  if (first.size() >= 2 && first.front() == '`' && first.back() == '`')
    first = first.substr(1, first.size() - 2);
  for (const ColumnInfo& c : columns_) {
    if (!SameName(c.cName, first)) continue;
    return !c.lNullable() && (c.lPrimaryKey() || c.lUniqueKey());
  }
  return false;
}

std::string TMariaDBRecords::Filter(std::optional<std::string_view> cExpr) {
  std::string previous = cFilter;
  if (!cExpr.has_value()) return previous;
  cFilter = std::string(*cExpr);
  // The filter and the rows held stay in step: the locate statement repeats the filter.
  if (Read(false) == ReadResult::Failed) cFilter = previous;
  return previous;
}

bool TMariaDBRecords::Sort(std::string_view cExpr) {
  const std::string previous = cOrder;
  // NOTE: rows the client can order exactly as the server does are put in that order where
  // they are: a new read of a million rows costs the server's sort and every row again.
  switch (SortHeld(cExpr)) {
    case HeldSort::Sorted:
      cOrder = std::string(cExpr);
      return true;
    case HeldSort::Failed:
      return false;
    case HeldSort::NotHeld:
      break;
  }
  cOrder = std::string(cExpr);
  if (Read(false) != ReadResult::Failed) return true;
  cOrder = previous;
  return false;
}

std::string TMariaDBRecords::GetFilterExp(TDataBrowse* oBrowse) {
  if (oBrowse == nullptr) return {};
  std::string out;
  if (!oBrowse->cOrgFilter.empty()) out = "( " + oBrowse->cOrgFilter + ")";
  for (const BrowseFilter& column : oBrowse->FilterColumns()) {
    if (column.oField == nullptr || column.cFilter.empty()) continue;
    const std::string condition = FilterCondition(column);
    if (condition.empty()) continue;
    if (!out.empty()) out += " AND ";
    out += condition;
  }
  return out;
}

}  // namespace velmor
