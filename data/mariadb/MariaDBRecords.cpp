#include "data/mariadb/MariaDBRecords.h"

#include <algorithm>
#include <climits>
#include <span>
#include <string>
#include <utility>

#include "core/Dates.h"
#include "core/Log.h"
#include "core/Platform.h"
#include "core/ScopedValue.h"
#include "core/TextHelpers.h"
#include "data/dataset/DataBrowse.h"
#include "data/dataset/DataField.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/SqlText.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "data/mariadb/SqlTable.h"
#include "errors/ErrorSys.h"

namespace velmor {

namespace {

// Rows are read this many at a time; pending window messages go through between batches.
constexpr int kBatch = 1024;

constexpr const char* kNoCurrentRow = "Could not retrieve current row values, 'Update' canceled";
constexpr const char* kRowDeleted = "Row deleted after the 'Edit' operation, 'Update' canceled";
constexpr const char* kRowChanged =
    "Row changed by another user since it was read, 'Update' canceled";
constexpr const char* kDeleteGone = "Row deleted by another user since it was read";
constexpr const char* kDeleteChanged =
    "Row changed by another user since it was read, 'Delete' canceled";

// Column and table names compare as the server compares column names: without regard to
// the case of the letters a-z.
bool SameName(std::string_view a, std::string_view b) {
  return SameAsciiIgnoringCase(a, b);
}

// A table name as the result's metadata gives it: without quoting backticks and without a
// database in front.
std::string BareTable(std::string_view t) {
  std::string out;
  for (char c : t) {
    if (c != '`') out += c;
  }
  const std::size_t dot = out.rfind('.');
  return dot == std::string::npos ? out : out.substr(dot + 1);
}

std::string RightTrimmed(std::string_view t) {
  std::size_t e = t.size();
  while (e > 0 && t[e - 1] == ' ')
    --e;
  return std::string(t.substr(0, e));
}

std::string Trimmed(std::string_view t) {
  std::size_t b = 0;
  while (b < t.size() && t[b] == ' ')
    ++b;
  return RightTrimmed(t.substr(b));
}

// Whether a column's values can stand in a condition that must match the row exactly:
// texts, whole numbers, dates and logicals. Floating numbers, date-times (written as NULL)
// and long values cannot, and are left out of it.
bool Comparable(const ColumnInfo& c) {
  switch (c.nType) {
    case columntype::kTiny:
    case columntype::kShort:
    case columntype::kLong:
    case columntype::kLongLong:
    case columntype::kInt24:
    case columntype::kYear:
    case columntype::kDate:
    case columntype::kNewDate:
    case columntype::kString:
    case columntype::kVarString:
    case columntype::kVarChar:
    case columntype::kEnum:
    case columntype::kSet:
      return true;
    default:
      return false;
  }
}

// Whether the server holds exactly the value written: a text byte for byte (so a name
// that differs only in case is another name, whatever the collation says), except the
// trailing blanks that a CHAR column never keeps.
bool HoldsAsWritten(const ColumnInfo& c, const Value& written, const Value& stored) {
  if (written.IsText() && stored.IsText()) {
    if (c.nType == columntype::kString)
      return RightTrimmed(written.AsText()) == RightTrimmed(stored.AsText());
    return written.AsText() == stored.AsText();
  }
  return written.IsNil() == stored.IsNil() && (written.IsNil() || written == stored);
}

// Whether the server kept a value as it was written. Only kinds that the column holds as
// written are judged: a text in a text column (trailing blanks aside, which CHAR drops), a
// number in a number column, a date, a logical. TIME and TIMESTAMP columns are filled by
// the server's own rules and are not judged.
bool StoredAsWritten(const ColumnInfo& c, const Value& written, const Value& stored) {
  if (c.nType == columntype::kTimestamp || c.nType == columntype::kTime) return true;
  if (written.IsNil() || stored.IsNil()) return written.IsNil() && stored.IsNil();
  if (written.IsText() && stored.IsText()) {
    return RightTrimmed(written.AsText()) == RightTrimmed(stored.AsText());
  }
  if (written.IsNumber() && stored.IsNumber()) return written == stored;
  if (written.IsLogical() && stored.IsLogical()) return written.AsLogical() == stored.AsLogical();
  const bool wDate = written.IsDate() || written.IsDateTime();
  const bool sDate = stored.IsDate() || stored.IsDateTime();
  if (wDate && sDate) {
    if (written.IsDate() || stored.IsDate()) return written.AsDate() == stored.AsDate();
    return written.AsDateTime() == stored.AsDateTime();
  }
  return true;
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

// --- Data source and statement -------------------------------------------------------------------

TMariaDBDataSource* TMariaDBRecords::Source() const {
  TDataSource* source = oDataSet != nullptr ? oDataSet->oDataSource() : oDataSource();
  return dynamic_cast<TMariaDBDataSource*>(source);
}

SqlStatementParts TMariaDBRecords::Parts() const {
  SqlStatementParts p;
  p.lAnalysed = analysed_;
  p.cTable = cTable;
  p.cTableAlias = cTableAlias;
  p.cFields = cFields;
  p.cFrom = cFrom;
  p.cWhere = cWhere;
  p.cGroupBy = cGroupBy;
  p.cOrder = cOrder;
  p.cLimit = cLimit;
  p.cOffset = cOffset;
  return p;
}

// --- Opening and reading ---------------------------------------------------------------------

bool TMariaDBRecords::Open() {
  TMariaDBDataSource* ds = Source();
  if (ds == nullptr || oDataSet == nullptr || !ds->lConnected()) return false;
  statement_ = oDataSet->BuildSQLSt();
  // NOTE: analysed whatever the dataset's cursor type: without its parts a forward-only
  // dataset could not be read at all.
  const SqlStatementParts p = AnalyseStatement(statement_, lIsTable);
  analysed_ = p.lAnalysed;
  cTable = p.cTable;
  cTableAlias = p.cTableAlias;
  cFields = p.cFields;
  cFrom = p.cFrom;
  cWhere = p.cWhere;
  cGroupBy = p.cGroupBy;
  cOrder = p.cOrder;
  cLimit = p.cLimit;
  cOffset = p.cOffset;
  if (p.nLimit.has_value()) oDataSet->nMaxRecords = *p.nLimit;
  if (p.lGrouped()) oDataSet->lReadOnly = true;
  return QueryAll(true);
}

bool TMariaDBRecords::Close() {
  ++closes_;
  aData_ = Value::NewArray();
  ForgetStructure();
  pos_.Reset();
  onAppend_ = false;
  record_ = Value();
  locate_ = Value();
  locateAt_ = -1;
  return true;
}

void TMariaDBRecords::ForgetStructure() {
  columns_.clear();
  structured_ = false;
  grouped_ = false;
  aStruct.clear();
  primaryKey_.clear();
  pkFields_.clear();
}

bool TMariaDBRecords::QueryAll(bool lForce) {
  return Read(lForce) == ReadResult::Done;
}

TMariaDBRecords::ReadResult TMariaDBRecords::Read(bool lForce) {
  TMariaDBDataSource* ds = Source();
  // NOTE: a read asked for while one is in progress (from a handler run between batches)
  // would start a second result on the connection and cut the first one short.
  if (ds == nullptr || oDataSet == nullptr || reading_) return ReadResult::Failed;
  const SqlStatementParts parts = Parts();
  const bool ready = parts.lReady();
  if (ds->lAllowProcessMessages) ProcessPendingMessages();
  if (!oDataSet->lOpen() && !lForce) return ReadResult::Skipped;
  ScopedValue reading(reading_, true);
  const unsigned closes = closes_;
  const long long recno = Recno();

  std::string sql;
  if (ready) {
    sql = SelectText(parts, cFilter, oDataSet->nMaxRecords);
  } else {
    sql = statement_;
    oDataSet->lReadOnly = true;
  }
  if (CHECKSQLINJECTION(sql)) return ReadResult::Failed;

  const bool first = !structured_;
  if (first && ready && !cTable.empty()) DiscoverPrimaryKey(*ds);
  const ResultHandle h = ds->SQLPrepare(sql);
  if (h == 0) {
    if (first) ForgetStructure();
    return ReadResult::Failed;
  }
  if (first) {
    columns_ = ds->GetColumns(h);
    structured_ = true;
    grouped_ = parts.lGrouped();
    FindKeyColumns(ready);
    Describe();
  }

  // NOTE: the rows go into a new array, so that a read that fails leaves the rows held.
  Value rows = Value::NewArray();
  int rc = 0;
  for (;;) {
    // Room for the next batch, grown geometrically: a batch-sized step each time would
    // move every row read so far again for every batch.
    ValueArray& items = rows.Items();
    if (items.capacity() - items.size() < static_cast<std::size_t>(kBatch)) {
      items.reserve(std::max(items.capacity() * 2, items.size() + kBatch));
    }
    rc = ds->SQLGetRows(h, rows, kBatch);
    if (rc != 0) break;
    if (ds->lAllowProcessMessages) ProcessPendingMessages();
  }
  static_cast<void>(ds->SQLFinalize(h));
  // A connection that went away (or was closed by a handler) while the rows came in ends
  // the read early; those rows are not the statement's rows.
  const bool cut = rc > 0 || !ds->lConnected() || closes != closes_;
  if (cut) {
    if (rc > 0) ds->CheckError(sql);
    if (first && closes == closes_) ForgetStructure();
    return ReadResult::Failed;
  }
  aData_ = rows;
  const long long n = static_cast<long long>(aData_.Len());
  pos_.SetRows(n, recno != 0 && recno <= n ? recno : (n > 0 ? 1 : 0));
  RowsChanged();
  return ReadResult::Done;
}

void TMariaDBRecords::DiscoverPrimaryKey(TMariaDBDataSource& ds) {
  primaryKey_.clear();
  try {
    Value rows;
    if (ds.Execute("SHOW INDEX FROM " + cTable, {}, &rows)) {
      for (std::size_t i = 1; i <= rows.Len(); ++i) {
        const Value& row = rows[i];
        if (row[3].AsText() == "PRIMARY") primaryKey_.push_back(row[5].Text());
      }
    }
  } catch (const ErrorBreak&) {
    // NOTE: a break chosen for a failed key lookup only costs the key (the dataset is then
    // read-only); the rows can still be read.
    primaryKey_.clear();
  }
}

void TMariaDBRecords::FindKeyColumns(bool lReady) {
  pkFields_.clear();
  if (!lReady) return;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if ((columns_[i].nFlags & columnflag::kAutoIncrement) != 0) {
      primaryKey_ = {columns_[i].cName};
      pkFields_ = {static_cast<int>(i) + 1};
    }
  }
  if (pkFields_.empty() && !primaryKey_.empty()) {
    for (const std::string& name : primaryKey_) {
      const auto it = std::find_if(columns_.begin(), columns_.end(), [&name](const ColumnInfo& c) {
        return SameName(c.cName, name);
      });
      if (it == columns_.end()) {
        primaryKey_.clear();
        pkFields_.clear();
        break;
      }
      pkFields_.push_back(static_cast<int>(it - columns_.begin()) + 1);
    }
  }
  // NOTE: a grouped statement stays read-only even when its rows carry a key: a grouped
  // row stands for many rows of the table.
  oDataSet->lReadOnly = pkFields_.empty() || grouped_;
}

void TMariaDBRecords::Describe() {
  aStruct.clear();
  const std::string table = BareTable(cTable);
  for (const ColumnInfo& c : columns_) {
    const SqlColumnType type = ColumnTypeOf(c.nType, c.nFlags);
    const int length = static_cast<int>(std::min<unsigned long>(c.nLength, INT_MAX));
    const int decimals = static_cast<int>(FixedDecimals(c.nDecimals));
    FieldDescription d;
    d.cName = c.cName;
    d.nSQLType = Value(type.cName);
    d.cType = type.cLetter;
    d.nSQLLen = length;
    d.nLen = length;
    d.nSQLDec = decimals;
    d.nDec = decimals;
    d.lAllowsNull = c.lNullable();
    d.lEditable = !table.empty() && SameName(c.cOrgTable, table);
    d.lAutoInc = c.lAutoIncrement();
    d.DefValue = d.lAutoInc ? Value() : NewRowValueOf(d.cType);
    d.lPrimaryKey = std::any_of(primaryKey_.begin(), primaryKey_.end(),
                                [&c](const std::string& k) { return SameName(k, c.cName); });
    aStruct.push_back(std::move(d));
  }
}

void TMariaDBRecords::RowsChanged() {
  // The answers of a locate follow the rows as they were; a continuation evaluates again.
  if (locateAt_ >= 0) {
    locate_ = Value();
    matches_.Clear();
    matchTexts_.clear();
  }
}

// --- Values ----------------------------------------------------------------------------------

Value TMariaDBRecords::FieldGet(int nField, bool lStored) {
  if (nField < 1 || nField > FCount()) return Value();
  const auto n = static_cast<std::size_t>(nField);
  if (onAppend_ && !lStored) return n <= record_.Len() ? record_[n] : Value();
  if (!HasRow()) return Value();
  const Value& row = aData_[static_cast<std::size_t>(pos_.Recno())];
  return n <= row.Len() ? row[n] : Value();
}

Value TMariaDBRecords::FieldPut(int nField, const Value& xValue) {
  if (nField < 1 || nField > FCount()) return xValue;
  const auto n = static_cast<std::size_t>(nField);
  if (onAppend_) {
    if (n <= record_.Len()) record_[n] = xValue;
  } else if (HasRow()) {
    Value& row = aData_[static_cast<std::size_t>(pos_.Recno())];
    if (n <= row.Len()) row[n] = xValue;
  }
  return xValue;
}

Value TMariaDBRecords::GetRow(std::optional<long long> nRec) {
  if (nRec.has_value()) Goto(*nRec);
  return HasRow() ? aData_[static_cast<std::size_t>(pos_.Recno())] : Value::NewArray();
}

// --- Keys ------------------------------------------------------------------------------------

bool TMariaDBRecords::KeyIsAutoIncrement() const {
  return pkFields_.size() == 1 && (columns_[static_cast<std::size_t>(pkFields_[0]) - 1].nFlags &
                                   columnflag::kAutoIncrement) != 0;
}

Value TMariaDBRecords::KeyRow() const {
  // NOTE: the edit buffer gives the key only while it holds the current row being edited:
  // its key may be changed in place, and the buffer keeps the key the server knows. Any
  // other time the buffer belongs to another row (or to a new one not yet stored), and
  // its key would name the wrong row.
  if (oDataSet != nullptr) {
    const long long edited = oDataSet->nEditRecord();
    if (edited > 0 && edited == pos_.Recno()) return oDataSet->aRecord();
  }
  return HasRow() ? aData_[static_cast<std::size_t>(pos_.Recno())] : Value();
}

std::string TMariaDBRecords::KeyCondition(bool lUseTable, const Value& keyRow) const {
  std::string out;
  for (int k : pkFields_) {
    const ColumnInfo& c = columns_[static_cast<std::size_t>(k) - 1];
    if (!out.empty()) out += " AND ";
    if (lUseTable) {
      if (!cTable.empty()) out.append(cTable).append(".");
    } else if (!c.cTable.empty()) {
      out.append(c.cTable).append(".");
    }
    // A key with no value compares with NULL and matches no row.
    const Value key =
        static_cast<std::size_t>(k) <= keyRow.Len() ? keyRow[static_cast<std::size_t>(k)] : Value();
    out.append(c.cName).append("=").append(SqlValueText(key));
  }
  return out;
}

std::string TMariaDBRecords::CurrentWhere(bool lUseTable) const {
  return KeyCondition(lUseTable, KeyRow());
}

// NOTE: a write carries, beside the key, the values this program read, so that it matches
// no row once another desktop changed that row meanwhile; without it the later of two
// edits would silently overwrite the earlier. Texts compare byte for byte (BINARY): under
// the table's case-insensitive collation a change of case alone would match otherwise.
std::string TMariaDBRecords::GuardCondition(const Value& oldRow) const {
  std::string out;
  const std::string table = BareTable(cTable);
  for (std::size_t i = 1; i <= columns_.size(); ++i) {
    const ColumnInfo& c = columns_[i - 1];
    if (std::find(pkFields_.begin(), pkFields_.end(), static_cast<int>(i)) != pkFields_.end())
      continue;
    if (table.empty() || !SameName(c.cOrgTable, table) || !Comparable(c)) continue;
    const Value old = i <= oldRow.Len() ? oldRow[i] : Value();
    const std::string column = (cTable.empty() ? std::string() : cTable + ".") + c.cName;
    out.append(" AND ");
    if (old.IsText()) {
      // A CHAR column gives its values without the blanks it pads them with. A column of
      // another character set than the connection's cannot be compared byte for byte with
      // what was read (and a "?" read may stand for a letter Windows-1252 cannot hold): it
      // is compared as its collation compares, and not at all when a "?" was read.
      const std::string literal = SqlValueText(
          Value(c.nType == columntype::kString ? RightTrimmed(old.AsText()) : old.Text()));
      out.append("IF(CHARSET(").append(column).append(") IN ('latin1', 'binary'), BINARY ");
      out.append(column).append(" <=> BINARY ").append(literal).append(", ");
      if (old.AsText().find('?') == std::string_view::npos) {
        out.append(column).append(" <=> ").append(literal).append(")");
      } else {
        out.append("TRUE)");
      }
    } else {
      out.append(column).append(" <=> ").append(old.IsNil() ? "NULL" : SqlValueText(old));
    }
  }
  return out;
}

bool TMariaDBRecords::QueryCurrent(Value* aFill) {
  return ReadCurrent(aFill, KeyRow()) == RowRead::Found;
}

TMariaDBRecords::RowRead TMariaDBRecords::ReadCurrent(Value* aFill, const Value& keyRow) {
  TMariaDBDataSource* ds = Source();
  const long long n = pos_.Recno();
  if (ds == nullptr || n < 1 || n > pos_.RecCount() || cFrom.empty() ||
      static_cast<std::size_t>(n) > aData_.Len() || pkFields_.empty()) {
    return RowRead::Failed;
  }
  const std::string sql = "SELECT " + (cFields.empty() ? std::string("*") : cFields) + " FROM " +
                          cFrom + " WHERE " + KeyCondition(false, keyRow);
  if (CHECKSQLINJECTION(sql)) return RowRead::Failed;
  Value rows;
  if (!ds->Execute(sql, {}, &rows)) return RowRead::Failed;
  if (rows.Len() == 0) return RowRead::NoRow;
  if (aFill != nullptr) {
    *aFill = rows[1];
  } else {
    aData_[static_cast<std::size_t>(n)] = rows[1];
  }
  return RowRead::Found;
}

// --- Editing ---------------------------------------------------------------------------------

void TMariaDBRecords::AddNew() {
  record_ = oDataSet != nullptr ? oDataSet->aRecord() : Value::NewArray();
  onAppend_ = true;
}

bool TMariaDBRecords::Update() {
  if (!onAppend_) return Replace();
  // After a refused insert the append state stays, so the dataset's Cancel drops the new
  // row and leaves the rows held as they were.
  if (!Append()) return false;
  onAppend_ = false;
  record_ = Value();
  return true;
}

void TMariaDBRecords::Cancel() {
  if (onAppend_) {
    onAppend_ = false;
    record_ = Value();
    return;
  }
  if (!HasRow() || oDataSet == nullptr) return;
  const Value buffer = oDataSet->aRecord();
  Value& row = aData_[static_cast<std::size_t>(pos_.Recno())];
  const std::size_t n = std::min(buffer.Len(), row.Len());
  for (std::size_t i = 1; i <= n; ++i)
    row[i] = buffer[i];
}

bool TMariaDBRecords::Append() {
  TMariaDBDataSource* ds = Source();
  if (ds == nullptr || oDataSet == nullptr || cTable.empty()) return false;
  std::string columns, values;
  Value params = Value::NewArray();
  std::vector<std::pair<int, Value>> written;
  for (const auto& field : oDataSet->aFields()) {
    if (!field->lEditable || !field->lModified()) continue;
    const auto n = static_cast<std::size_t>(field->nIndex);
    const Value v = n <= record_.Len() ? record_[n] : Value();
    if (!columns.empty()) {
      columns += ", ";
      values += ", ";
    }
    columns += field->cName;
    if (v.IsNil()) {
      values += "NULL";
    } else if (field->cType == "B") {
      values += "?";
      params.Append(v);
      continue;
    } else {
      values += SqlValueText(v);
    }
    written.emplace_back(field->nIndex, v);
  }
  const std::string sql = "INSERT INTO " + cTable + "( " + columns + " ) VALUES( " + values + " )";
  if (CHECKSQLINJECTION(sql)) return false;
  if (!(params.Len() > 0 ? ds->Execute2(sql, params) : ds->Execute(sql))) return false;

  const bool autoKey = KeyIsAutoIncrement();
  const std::int64_t newKey = autoKey ? ds->LastInsertId() : 0;
  if (!cOrder.empty() && autoKey && oDataSet->nMaxRecords == 0) {
    PlaceOrdered(newKey);
  } else {
    // The new row is the edit buffer itself, holding the values just entered.
    Value row = record_;
    if (row.Len() < static_cast<std::size_t>(FCount()))
      row.Resize(static_cast<std::size_t>(FCount()));
    if (autoKey && newKey != 0)
      row[static_cast<std::size_t>(pkFields_[0])] = Value(static_cast<long long>(newKey));
    aData_.Append(row);
    pos_.SetRows(static_cast<long long>(aData_.Len()), static_cast<long long>(aData_.Len()));
    RowsChanged();
  }
  // Read back by the key the new row has now (the server's counter, or what was entered).
  if (ReadCurrent(nullptr, record_) == RowRead::Found) {
    CheckStored(written, aData_[static_cast<std::size_t>(pos_.Recno())]);
  }
  return true;
}

bool TMariaDBRecords::PlaceOrdered(std::int64_t nNewKey) {
  TMariaDBDataSource* ds = Source();
  const auto keyAt = static_cast<std::size_t>(pkFields_[0]);
  const ColumnInfo& key = columns_[keyAt - 1];
  const Value newKey(static_cast<long long>(nNewKey));
  std::string sql = "SELECT ";
  if (!key.cTable.empty()) sql.append(key.cTable).append(".");
  sql.append(key.cName).append(" FROM ").append(cFrom).append(WhereText(Parts(), cFilter));
  sql.append(" ORDER BY ").append(cOrder);
  Value keys = Value::NewArray();
  if (CHECKSQLINJECTION(sql) || !ds->Execute(sql, {}, &keys)) keys = Value::NewArray();

  // The new key's place among the keys in the dataset's order; 0 puts it after the last.
  std::size_t place = 0;
  const std::size_t count = keys.Len();
  if (count > 0 && !(keys[count][1] == newKey)) {
    for (std::size_t i = 1; i <= count; ++i) {
      if (keys[i][1] == newKey) {
        place = i;
        break;
      }
    }
  }
  Value row = Value::NewArray(static_cast<std::size_t>(FCount()));
  row[keyAt] = newKey;
  if (keyAt <= record_.Len()) record_[keyAt] = newKey;
  ValueArray& items = aData_.Items();
  if (place >= 1 && place <= items.size()) {
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(place - 1), row);
  } else {
    items.push_back(row);
    place = items.size();
  }
  pos_.SetRows(static_cast<long long>(items.size()), static_cast<long long>(place));
  RowsChanged();
  return true;
}

bool TMariaDBRecords::Replace() {
  TMariaDBDataSource* ds = Source();
  if (ds == nullptr || oDataSet == nullptr || cTable.empty() || pkFields_.empty()) return false;

  if (oDataSet->nLockType == 3) {
    Value fresh;
    switch (ReadCurrent(&fresh, KeyRow())) {
      case RowRead::Failed:
        oDataSet->NewError(kNoCurrentRow);
        return false;
      case RowRead::NoRow:
        oDataSet->NewError(kRowDeleted);
        return false;
      case RowRead::Found:
        break;
    }
    const Value& loaded = oDataSet->aRecord();
    std::string changed;
    for (const auto& field : oDataSet->aFields()) {
      if (!field->lEditable) continue;
      const auto n = static_cast<std::size_t>(field->nIndex);
      if (!(fresh[n] == loaded[n])) {
        if (!changed.empty()) changed += ", ";
        changed += field->cName;
      }
    }
    if (!changed.empty()) {
      oDataSet->NewError("The fields:" + changed +
                         " have changed after the 'Edit' operation, 'Update' canceled");
      return false;
    }
  }

  std::string set;
  Value params = Value::NewArray();
  std::vector<std::pair<int, Value>> written;
  for (const auto& field : oDataSet->aFields()) {
    if (!field->lEditable || !field->lModified()) continue;
    const auto n = static_cast<std::size_t>(field->nIndex);
    const Value v = HasRow() ? aData_[static_cast<std::size_t>(pos_.Recno())][n] : Value();
    if (!set.empty()) set += ", ";
    set.append(field->cName).append("=");
    if (v.IsNil()) {
      set += "NULL";
    } else if (field->cType == "B") {
      set += "?";
      params.Append(v);
      continue;
    } else {
      set += SqlValueText(v);
    }
    written.emplace_back(field->nIndex, v);
  }
  if (set.empty()) return true;
  if (!HasRow()) return false;
  const Value oldRow = KeyRow();
  const std::string sql = "UPDATE " + cTable + " SET " + set + " WHERE " +
                          KeyCondition(true, oldRow) + GuardCondition(oldRow);
  if (CHECKSQLINJECTION(sql)) return false;
  if (!(params.Len() > 0 ? ds->Execute2(sql, params) : ds->Execute(sql))) return false;

  const auto recno = static_cast<std::size_t>(pos_.Recno());
  if (ds->nAffectedRows() >= 1) {
    // NOTE: read back by the row's values as they now stand on the server, so a changed
    // key still finds its row.
    const Value rowNow = aData_[recno];
    if (ReadCurrent(nullptr, rowNow) == RowRead::Found) CheckStored(written, aData_[recno]);
    return true;
  }
  // Nothing matched: the row is gone, or another desktop changed it, or it already held
  // these very values (the server counts no change then). Only the row itself tells which,
  // and only the last may pass for saved.
  Value fresh;
  switch (ReadCurrent(&fresh, oldRow)) {
    case RowRead::Failed:
      return false;
    case RowRead::NoRow:
      RowFinding(kRowDeleted, rowerror::kGone);
      return false;
    case RowRead::Found:
      break;
  }
  const bool asWritten =
      params.Len() == 0 && std::all_of(written.begin(), written.end(), [&](const auto& w) {
        return HoldsAsWritten(columns_[static_cast<std::size_t>(w.first) - 1], w.second,
                              fresh[static_cast<std::size_t>(w.first)]);
      });
  if (asWritten) {
    aData_[recno] = fresh;
    return true;
  }
  // The edit buffer takes the server's values too: the dataset's Cancel then shows them in
  // the row, and the next edit compares with them.
  Value buffer = oDataSet->aRecord();
  for (std::size_t i = 1; i <= std::min(buffer.Len(), fresh.Len()); ++i)
    buffer[i] = fresh[i];
  aData_[recno] = fresh;
  RowFinding(kRowChanged, rowerror::kChanged);
  return false;
}

// NOTE: the dataset's own display flag is not consulted here: a row gone or changed by
// another desktop is an answer the caller is given (false and the number) and tells the
// user in its own words; a second, generic box would only repeat it.
void TMariaDBRecords::RowFinding(const char* cMessage, long long nCode) {
  TMariaDBDataSource* ds = Source();
  const bool shown = ds->lDisplayErrors;
  ds->NewError(cMessage, nCode, oDataSet, {}, /*lQuiet=*/!shown);
  if (!shown) LOGDEBUG(oDataSet->cName + ": " + cMessage);
}

void TMariaDBRecords::CheckStored(const std::vector<std::pair<int, Value>>& aWritten,
                                  const Value& aStored) {
  std::string names;
  for (const auto& [n, value] : aWritten) {
    const ColumnInfo& c = columns_[static_cast<std::size_t>(n) - 1];
    if (StoredAsWritten(c, value, aStored[static_cast<std::size_t>(n)])) continue;
    if (!names.empty()) names += ", ";
    names += c.cName;
  }
  if (!names.empty())
    oDataSet->NewError("The fields:" + names + " were changed by the server while being stored");
}

bool TMariaDBRecords::Delete() {
  TMariaDBDataSource* ds = Source();
  if (ds == nullptr || !HasRow() || cTable.empty() || pkFields_.empty()) return false;
  const Value oldRow = KeyRow();
  const std::string sql =
      "DELETE FROM " + cTable + " WHERE " + KeyCondition(true, oldRow) + GuardCondition(oldRow);
  if (CHECKSQLINJECTION(sql)) return false;
  if (!ds->Execute(sql)) return false;
  if (ds->nAffectedRows() != 1) {
    // Nothing matched: gone already (the row leaves the rows held as if deleted here), or
    // changed by another desktop (the row held takes the server's values and stays).
    Value fresh;
    switch (ReadCurrent(&fresh, oldRow)) {
      case RowRead::Failed:
        return false;
      case RowRead::Found:
        aData_[static_cast<std::size_t>(pos_.Recno())] = fresh;
        RowFinding(kDeleteChanged, rowerror::kChanged);
        return false;
      case RowRead::NoRow:
        RowFinding(kDeleteGone, rowerror::kGone);
        break;
    }
  }
  ValueArray& items = aData_.Items();
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(pos_.Recno() - 1));
  pos_.RowRemoved();
  RowsChanged();
  return true;
}

