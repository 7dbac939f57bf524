// Several rows selected at once: kept as the rows' keys, so that painting a line asks only
// whether its own row's key is among them.

#include <QWidget>
#include <algorithm>

#include "core/ScopedValue.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/Records.h"
#include "ui/grid/DBBrowse.h"

namespace velmor {

Value TDBBrowse::CurrentKey() const {
  if (dataSet_ == nullptr || !dataSet_->lOpen() || dataSet_->Eof()) return Value();
  const int key = dataSet_->KeyField();
  if (key < 1 || dataSet_->Recno() < 1) return Value();
  return dataSet_->FieldGet(key, /*lStored=*/true);
}

std::vector<Value> TDBBrowse::SelectedKeys() const {
  std::vector<Value> keys;
  keys.reserve(selected_.size());
  for (const auto& [text, key] : selected_)
    keys.push_back(key);
  return keys;
}

bool TDBBrowse::IsSelected(const Value& xKey) const {
  return !xKey.IsNil() && selected_.count(KeyText(xKey)) > 0;
}

void TDBBrowse::ClearSelection() {
  anchorKey_ = Value();
  anchorNo_ = 0;
  if (selected_.empty()) return;
  selected_.clear();
  viewport()->update();
}

void TDBBrowse::SelectKeys(const std::vector<Value>& aKeys) {
  selected_.clear();
  for (const Value& key : aKeys) {
    if (!key.IsNil()) selected_.emplace(KeyText(key), key);
  }
  anchorKey_ = CurrentKey();
  anchorNo_ = dataSet_ != nullptr && dataSet_->lOpen() ? dataSet_->KeyNo() : 0;
  viewport()->update();
}

void TDBBrowse::BeginSelection() {
  if (!selected_.empty() && !anchorKey_.IsNil()) return;
  const Value key = CurrentKey();
  if (key.IsNil()) return;
  anchorKey_ = key;
  anchorNo_ = dataSet_->KeyNo();
  if (selected_.empty()) selected_.emplace(KeyText(key), key);
}

void TDBBrowse::ToggleCurrent() {
  const Value key = CurrentKey();
  if (key.IsNil()) return;
  const std::string text = KeyText(key);
  if (selected_.erase(text) == 0) selected_.emplace(text, key);
  anchorKey_ = key;
  anchorNo_ = dataSet_->KeyNo();
  viewport()->update();
}

long long TDBBrowse::AnchorNo() {
  TDataSet* ds = dataSet_;
  const long long current = ds->KeyNo();
  if (anchorKey_.IsNil()) return current;
  // Where it was, unless the rows moved since; then wherever its key is now.
  if (anchorNo_ >= 1 && anchorNo_ <= ds->KeyCount()) {
    ScopedValue silent(ds->lUpdLinked, false);  // the grid's own look is not announced
    const long long mark = BookMark();
    ds->KeyGoto(anchorNo_, false);
    const bool same = CurrentKey() == anchorKey_;
    BookMark(mark);
    if (same) return anchorNo_;
  }
  if (const auto row = ds->RowWith(ds->KeyField(), anchorKey_)) {
    ScopedValue silent(ds->lUpdLinked, false);
    const long long mark = BookMark();
    ds->GoTo(*row, false);
    anchorNo_ = ds->KeyNo();
    BookMark(mark);
    return anchorNo_;
  }
  anchorKey_ = CurrentKey();
  return anchorNo_ = current;
}

void TDBBrowse::SelectRun(bool lAdd) {
  TDataSet* ds = dataSet_;
  if (ds == nullptr || !ds->lOpen() || ds->KeyField() < 1 || anchorKey_.IsNil()) return;
  const long long to = ds->KeyNo();
  const long long from = AnchorNo();
  if (!lAdd) selected_.clear();
  {
    // Only the rows of the run are visited, silently, and the current row is current again.
    ScopedValue silent(ds->lUpdLinked, false);
    const long long mark = BookMark();
    ds->KeyGoto(std::min(from, to), false);
    for (long long n = std::min(from, to); n <= std::max(from, to) && !ds->Eof(); ++n) {
      const Value key = CurrentKey();
      if (!key.IsNil()) selected_.emplace(KeyText(key), key);
      if (n < std::max(from, to)) ds->Skip(1, false);
    }
    BookMark(mark);
  }
  viewport()->update();
}

}  // namespace velmor
