#include "data/mariadb/MariaDBRecords.h"

// Several rows at once: deleting a set of rows and putting deleted rows back with their own
// keys, each in one transaction, so that either every row is written or none.

#include <string>
#include <unordered_set>
#include <vector>

#include "core/Log.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/SqlText.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "data/mariadb/MariaDBRecordsText.h"

namespace velmor {

using sqlrecords::BareTable;
using sqlrecords::SameName;

namespace {

constexpr const char* kRowsGone =
    "Row deleted by another user since it was read, 'Delete' canceled";
constexpr const char* kRowsChanged =
    "Row changed by another user since it was read, 'Delete' canceled";
constexpr const char* kKeyTakenText = "The row's key is used by another row, 'Insert' canceled";

// An INSERT carries this many rows at most: far below any packet limit for the contact
// table's rows, and few statements for many rows.
constexpr std::size_t kRowsPerInsert = 500;

// The server's answer to a key that is stored already.
constexpr long long kDuplicateKey = 1062;

}  // namespace

Value TMariaDBRecords::RowsWithKeys(const std::vector<Value>& aKeys) {
  Value found = Value::NewArray();
  const int key = KeyField();
  if (key < 1 || aKeys.empty()) return found;
  std::unordered_set<std::string> wanted;
  for (const Value& k : aKeys)
    wanted.insert(KeyText(k));
  const auto column = static_cast<std::size_t>(key) - 1;
  for (std::size_t i = 0; i < rows_.Rows(); ++i) {
    if (wanted.count(KeyText(rows_.Get(i, column))) > 0) found.Append(rows_.Row(i));
  }
  return found;
}

// NOTE: a statement that fails after the connection was lost took the transaction with
// it (the server rolls back what a gone connection began); a ROLLBACK then would only wait
// for a new connection to carry nothing.
void TMariaDBRecords::EndTransaction(TMariaDBDataSource& ds) {
  if (ds.lConnected()) static_cast<void>(ds.RollBackTrans());
}

// NOTE: before the COMMIT nothing is kept: an answer lost on the way means the connection
// went, and the transaction with it, so the rows are as they were.
void TMariaDBRecords::SentInTransaction(const TMariaDBDataSource& ds) {
  Sent(ds);
  if (sent_->eKind == Outcome::kAnswerLost) sent_->eKind = Outcome::kFailed;
}

bool TMariaDBRecords::DeleteRows(const Value& aRows) {
  BeginCommand();
  TMariaDBDataSource* ds = Source();
  if (ds == nullptr || !aRows.IsArray() || cTable.empty() || pkFields_.empty()) return false;
  if (aRows.Len() == 0) return true;
  std::vector<std::string> statements;
  statements.reserve(aRows.Len());
  for (const Value& row : aRows.Elements()) {
    std::string sql =
        "DELETE FROM " + cTable + " WHERE " + KeyCondition(true, row) + GuardCondition(row);
    if (CHECKSQLINJECTION(sql)) return false;
    statements.push_back(std::move(sql));
  }
  if (!ds->BeginTrans()) {
    SentInTransaction(*ds);
    return false;
  }
  for (std::size_t i = 0; i < statements.size(); ++i) {
    const bool deleted = ds->Execute(statements[i]);
    if (!deleted) {
      SentInTransaction(*ds);
      sent_->nRow = static_cast<long long>(i) + 1;
      EndTransaction(*ds);
      return false;
    }
    if (ds->nAffectedRows() == 1) continue;
    // This row no longer holds what was read: the whole delete is undone, and the row's
    // finding says whether it is gone or was changed.
    const Value& row = aRows[i + 1];
    Value found;
    const bool asked =
        ds->Execute("SELECT 1 FROM " + cTable + " WHERE " + KeyCondition(true, row), {}, &found);
    if (!asked) SentInTransaction(*ds);
    EndTransaction(*ds);
    if (!asked) return false;
    if (found.Len() > 0) {
      RowFinding(kRowsChanged, rowerror::kChanged);
    } else {
      RowFinding(kRowsGone, rowerror::kGone);
    }
    finding_->nRow = static_cast<long long>(i) + 1;
    return false;
  }
  if (!ds->CommitTrans()) {
    Sent(*ds);
    if (sent_->eKind != Outcome::kAnswerLost) EndTransaction(*ds);
    return false;
  }
  Sent(*ds);
  DropHeld(aRows);
  return true;
}

void TMariaDBRecords::DropHeld(const Value& aRows) {
  const auto key = static_cast<std::size_t>(KeyField());
  if (key < 1) return;
  std::unordered_set<std::string> gone;
  for (const Value& row : aRows.Elements()) {
    if (key <= row.Len()) gone.insert(KeyText(row[key]));
  }
  std::vector<bool> drop(rows_.Rows(), false);
  const long long current = pos_.Recno();
  long long before = 0;
  for (std::size_t i = 0; i < rows_.Rows(); ++i) {
    drop[i] = gone.count(KeyText(rows_.Get(i, key - 1))) > 0;
    if (drop[i] && static_cast<long long>(i) + 1 < current) ++before;
  }
  rows_.EraseRows(drop);
  // The current row stays when it was kept; when it went, the row after it (the end
  // position after the last) becomes current, as after a delete of one row.
  pos_.SetRows(static_cast<long long>(rows_.Rows()), current - before);
  RowsChanged();
}

bool TMariaDBRecords::InsertRows(const Value& aRows) {
  BeginCommand();
  TMariaDBDataSource* ds = Source();
  if (ds == nullptr || !aRows.IsArray() || cTable.empty() || KeyField() < 1) return false;
  if (aRows.Len() == 0) return true;
  const std::string table = BareTable(cTable);
  const auto key = static_cast<std::size_t>(KeyField());
  // The columns of the table, the key among them.
  std::vector<std::size_t> columns;
  std::string names;
  for (std::size_t i = 1; i <= columns_.size(); ++i) {
    if (!SameName(columns_[i - 1].cOrgTable, table)) continue;
    columns.push_back(i);
    if (!names.empty()) names += ", ";
    names += columns_[i - 1].cName;
  }
  std::string keys;
  std::vector<std::string> statements;
  std::string values;
  std::size_t inBatch = 0;
  for (std::size_t r = 1; r <= aRows.Len(); ++r) {
    const Value& row = aRows[r];
    if (!keys.empty()) keys += ", ";
    keys += SqlValueText(key <= row.Len() ? row[key] : Value());
    if (inBatch > 0) values += ", ";
    values += "(";
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (c > 0) values += ", ";
      const Value v = columns[c] <= row.Len() ? row[columns[c]] : Value();
      values += v.IsNil() ? std::string("NULL") : SqlValueText(v);
    }
    values += ")";
    if (++inBatch == kRowsPerInsert || r == aRows.Len()) {
      statements.push_back("INSERT INTO " + cTable + " ( " + names + " ) VALUES " + values);
      values.clear();
      inBatch = 0;
    }
  }
  const ColumnInfo& keyColumn = columns_[key - 1];
  const std::string taken = "SELECT " + keyColumn.cName + " FROM " + cTable + " WHERE " +
                            keyColumn.cName + " IN (" + keys + ") LIMIT 1";
  if (CHECKSQLINJECTION(taken)) return false;
  for (const std::string& sql : statements) {
    if (CHECKSQLINJECTION(sql)) return false;
  }
  if (!ds->BeginTrans()) {
    SentInTransaction(*ds);
    return false;
  }
  // A key another row holds now cannot take its row back as it was: nothing is written.
  Value holder;
  if (!ds->Execute(taken, {}, &holder)) {
    SentInTransaction(*ds);
    EndTransaction(*ds);
    return false;
  }
  if (holder.Len() > 0) {
    EndTransaction(*ds);
    KeyTaken(aRows, holder[1][1]);
    return false;
  }
  for (const std::string& sql : statements) {
    if (ds->Execute(sql)) continue;
    SentInTransaction(*ds);
    const bool duplicate = ds->nLastError == kDuplicateKey;
    EndTransaction(*ds);
    // Taken between the look and the write, by another desktop.
    if (duplicate) KeyTaken(aRows, Value());
    return false;
  }
  if (!ds->CommitTrans()) {
    Sent(*ds);
    if (sent_->eKind != Outcome::kAnswerLost) EndTransaction(*ds);
    return false;
  }
  Sent(*ds);
  // NOTE: read again, so that each row stands where the server's order puts it (or not at
  // all, outside a filter). Only when that read fails do the rows join the ones held at
  // their end, as a new row does; the next read puts them in place.
  if (QueryAll(true)) return true;
  LOGDEBUG(oDataSet->cName + ": the rows written back were not read again");
  for (const Value& row : aRows.Elements()) {
    Value held = Value::NewArray(columns_.size());
    for (std::size_t c = 1; c <= columns_.size() && c <= row.Len(); ++c)
      held[c] = row[c];
    rows_.Insert(rows_.Rows(), held);
  }
  const long long current = pos_.Recno();
  pos_.SetRows(static_cast<long long>(rows_.Rows()), current);
  RowsChanged();
  return true;
}

void TMariaDBRecords::KeyTaken(const Value& aRows, const Value& xKey) {
  RowFinding(kKeyTakenText, rowerror::kKeyTaken);
  finding_->eKind = Outcome::kRefused;
  const auto key = static_cast<std::size_t>(KeyField());
  if (xKey.IsNil() || key < 1) return;
  for (std::size_t r = 1; r <= aRows.Len(); ++r) {
    if (key <= aRows[r].Len() && aRows[r][key] == xKey) {
      finding_->nRow = static_cast<long long>(r);
      return;
    }
  }
}

}  // namespace velmor