// --- Searching -------------------------------------------------------------------------------

bool TMariaDBRecords::Locate(std::string_view cExpr, bool lContinue) {
  TMariaDBDataSource* ds = Source();
  if (ds == nullptr || oDataSet == nullptr || cFrom.empty()) return false;
  if (lContinue && locateAt_ < 0) return false;
  long long after = locateAt_;
  if (!lContinue || !locate_.IsArray()) {
    if (!Evaluate(*ds, cExpr)) {
      locate_ = Value();
    }
    // A continuation over rows that changed since the last evaluation goes on after the
    // current row.
    after = lContinue ? pos_.Recno() : 0;
  }
  const long long hit = locate_.IsArray() ? NextHit(after) : 0;
  if (hit > 0) {
    locateAt_ = hit;
    oDataSet->GoTo(hit);
    return true;
  }
  locateAt_ = -1;
  locate_ = Value();
  matches_.Clear();
  matchTexts_.clear();
  oDataSet->GoTo(pos_.RecCount() + 1);
  return false;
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
  if (CHECKSQLINJECTION(sql) || !ds.Execute(sql, {}, &answers)) return false;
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
    matchTexts_.insert(KeyText(answers[i], /*lAnswer=*/true));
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
  const long long last = std::min(static_cast<long long>(aData_.Len()), pos_.RecCount());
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
  // The rows are read in place: a search may walk a million of them.
  const std::span<const Value> rows = aData_.Elements();
  if (IntegerKey()) {
    const auto column = static_cast<std::size_t>(pkFields_.front()) - 1;
    for (long long k = nAfter + 1; k <= last; ++k) {
      const std::span<const Value> row = rows[static_cast<std::size_t>(k) - 1].Elements();
      if (column >= row.size() || row[column].IsNil()) continue;
      if (matches_.Contains(row[column].AsInteger())) return k;
    }
    return 0;
  }
  for (long long k = nAfter + 1; k <= last; ++k) {
    if (matchTexts_.count(KeyText(rows[static_cast<std::size_t>(k) - 1], /*lAnswer=*/false)) != 0)
      return k;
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

std::string TMariaDBRecords::KeyText(const Value& aRow, bool lAnswer) const {
  std::string out;
  for (std::size_t i = 0; i < pkFields_.size(); ++i) {
    // An answer holds the key columns alone, in key order; a row held holds every column.
    const std::size_t column = lAnswer ? i + 1 : static_cast<std::size_t>(pkFields_[i]);
    if (i > 0) out += '\x01';
    out += column <= aRow.Len() ? SqlValueText(aRow[column]) : std::string("NULL");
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

// --- Cloning ---------------------------------------------------------------------------------

std::unique_ptr<TDataSet> TMariaDBRecords::Clone(bool) {
  if (oDataSet == nullptr) return nullptr;
  TDataSet& me = *oDataSet;
  std::unique_ptr<TDataSet> copy;
  if (lIsTable) {
    copy = std::make_unique<TSqlTable>();
  } else {
    copy = std::make_unique<TSqlQuery>();
  }
  copy->nCursorLocation = me.nCursorLocation;
  copy->nCursorType = me.nCursorType;
  copy->nLockType = me.nLockType;
  copy->nMaxRecords = me.nMaxRecords;
  copy->lDisplayErrors = me.lDisplayErrors;
  copy->lUpdLinked = me.lUpdLinked;
  copy->lReadOnly = me.lReadOnly;
  copy->aSQLParams = Value::NewArray();
  for (std::size_t i = 1; i <= me.aSQLParams.Len(); ++i)
    copy->aSQLParams.Append(me.aSQLParams[i]);
  if (lIsTable) {
    static_cast<TSqlTable&>(*copy).Create(me.oDataSource(), me.cName, me.cProcess);
  } else {
    static_cast<TSqlQuery&>(*copy).Create(me.oDataSource(), me.cName, me.cProcess);
  }
  auto* store = dynamic_cast<TMariaDBRecords*>(copy->oRecords());
  if (store == nullptr) {
    copy->SetRecords(std::make_unique<TMariaDBRecords>(copy.get(), lIsTable));
    store = static_cast<TMariaDBRecords*>(copy->oRecords());
  }
  for (const auto& field : me.aUserFields()) {
    if (field->eKind() == TDataField::Kind::Calculated) {
      copy->AddCalcField(field->cName, field->bGetValue);
    } else {
      copy->AddUserVar(field->cName, field->GetValue());
    }
  }
  store->cFilter = cFilter;
  if (me.lOpen() && copy->Open()) {
    // NOTE: the order too, so that the same row number is the same row.
    if (!cOrder.empty() && store->cOrder != cOrder) static_cast<void>(store->Sort(cOrder));
    copy->lReadOnly = me.lReadOnly;
    copy->GoTo(Recno(), false);
  }
  return copy;
}

}  // namespace velmor
