#pragma once
// What the dataset tests share: a small store over rows held in memory (it behaves as the
// SQL store does where the two stores differ: an empty read leaves Recno 0, a locate moves
// through the dataset's GoTo and ends at the end position when nothing matches), a data
// source that hands it out, a stand-in for an edit box, a stand-in for the grid, and a
// journal that records what each of them was told, in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Messages.h"
#include "core/Platform.h"
#include "data/dataset/DataBrowse.h"
#include "data/dataset/DataControl.h"
#include "data/dataset/DataField.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/DataSource.h"
#include "data/dataset/Notify.h"
#include "data/dataset/Records.h"
#include "tests/support/OutputRecorder.h"

namespace velmor::testing {

// A value as a journal writes it: "-" for NIL, digits, T/F, the text itself.
inline std::string Brief(const Value& x) {
  switch (x.Kind()) {
    case ValueKind::Nil:
      return "-";
    case ValueKind::Logical:
      return x.AsLogical() ? "T" : "F";
    case ValueKind::Integer:
      return std::to_string(x.AsInteger());
    case ValueKind::Text:
      return x.Text();
    default:
      return "?";
  }
}

// What the "server" holds: the column descriptions and the rows (arrays of values).
struct MemTable {
  std::vector<FieldDescription> columns;
  Value rows{Value::NewArray()};
  bool lOpenFails{false};
  bool lRefuseUpdate{false};   // Update answers false, as a server refusing the write
  bool lRereadFromTop{false};  // a new read starts on row 1 instead of keeping the number
};

// A store over the rows of a MemTable. Filter and Locate take "COLUMN=value" (exact
// text), Sort a column name optionally followed by " DESC".
class MemStore : public TPositionedRecords {
 public:
  MemStore(TDataSet* oDataSet, bool lIsTable, std::shared_ptr<MemTable> table)
      : TPositionedRecords(oDataSet, lIsTable), table_(std::move(table)) {}

  bool Open() override {
    if (table_->lOpenFails) return false;
    aStruct = table_->columns;
    Read();
    const long long n = static_cast<long long>(work_.Len());
    pos_.SetRows(n, n == 0 ? 0 : 1);
    return true;
  }
  bool Close() override {
    pos_.Reset();
    work_ = Value::NewArray();
    aStruct.clear();
    appending_ = false;
    return true;
  }
  int FieldCount() const override { return static_cast<int>(aStruct.size()); }

  Value FieldGet(int n, bool lStored) override {
    if (n < 1 || n > FieldCount()) return Value();
    if (appending_ && !lStored) return buffer_[static_cast<std::size_t>(n)];
    return pos_.HasRow() ? Row()[static_cast<std::size_t>(n)] : Value();
  }
  Value FieldPut(int n, const Value& x) override {
    if (n < 1 || n > FieldCount()) return x;
    if (appending_) {
      buffer_[static_cast<std::size_t>(n)] = x;
    } else if (pos_.HasRow()) {
      Row()[static_cast<std::size_t>(n)] = x;
    }
    return x;
  }

  void AddNew() override {
    buffer_ = oDataSet->aRecord();  // the very array, not a copy
    appending_ = true;
  }
  bool Update() override {
    if (table_->lRefuseUpdate) return false;
    if (!appending_) return true;
    // The new row is the buffer itself.
    table_->rows.Append(buffer_);
    Read();
    const long long n = static_cast<long long>(work_.Len());
    pos_.SetRows(n, n);
    appending_ = false;
    return true;
  }
  void Cancel() override {
    if (appending_) {
      appending_ = false;
      return;
    }
    if (!pos_.HasRow()) return;
    const Value& saved = oDataSet->aRecord();
    for (int i = 1; i <= FieldCount(); ++i) {
      Row()[static_cast<std::size_t>(i)] = saved[static_cast<std::size_t>(i)];
    }
  }
  bool Delete() override {
    if (!pos_.HasRow()) return false;
    const Value row = Row();
    ValueArray& all = table_->rows.Items();
    all.erase(
        std::remove_if(all.begin(), all.end(), [&](const Value& r) { return r.SameArray(row); }),
        all.end());
    ValueArray& work = work_.Items();
    work.erase(work.begin() + (pos_.Recno() - 1));
    pos_.RowRemoved();
    return true;
  }
  bool CanEdit() const override { return true; }

