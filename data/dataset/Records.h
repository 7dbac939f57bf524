#pragma once
// The record store behind a dataset: it holds the rows and the position in them. The
// dataset owns exactly one and asks it for every row operation, wrapping each call with its
// own checks, events and notifications. TRecords fixes the operation names and answers as
// a store that has no rows; TPositionedRecords adds the moving rules over rows that a store
// counts itself, and the SQL store and the memory store build on it with what they hold.
//
// Conventions every store keeps:
// - Rows and fields are counted from 1. RecCount() + 1 is the end position: Eof() is true
//   there and no row is current. RecordPosition below implements the moving rules.
// - The dataset's edit buffer (TDataSet::aRecord) is shared, not copied. AddNew() takes that
//   very array as the new row; while appending, FieldPut(n) writes its slot n and
//   FieldGet(n, false) reads it, while FieldGet(n, true) reads the stored current row. While
//   editing, FieldPut writes straight into the current stored row and the buffer keeps the
//   values as loaded. Cancel() drops the new row, or copies the buffer back into the row.
// - A store reports problems through its dataset's or data source's NewError and answers
//   false; it never raises. After a refused Update() the dataset runs Cancel(), so a store
//   must stay able to cancel.
// - A store never notifies controls itself. The one exception: a store whose Locate moves
//   through the dataset's GoTo (the SQL store), so the move is announced as code 2.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Component.h"
#include "core/Value.h"
#include "data/dataset/FieldDescription.h"
#include "data/dataset/Outcome.h"

namespace velmor {

class TDataBrowse;
class TDataSet;
class TDataSource;

// The numbers a store's reports about a row carry, so that a caller tells them apart from
// the server's own errors (which are positive) and from this program's other reports.
namespace rowerror {
// The row was deleted by someone else since it was read.
inline constexpr long long kGone = -2;
// The row holds other values than those read: someone else changed it meanwhile.
inline constexpr long long kChanged = -3;
// A row to be written back with its key found that key taken by another row.
inline constexpr long long kKeyTaken = -4;
}  // namespace rowerror

// One text per key value, the same for equal keys and different for different ones (a
// whole number and a text never meet): what a set of keys is hashed by.
std::string KeyText(const Value& xKey);

// The moving rules of every store in this program, over nRecCount rows.
//   Goto(n): 1..RecCount makes row n current; RecCount + 1 is the end position (Eof); any
//     other n changes nothing.
//   Skip(n): stops on row 1 with Bof before the first row, at the end position after the last.
//   nSkip(n): a forward skip stops on the last row (from the end position itself it moves
//     back onto it); answers the rows actually moved.
class RecordPosition {
 public:
  long long Recno() const { return recno_; }
  long long RecCount() const { return count_; }
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  // A row is current (not the end position, not the 0 of an empty read).
  bool HasRow() const { return recno_ >= 1 && recno_ <= count_; }

  // A closed store: Recno 1, RecCount 0, Bof and Eof true.
  void Reset() { *this = RecordPosition(); }
  // After the rows were (re)built: nRows rows with nRecno current; Bof false, Eof when no
  // row is current.
  void SetRows(long long nRows, long long nRecno);
  // The current row was removed: the following row becomes current (Recno stays), Eof when
  // Recno is beyond the rows now.
  void RowRemoved();
  // More rows arrived after the nRows held: the current row stays, and so does the end
  // position when it was current.
  void RowsAdded(long long nRows);

  // Answers whether n was accepted.
  bool Goto(long long n);
  void GoTop() { Goto(1); }
  void GoBottom() { Goto(count_); }
  // Answers the new Recno.
  long long Skip(long long n = 1);
  // Answers the new Recno minus the old.
  long long nSkip(long long n = 1);

 private:
  long long recno_{1};
  long long count_{0};
  bool bof_{true};
  bool eof_{true};
};

class TRecords : public TComponent {
 public:
  TRecords() = default;
  // Create in one step.
  TRecords(TDataSet* oDataSet, bool lIsTable) { Create(oDataSet, lIsTable); }
  std::string ClassName() const override { return "TRECORDS"; }

