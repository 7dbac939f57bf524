#include "data/dataset/Records.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "core/ToString.h"
#include "data/dataset/DataSet.h"

namespace velmor {

// --- RecordPosition --------------------------------------------------------------------------

void RecordPosition::SetRows(long long nRows, long long nRecno) {
  count_ = nRows < 0 ? 0 : nRows;
  recno_ = nRecno;
  bof_ = false;
  eof_ = !HasRow();
}

void RecordPosition::RowRemoved() {
  if (count_ > 0) --count_;
  if (recno_ > count_) eof_ = true;
}

void RecordPosition::RowsAdded(long long nRows) {
  if (nRows <= count_) return;
  const bool atEnd = eof_ && recno_ == count_ + 1;
  const bool none = count_ == 0;
  count_ = nRows;
  if (none) {
    // The rows held so far were none: the first arriving row becomes current.
    recno_ = 1;
    bof_ = false;
    eof_ = false;
  } else if (atEnd) {
    recno_ = count_ + 1;
  }
}

bool RecordPosition::Goto(long long n) {
  if (n >= 1 && n <= count_) {
    recno_ = n;
    bof_ = false;
    eof_ = false;
    return true;
  }
  if (n == count_ + 1) {
    recno_ = n;
    bof_ = false;
    eof_ = true;
    return true;
  }
  return false;
}

long long RecordPosition::Skip(long long n) {
  if (recno_ + n < 1) {
    recno_ = 1;
    bof_ = true;
    eof_ = count_ == 0;
  } else if (recno_ + n > count_) {
    recno_ = count_ + 1;
    bof_ = false;
    eof_ = true;
  } else {
    recno_ += n;
    bof_ = false;
    eof_ = false;
  }
  return recno_;
}

long long RecordPosition::nSkip(long long n) {
  const long long from = recno_;
  if (recno_ + n > count_) n = count_ - recno_;
  Skip(n);
  return recno_ - from;
}

// --- TRecords ----------------------------------------------------------------------------------

void TRecords::Create(TDataSet* oDataSet, bool lIsTable) {
  this->oDataSet = oDataSet;
  this->lIsTable = lIsTable;
  dataSource_ = oDataSet != nullptr ? oDataSet->oDataSource() : nullptr;
}

void TRecords::Destroy(bool lEnd) {
  Close();
  if (lEnd) {
    oDataSet = nullptr;
    dataSource_ = nullptr;
  }
}

FieldDescription TRecords::FieldInfo(int n) const {
  if (n < 1 || static_cast<std::size_t>(n) > aStruct.size()) return {};
  return aStruct[static_cast<std::size_t>(n) - 1];
}

CommandOutcome TRecords::LastOutcome(bool lSucceeded) const {
  CommandOutcome outcome;
  if (lSucceeded) return outcome;
  outcome.eKind = Outcome::kRefused;
  if (oDataSet != nullptr) {
    outcome.cMessage = oDataSet->cLastError;
    outcome.nCode = oDataSet->nLastError;
  }
  return outcome;
}

std::vector<Value> TRecords::KeysWith(int nField, const Value& xValue) {
  std::vector<Value> keys;
  const int key = KeyField();
  if (key < 1 || nField < 1) return keys;
  const Value rows = GetRows();
  for (const Value& row : rows.Items()) {
    if (static_cast<std::size_t>(std::max(key, nField)) > row.Len()) continue;
    if (row[static_cast<std::size_t>(nField)] == xValue)
      keys.push_back(row[static_cast<std::size_t>(key)]);
  }
  return keys;
}

Value TRecords::RowsWithKeys(const std::vector<Value>& aKeys) {
  Value found = Value::NewArray();
  const auto key = static_cast<std::size_t>(KeyField());
  if (key < 1 || aKeys.empty()) return found;
  std::unordered_set<std::string> wanted;
  for (const Value& k : aKeys)
    wanted.insert(KeyText(k));
  const Value rows = GetRows();
  for (const Value& row : rows.Elements()) {
    if (key <= row.Len() && wanted.count(KeyText(row[key])) > 0) found.Append(row);
  }
  return found;
}

std::string KeyText(const Value& xKey) {
  if (xKey.IsInteger() ||
      (xKey.IsNumber() && xKey.AsDouble() == static_cast<double>(xKey.AsInteger())))
    return "n" + std::to_string(xKey.AsInteger());
  if (xKey.IsText()) return "c" + xKey.Text();
  return std::string(1, xKey.TypeLetter()) + TOSTRING(xKey);
}

std::optional<long long> TRecords::RowWith(int nField, const Value& xValue) {
  const Value rows = GetRows();
  const auto column = static_cast<std::size_t>(nField);
  for (std::size_t i = 1; i <= rows.Len(); ++i) {
    if (column >= 1 && column <= rows[i].Len() && rows[i][column] == xValue) {
      return static_cast<long long>(i);
    }
  }
  return std::nullopt;
}

std::unique_ptr<TDataSet> TRecords::Clone(bool) {
  return nullptr;
}

}  // namespace velmor