  bool Locate(std::string_view cExpr, bool lContinue) override {
    const long long from = lContinue ? pos_.Recno() + 1 : 1;
    for (long long i = from; i <= pos_.RecCount(); ++i) {
      if (Matches(work_[static_cast<std::size_t>(i)], cExpr)) {
        oDataSet->GoTo(i);
        return true;
      }
    }
    oDataSet->GoTo(pos_.RecCount() + 1);
    return false;
  }
  std::string Filter(std::optional<std::string_view> cExpr) override {
    std::string previous = filter_;
    if (cExpr.has_value()) {
      filter_ = std::string(*cExpr);
      ++filterReads;
      Reread();
    }
    return previous;
  }
  bool Sort(std::string_view cExpr) override {
    const std::string_view column = cExpr.substr(0, cExpr.find(' '));
    if (Column(column) == 0) return false;
    order_ = std::string(cExpr);
    Reread();
    return true;
  }
  void Refresh() override { Reread(); }
  Value GetRows() override { return work_; }

  int filterReads{0};

 private:
  Value& Row() { return work_[static_cast<std::size_t>(pos_.Recno())]; }

  int Column(std::string_view cName) const {
    for (std::size_t i = 0; i < aStruct.size(); ++i) {
      if (aStruct[i].cName == cName) return static_cast<int>(i) + 1;
    }
    return 0;
  }
  bool Matches(const Value& row, std::string_view cExpr) const {
    const auto eq = cExpr.find('=');
    if (eq == std::string_view::npos) return false;
    const int col = Column(cExpr.substr(0, eq));
    return col > 0 && row[static_cast<std::size_t>(col)].AsText() == cExpr.substr(eq + 1);
  }
  // The rows in the current filter and order.
  void Read() {
    work_ = Value::NewArray();
    for (const Value& row : table_->rows.Items()) {
      if (filter_.empty() || Matches(row, filter_)) work_.Append(row);
    }
    if (!order_.empty()) {
      const bool desc = order_.find(" DESC") != std::string::npos;
      const auto col = static_cast<std::size_t>(Column(order_.substr(0, order_.find(' '))));
      std::stable_sort(
          work_.Items().begin(), work_.Items().end(), [&](const Value& a, const Value& b) {
            return desc ? b[col].AsText() < a[col].AsText() : a[col].AsText() < b[col].AsText();
          });
    }
  }
  // Reads again keeping the row number where the rows allow, as the SQL store does.
  void Reread() {
    const long long keep = pos_.Recno();
    Read();
    const long long n = static_cast<long long>(work_.Len());
    const bool keeps = !table_->lRereadFromTop && keep >= 1 && keep <= n;
    pos_.SetRows(n, n == 0 ? 0 : (keeps ? keep : 1));
  }

  std::shared_ptr<MemTable> table_;
  Value work_{Value::NewArray()};
  Value buffer_;
  bool appending_{false};
  std::string filter_;
  std::string order_;
};

// A data source whose datasets get a MemStore over `table`.
class MemSource : public TDataSource {
 public:
  std::unique_ptr<TRecords> GetRecords(TDataSet* oDataSet, bool lIsTable) override {
    auto store = std::make_unique<MemStore>(oDataSet, lIsTable, table);
    lastStore = store.get();
    return store;
  }
  std::shared_ptr<MemTable> table = std::make_shared<MemTable>();
  MemStore* lastStore{nullptr};
};

// What the stand-ins were told, in order.
using Journal = std::vector<std::string>;

// An edit box. It shows any value, or only values of one type letter when `accepts` is set.
class EditStandIn : public TDataControl {
 public:
  EditStandIn(Journal* journal = nullptr, std::string tag = "ctl")
      : journal_(journal), tag_(std::move(tag)) {}
  std::string ClassName() const override { return "TEDITSTANDIN"; }
  WindowHandle hWnd() const override { return window; }
  bool ShowValue(const Value& xValue) override {
    if (accepts != 0 && xValue.TypeLetter() != accepts) return false;
    shown = xValue;
    ++shows;
    return true;
  }
  Value ControlValue() const override { return shown; }
  void SetReadOnly(bool lReadOnly) override { readOnly = lReadOnly; }
  void Refresh(const Notification* oNotice) override {
    if (oNotice != nullptr && journal_ != nullptr) {
      journal_->push_back(tag_ + " " + std::to_string(oNotice->nOperation) + " " +
                          Brief(oNotice->Param1) + " " + Brief(oNotice->Param2) + " @" +
                          std::to_string(oDataSet() != nullptr ? oDataSet()->Recno() : 0));
    }
    TDataControl::Refresh(oNotice);
  }
  // The user types xValue into the box.
  void Type(const Value& xValue) {
    shown = xValue;
    ValueChanged();
  }