  // Serves oDataSet (and its data source).
  void Create(TDataSet* oDataSet, bool lIsTable = false);
  // Close(); with lEnd the store also forgets its dataset and data source. The dataset
  // releases the object afterwards.
  virtual void Destroy(bool lEnd = false);

  // The dataset served; not owned (the dataset owns its store).
  TDataSet* oDataSet{nullptr};
  // The rows come from one table and may be written back.
  bool lIsTable{false};
  // The dataset's data source as it was when the store was made; read-only.
  TDataSource* oDataSource() const { return dataSource_; }
  // Column descriptions, one per column; FieldInfo reads them.
  std::vector<FieldDescription> aStruct;

  // --- Opening and structure ------------------------------------------------------------
  // The base has no rows to open: false.
  [[nodiscard]] virtual bool Open() { return false; }
  virtual bool Close() { return true; }
  virtual int FieldCount() const { return 0; }
  // Entry n of aStruct; an empty description outside it.
  virtual FieldDescription FieldInfo(int n) const;
  // Item nItem of FieldInfo(n).
  Value FieldInfo(int n, int nItem) const { return FieldInfo(n).Item(nItem); }

  // --- Values of the current row (see the conventions above) ----------------------------
  // NIL outside 1..FieldCount() or with no current row.
  virtual Value FieldGet(int /*nField*/, bool /*lStored*/ = false) { return Value(); }
  // Answers xValue.
  virtual Value FieldPut(int /*nField*/, const Value& xValue) { return xValue; }

  // --- Position ---------------------------------------------------------------------------
  virtual long long Recno() const { return 0; }
  virtual long long RecCount() const { return 0; }
  virtual bool Eof() const { return true; }
  virtual bool Bof() const { return true; }
  virtual void GoTop() {}
  virtual void GoBottom() {}
  virtual void Goto(long long /*n*/) {}
  // Answers the new Recno().
  virtual long long Skip(long long /*n*/ = 1) { return Recno(); }
  // Answers the rows actually moved.
  virtual long long nSkip(long long /*n*/ = 1) { return 0; }
  // Position and count in the store's current order.
  virtual long long KeyCount() const { return 0; }
  virtual long long KeyNo() const { return 0; }
  virtual void KeyGoto(long long /*n*/) {}

  // --- Editing ------------------------------------------------------------------------------
  // After the dataset's Blank(): take the edit buffer as the new row, enter append mode.
  virtual void AddNew() {}
  // After the dataset's Load(); nothing to do in this program's stores.
  virtual void Edit() {}
  // Before Update, after OnPreSave and the controls' SetData; false keeps the edit open.
  [[nodiscard]] virtual bool Save() { return true; }
  // Stores the new row (making it current) or makes the edited row permanent.
  [[nodiscard]] virtual bool Update() { return false; }
  virtual void Cancel() {}
  // Removes the current row; Recno stays, so the following row becomes current.
  [[nodiscard]] virtual bool Delete() { return false; }
  // Several rows at once, each given whole (an array of values in the store's column order,
  // as GetRow gives it), in one transaction: all or none. DeleteRows deletes each row only
  // while it still holds the values given; InsertRows writes each with its own key, and
  // only while no row holds that key. The rows held follow what was written. The base has
  // no server to write to: false.
  [[nodiscard]] virtual bool DeleteRows(const Value& /*aRows*/) { return false; }
  [[nodiscard]] virtual bool InsertRows(const Value& /*aRows*/) { return false; }
  virtual bool CanEdit() const { return false; }
  virtual bool CanBrowse() const { return true; }
  // A saved new row may take a place among the rows rather than after them (the store keeps
  // its rows in an order of its own), so the rows after it can have moved.
  virtual bool lPlacesNewRows() const { return false; }
  virtual bool Deleted() const { return false; }

  // --- Rows that are still arriving ---------------------------------------------------------
  // A store may hand over the first rows of a read at once and the rest in blocks while the
  // window works; RecCount counts the rows held so far. A move to a row not held yet, to the
  // end, or a search waits for the rows it needs, so no answer is ever given from part of
  // the rows as if it were all of them.
  // The rows of the last read are still coming in.
  virtual bool lReading() const { return false; }
  // Every row of the last read is held: false while they come in, and after a read that
  // stopped halfway (the rows held then are only the first ones).
  virtual bool lWhole() const { return true; }
  // Reads the rest of the rows now; answers lWhole().
  virtual bool WaitForRows() { return lWhole(); }

