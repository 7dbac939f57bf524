#include "data/mariadb/MariaDBRecords.h"

// The changes: the new row, the edited row and the deleted row written to the server, each
// guarded against a change made meanwhile by another desktop.

#include <algorithm>
#include <string>
#include <utility>

#include "core/Log.h"
#include "data/dataset/DataBrowse.h"
#include "data/dataset/DataField.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/SqlText.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "data/mariadb/MariaDBRecordsText.h"

namespace velmor {

using sqlrecords::BareTable;
using sqlrecords::RightTrimmed;
using sqlrecords::SameName;

namespace {

constexpr const char* kNoCurrentRow = "Could not retrieve current row values, 'Update' canceled";
constexpr const char* kRowDeleted = "Row deleted after the 'Edit' operation, 'Update' canceled";
constexpr const char* kRowChanged =
    "Row changed by another user since it was read, 'Update' canceled";
constexpr const char* kDeleteGone = "Row deleted by another user since it was read";
constexpr const char* kDeleteChanged =
    "Row changed by another user since it was read, 'Delete' canceled";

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

}  // namespace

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

// --- Outcomes --------------------------------------------------------------------------------

void TMariaDBRecords::BeginCommand() {
  finding_.reset();
  sent_.reset();
  answered_ = false;
}

void TMariaDBRecords::Sent(const TMariaDBDataSource& ds) {
  sent_ = ds.LastOutcome();
}

CommandOutcome TMariaDBRecords::LastOutcome(bool lSucceeded) const {
  if (finding_) return *finding_;
  if (sent_ && !sent_->lDone()) return *sent_;
  // NOTE: a write the server confirmed is done whatever came after it: a read-back that
  // failed does not make a stored row unsaved. A search the server answered without a
  // match is done too.
  if (lSucceeded || answered_) return {};
  CommandOutcome outcome = TRecords::LastOutcome(false);
  // The statement went through but what followed could not tell what became of the row.
  if (sent_) {
    outcome.eKind = Outcome::kFailed;
    if (const TMariaDBDataSource* ds = Source(); ds != nullptr && !ds->LastOutcome().lDone())
      outcome =
          CommandOutcome{Outcome::kFailed, ds->LastOutcome().cMessage, ds->LastOutcome().nCode};
  }
  return outcome;
}

// --- Editing ---------------------------------------------------------------------------------

void TMariaDBRecords::AddNew() {
  record_ = oDataSet != nullptr ? oDataSet->aRecord() : Value::NewArray();
  onAppend_ = true;
}

bool TMariaDBRecords::Update() {
  BeginCommand();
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
  const std::size_t n = std::min(buffer.Len(), rows_.Columns());
  for (std::size_t i = 1; i <= n; ++i)
    rows_.Set(CurrentIndex(), i - 1, buffer[i]);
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
  const bool inserted = params.Len() > 0 ? ds->Execute2(sql, params) : ds->Execute(sql);
  Sent(*ds);
  if (!inserted) return false;

  const bool autoKey = KeyIsAutoIncrement();
  const std::int64_t newKey = autoKey ? ds->LastInsertId() : 0;
  if (!cOrder.empty() && autoKey && oDataSet->nMaxRecords == 0) {
    PlaceOrdered(newKey);
  } else {
    // The new row holds the values just entered, and the edit buffer the server's key.
    if (record_.Len() < static_cast<std::size_t>(FCount()))
      record_.Resize(static_cast<std::size_t>(FCount()));
    if (autoKey && newKey != 0)
      record_[static_cast<std::size_t>(pkFields_[0])] = Value(static_cast<long long>(newKey));
    rows_.Insert(rows_.Rows(), record_);
    const auto count = static_cast<long long>(rows_.Rows());
    pos_.SetRows(count, count);
    RowsChanged();
  }
  // Read back by the key the new row has now (the server's counter, or what was entered).
  if (ReadCurrent(nullptr, record_, true) == RowRead::Found) {
    CheckStored(written, rows_.Row(CurrentIndex()));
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
  if (place < 1 || place > rows_.Rows()) place = rows_.Rows() + 1;
  rows_.Insert(place - 1, row);
  pos_.SetRows(static_cast<long long>(rows_.Rows()), static_cast<long long>(place));
  RowsChanged();
  return true;
}

bool TMariaDBRecords::LoadedRowIsUnchanged() {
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
  if (changed.empty()) return true;
  oDataSet->NewError("The fields:" + changed +
                     " have changed after the 'Edit' operation, 'Update' canceled");
  return false;
}

TMariaDBRecords::SetClause TMariaDBRecords::ChangedFields() const {
  SetClause out;
  out.params = Value::NewArray();
  for (const auto& field : oDataSet->aFields()) {
    if (!field->lEditable || !field->lModified()) continue;
    const auto n = static_cast<std::size_t>(field->nIndex);
    const Value v = HasRow() ? rows_.Get(CurrentIndex(), n - 1) : Value();
    if (!out.text.empty()) out.text += ", ";
    out.text.append(field->cName).append("=");
    if (v.IsNil()) {
      out.text += "NULL";
    } else if (field->cType == "B") {
      out.text += "?";
      out.params.Append(v);
      continue;
    } else {
      out.text += SqlValueText(v);
    }
    out.written.emplace_back(field->nIndex, v);
  }
  return out;
}

bool TMariaDBRecords::Replace() {
  TMariaDBDataSource* ds = Source();
  if (ds == nullptr || oDataSet == nullptr || cTable.empty() || pkFields_.empty()) return false;
  if (oDataSet->nLockType == 3 && !LoadedRowIsUnchanged()) return false;

  const SetClause set = ChangedFields();
  if (set.text.empty()) return true;
  if (!HasRow()) return false;
  const Value oldRow = KeyRow();
  const std::string sql = "UPDATE " + cTable + " SET " + set.text + " WHERE " +
                          KeyCondition(true, oldRow) + GuardCondition(oldRow);
  if (CHECKSQLINJECTION(sql)) return false;
  const bool updated = set.params.Len() > 0 ? ds->Execute2(sql, set.params) : ds->Execute(sql);
  Sent(*ds);
  if (!updated) return false;

  const std::size_t current = CurrentIndex();
  if (ds->nAffectedRows() >= 1) {
    // NOTE: read back by the row's values as they now stand on the server, so a changed
    // key still finds its row.
    const Value rowNow = rows_.Row(current);
    if (ReadCurrent(nullptr, rowNow, true) == RowRead::Found)
      CheckStored(set.written, rows_.Row(current));
    return true;
  }
  return UnmatchedUpdate(set, oldRow);
}

bool TMariaDBRecords::UnmatchedUpdate(const SetClause& set, const Value& oldRow) {
  // Nothing matched: the row is gone, or another desktop changed it, or it already held
  // these very values (the server counts no change then). Only the row itself tells which,
  // and only the last may pass for saved.
  const std::size_t current = CurrentIndex();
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
      set.params.Len() == 0 &&
      std::all_of(set.written.begin(), set.written.end(), [&](const auto& w) {
        return HoldsAsWritten(columns_[static_cast<std::size_t>(w.first) - 1], w.second,
                              fresh[static_cast<std::size_t>(w.first)]);
      });
  if (asWritten) {
    rows_.SetRow(current, fresh);
    return true;
  }
  // The edit buffer takes the server's values too: the dataset's Cancel then shows them in
  // the row, and the next edit compares with them.
  Value buffer = oDataSet->aRecord();
  for (std::size_t i = 1; i <= std::min(buffer.Len(), fresh.Len()); ++i)
    buffer[i] = fresh[i];
  rows_.SetRow(current, fresh);
  RowFinding(kRowChanged, rowerror::kChanged);
  return false;
}

// NOTE: the dataset's own display flag is not consulted here: a row gone or changed by
// another desktop is an answer the caller is given (false and the number) and tells the
// user in its own words; a second, generic box would only repeat it.
void TMariaDBRecords::RowFinding(const char* cMessage, long long nCode) {
  TMariaDBDataSource* ds = Source();
  finding_ = CommandOutcome{nCode == rowerror::kGone ? Outcome::kGone : Outcome::kChanged, cMessage,
                            nCode};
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
  BeginCommand();
  TMariaDBDataSource* ds = Source();
  if (ds == nullptr || !HasRow() || cTable.empty() || pkFields_.empty()) return false;
  const Value oldRow = KeyRow();
  const std::string sql =
      "DELETE FROM " + cTable + " WHERE " + KeyCondition(true, oldRow) + GuardCondition(oldRow);
  if (CHECKSQLINJECTION(sql)) return false;
  const bool deleted = ds->Execute(sql);
  Sent(*ds);
  if (!deleted) return false;
  if (ds->nAffectedRows() != 1) {
    // Nothing matched: gone already (the row leaves the rows held as if deleted here), or
    // changed by another desktop (the row held takes the server's values and stays).
    Value fresh;
    switch (ReadCurrent(&fresh, oldRow)) {
      case RowRead::Failed:
        return false;
      case RowRead::Found:
        rows_.SetRow(CurrentIndex(), fresh);
        RowFinding(kDeleteChanged, rowerror::kChanged);
        return false;
      case RowRead::NoRow:
        RowFinding(kDeleteGone, rowerror::kGone);
        break;
    }
  }
  rows_.Erase(CurrentIndex());
  pos_.RowRemoved();
  RowsChanged();
  return true;
}

}  // namespace velmor