  WindowHandle window{1};
  char accepts{0};
  Value shown;
  int shows{0};
  bool readOnly{false};

 private:
  Journal* journal_;
  std::string tag_;
};

// The grid, with a window.
class GridStandIn : public TDataBrowse {
 public:
  explicit GridStandIn(TDataSet* ds) : ds_(ds) { ds->oDBBrowse = this; }
  ~GridStandIn() override {
    if (ds_ != nullptr && ds_->oDBBrowse == this) ds_->oDBBrowse = nullptr;
  }
  bool HasWindow() const override { return true; }
  void DrawLine() override { ++drawLines; }
  void DSNavigate(int nOperation, const Value& p1, const Value& p2) override {
    journal.push_back("ctl " + std::to_string(nOperation) + " " + Brief(p1) + " " + Brief(p2) +
                      " @" + std::to_string(ds_->Recno()));
  }
  void Refresh(bool lTop) override { refreshes.push_back(lTop); }
  void DataSetOpened(TDataSet*) override { ++opened; }
  void ResetDataFields() override { ++resets; }
  void BindDataFields() override { ++binds; }
  void DataSetGone(TDataSet*) override {
    ds_ = nullptr;
    ++gone;
  }

  Journal journal;  // written like the edit box's, so the two can be compared
  int drawLines{0}, opened{0}, resets{0}, binds{0}, gone{0};
  std::vector<bool> refreshes;

 private:
  TDataSet* ds_;
};

inline FieldDescription TextColumn(std::string cName, int nLen = 50) {
  FieldDescription d;
  d.cName = std::move(cName);
  d.nSQLType = Value("CHAR");
  d.cType = "C";
  d.nSQLLen = d.nLen = nLen;
  d.DefValue = Value("");
  return d;
}

inline FieldDescription KeyColumn(std::string cName) {
  FieldDescription d;
  d.cName = std::move(cName);
  d.nSQLType = Value("INTEGER");
  d.cType = "N";
  d.nSQLLen = d.nLen = 10;
  d.lAllowsNull = false;
  d.lAutoInc = true;
  d.lPrimaryKey = true;  // DefValue stays NIL: the server numbers the column
  return d;
}

// The contact table: CODIGO (key) and NOME, with the given names numbered from 1.
inline void FillContacts(MemTable& table, std::initializer_list<const char*> names) {
  table.columns = {KeyColumn("CODIGO"), TextColumn("NOME")};
  table.rows = Value::NewArray();
  long long code = 0;
  for (const char* name : names)
    table.rows.Append(Value::ArrayOf({Value(++code), Value(name)}));
}

// A dataset over the contact table of its own source. Errors are logged, not shown.
class ContactsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageLanguage("pt");
    source.lDisplayErrors = false;
    FillContacts(*source.table, {"ANA", "BIA", "CAIO", "DANI", "EVA"});
    ds.lDisplayErrors = false;
    ds.Create(&source, "Contatos", "teste");
  }
  void TearDown() override { SetMessageLanguage(""); }

  MemStore& store() { return *static_cast<MemStore*>(ds.oRecords()); }
  // The name stored in row n of the store's current order.
  std::string NameAt(long long n) {
    return store().GetRows()[static_cast<std::size_t>(n)][2].Text();
  }
  // The errors the source has recorded.
  std::size_t Errors() const { return source.GetErrors().Len(); }

  OutputRecorder output;
  MemSource source;
  TDataSet ds;
};

}  // namespace velmor::testing