  // --- Searching, filtering, ordering ------------------------------------------------------
  // Makes the found row current; lContinue searches after the previous hit.
  [[nodiscard]] virtual bool Locate(std::string_view /*cExpr*/, bool /*lContinue*/ = false) {
    return false;
  }
  // With cExpr: keeps it as the filter ("" none) and rebuilds the rows at once, even when
  // it equals the current one. Answers the filter that was in force before.
  virtual std::string Filter(std::optional<std::string_view> /*cExpr*/ = std::nullopt) {
    return {};
  }
  // Column names separated by commas, each optionally followed by " DESC"; false for an
  // expression the store cannot order by.
  [[nodiscard]] virtual bool Sort(std::string_view /*cExpr*/) { return false; }
  // The filter a grid's filter bar asks for.
  virtual std::string GetFilterExp(TDataBrowse* /*oBrowse*/) { return {}; }
  virtual void Refresh() {}
  // The arguments belong to the store; the dataset passes them through.
  virtual void RefreshCurrent(const Value& /*p1*/, const Value& /*p2*/) {}

  // --- The rest -------------------------------------------------------------------------------
  // A new dataset over the same rows (its caller owns it); the base has none to give.
  virtual std::unique_ptr<TDataSet> Clone(bool lCopy = false);
  virtual void Commit() {}
  virtual bool RecLock(const Value& /*p*/) { return true; }
  virtual bool RecUnLock() { return true; }
  // An array of rows; the base's is empty.
  virtual Value GetRows() { return Value::NewArray(); }
  // One row (with nRec, after going to it); the base's is empty.
  virtual Value GetRow(std::optional<long long> /*nRec*/ = std::nullopt) {
    return Value::NewArray();
  }
  // The number of the first row whose field nField holds xValue, without moving; none when
  // no row does. The base looks through GetRows(); a store that holds its rows otherwise
  // answers from them in place.
  virtual std::optional<long long> RowWith(int nField, const Value& xValue);
  // The field (from 1) whose value alone names a row, so that the same row can be found
  // again after the rows were read anew; 0 when the store has no such key.
  virtual int KeyField() const { return 0; }
  // The keys (KeyField) of every row whose field nField holds xValue, in row order; none
  // without a key.
  virtual std::vector<Value> KeysWith(int nField, const Value& xValue);
  // Copies of the rows whose key (KeyField) is one of aKeys, in row order; none without a
  // key. The base looks through GetRows().
  virtual Value RowsWithKeys(const std::vector<Value>& aKeys);
  // What the last Update, Delete or Locate made of the server's answer, given whether it
  // succeeded. A store without a server: done, or refused with the dataset's report.
  virtual CommandOutcome LastOutcome(bool lSucceeded) const;

 private:
  TDataSource* dataSource_{nullptr};
};

// A store that keeps its own rows and moves over them by RecordPosition's rules. Its key
// order is the order of its rows, so the key position is the row position. The derived
// store tells pos_ how many rows it holds (SetRows, RowRemoved, Reset).
class TPositionedRecords : public TRecords {
 public:
  using TRecords::TRecords;

  long long Recno() const override { return pos_.Recno(); }
  long long RecCount() const override { return pos_.RecCount(); }
  bool Eof() const override { return pos_.Eof(); }
  bool Bof() const override { return pos_.Bof(); }
  void GoTop() override { pos_.GoTop(); }
  void GoBottom() override { pos_.GoBottom(); }
  void Goto(long long n) override { pos_.Goto(n); }
  long long Skip(long long n = 1) override { return pos_.Skip(n); }
  long long nSkip(long long n = 1) override { return pos_.nSkip(n); }
  long long KeyCount() const override { return pos_.RecCount(); }
  long long KeyNo() const override { return pos_.Recno(); }
  void KeyGoto(long long n) override { pos_.Goto(n); }

 protected:
  // The position over the derived store's rows; the derived store sets it whenever its
  // rows change.
  RecordPosition pos_;
};

}  // namespace velmor
