#pragma once
// The record store of a memory dataset: rows held in memory, as an array of row arrays that
// the caller gives and keeps. The store works on the caller's arrays themselves, never on
// copies: a value written through the dataset is in the caller's row at once, rows appended
// or deleted are appended to or removed from the caller's array, and each row is extended
// in place by one trailing element, its 1-based position in the data as given (the
// row-number column).
//
// Filters and sort orders do not touch the data: they rebuild the working set, a separate
// array holding the same row arrays in their current filter and order. With neither set,
// the working set is the data array itself. Positions (Recno, Goto, ...) count rows of the
// working set. Expressions of filters and searches are rewritten and compiled once
// (data/expr/ExpCondition.h) and applied to each row.
//
// Single-threaded like every Value: a rebuild lets pending window messages through only
// before it starts and after it is complete, so a handler that runs then never sees a
// half-built working set.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Value.h"
#include "data/dataset/Records.h"

namespace velmor {

class TRowCondition;

// The empty value of a type letter: "C" and "M" "", "N" 0, "L" false, "D" the empty date,
// "T" the empty date-time, "A" an empty array, "B" a callback answering NIL; NIL for any
// other letter.
Value EmptyValueOf(std::string_view cType);

// The column description inferred from the first non-NIL value of a column (NIL when the
// column holds none): text "C" 65535, number "N" 15 with the run's decimals, date "D" 8,
// logical "L" 1; anything else "C" 65535.
FieldDescription InferredColumn(std::string cName, const Value& xFirst);

class TMemRecords : public TPositionedRecords {
 public:
  TMemRecords() = default;
  TMemRecords(TDataSet* oDataSet, bool lIsTable) { Create(oDataSet, lIsTable); }
  std::string ClassName() const override { return "TMEMRECORDS"; }

  // --- The data ---------------------------------------------------------------------------
  // What the next Open works on: aData an array of rows (anything else counts as none, and
  // the store then makes an empty array of its own), aNames an array of column names.
  void SetData(const Value& aData, const Value& aNames);
  // The rows as given (the caller's array).
  const Value& aData() const { return data_; }
  // The rows in their current filter and order; the very array aData() while neither is
  // set.
  const Value& aWork() const { return work_; }
  const Value& aNames() const { return names_; }
  // The sort order in force: a text of column numbers such as "2,-1" (negative numbers
  // descending), an array of column numbers, or NIL for none.
  const Value& SortExp() const { return sortExp_; }
  const std::string& cFiltExp() const { return filter_; }
  bool lOnAppend() const { return onAppend_; }
  int FCount() const { return fieldCount_; }

  // --- Opening and structure ----------------------------------------------------------------
  // Describes the columns (DbStruct), numbers the rows (PutRecnoCol) and builds the working
  // set. Always true.
  [[nodiscard]] bool Open() override;
  // Lets go of the caller's arrays; no sort order, no filter.
  bool Close() override;
  int FieldCount() const override { return fieldCount_; }
  // The column descriptions: kept when there are some; else taken from the dataset's
  // fields; else inferred from the data (see InferredColumn; the number of columns is that
  // of the first row, names missing from aNames are "Field # n").
  void DbStruct();
  // The descriptions rebuilt from the dataset's fields.
  void UpdStruct();
  // Gives each row its number in the data as its last element, unless the first row has
  // more elements than there are columns already (numbered by an earlier open). Rows with
  // fewer elements than columns are padded with NIL first, so the number is always in
  // column FCount() + 1.
  void PutRecnoCol();
  // Rebuilds the working set from the filter and the sort order, keeping the current row
  // current where it is still part of it (else row 1; with no current row before, the last
  // row). False when the filter failed to rewrite, compile or evaluate: then every row is
  // kept and "Quintor-TMemDataSet: Filter error" goes to the debug log.
  bool GetWorkData();
  // The number in the data as given of the current working row; 1 with no current row.
  long long OrgRecno() const;

  // --- Values of the current row --------------------------------------------------------------
  Value FieldGet(int nField, bool lStored = false) override;
  Value FieldPut(int nField, const Value& xValue) override;

  // --- Editing --------------------------------------------------------------------------------
  // The dataset's edit buffer becomes the new row (the same array); append mode on.
  void AddNew() override;
  // Remembers the row being edited, for Cancel.
  void Edit() override;
  // In append mode: a copy of the buffer, numbered, is appended to the data (and to a
  // separate working set) and becomes current, at the end, whether or not it matches the
  // filter or the order. Always true.
  [[nodiscard]] bool Update() override;
  // Leaves append mode, or copies the dataset's edit buffer back into the edited row: the
  // row that was current at Edit, wherever a sort or filter has put it since.
  void Cancel() override;
  // Removes the current row from the data and the working set; the rows after it in the
  // data are numbered again. False, removing nothing, at the end position.
  [[nodiscard]] bool Delete() override;
  bool CanEdit() const override { return true; }
  // Empties the caller's array in place; the working set is that same array.
  void Zap();

  // --- Searching, filtering, ordering ---------------------------------------------------------
  // The first row of the working set (from row 1, or after the current row with lContinue)
  // that satisfies cExpr, guarded against NIL columns, becomes current. When nothing
  // matches, or the expression fails ("Quintor-TMemDataSet: Locate error" in the debug
  // log), nothing moves and the answer is false.
  [[nodiscard]] bool Locate(std::string_view cExpr, bool lContinue = false) override;
  // With cExpr: the filter becomes cExpr ("" none) and the working set is rebuilt.
  // Answers the filter in force before.
  std::string Filter(std::optional<std::string_view> cExpr = std::nullopt) override;
  // cExpr: field names separated by commas, each optionally followed by DESC (any letter
  // case); or column numbers such as "2,-1" (negative descending), used as they are; a
  // blank text removes the sort order. An unknown name writes "QUINTOR TMemDataSet:Sort()
  // Error (invalid expression)" to the debug log and answers false, changing nothing.
  [[nodiscard]] bool Sort(std::string_view cExpr) override;
  // The same with column numbers.
  [[nodiscard]] bool Sort(const std::vector<int>& aColumns);
  // The filter of the grid's filter bar: its base filter and one condition per column with
  // a filter text, joined with .AND.
  std::string GetFilterExp(TDataBrowse* oBrowse) override;

  // --- The rest -------------------------------------------------------------------------------
  // A new memory dataset with copies of the dataset's fields, its calculated fields,
  // settings, filter and sort order; when open, over the same rows (lCopy: a deep copy)
  // and on the same Recno.
  std::unique_ptr<TDataSet> Clone(bool lCopy = false) override;
  // A copy of every row of the data (data order), cut to FCount() columns.
  Value GetRows() override;

 private:
  struct SortColumn {
    std::size_t nColumn;  // 1-based; beyond the row's end reads NIL
    bool lDescending;
  };

  // The current working row, NIL when there is none.
  Value CurrentRow() const;
  // The dbf names of the columns, for the expression pairs.
  std::vector<std::string> DbfNames() const;
  std::vector<SortColumn> SortColumns() const;
  // Evaluates the condition on one row.
  bool Matches(TRowCondition& oCondition, const Value& row);
  // The working set is the data itself (no filter, no order), the current row kept.
  void UseData();
  // The rows the filter keeps, as indexes into rows (lByIndex) or as the rows themselves.
  // False, with both lists empty, when the filter failed. aPrevious, when given, is the
  // working set being replaced, held by nothing else: its rows are let go on the way.
  bool FilterRows(const ValueArray& rows, bool lByIndex, std::vector<std::size_t>* aIndex,
                  std::vector<Value>* aRows, ValueArray* aPrevious);
  // The rows (those at aIndex, or all) in the order of columns (not empty); stable.
  static std::vector<Value> SortedRows(const ValueArray& rows,
                                       const std::vector<SortColumn>& columns,
                                       const std::vector<std::size_t>* aIndex);

  Value data_{Value::NewArray()};
  Value work_{data_};
  Value names_{Value::NewArray()};
  Value sortExp_;
  std::string filter_;
  int fieldCount_{0};
  bool onAppend_{false};
  Value buffer_;     // the new row while appending: the dataset's edit buffer
  Value editedRow_;  // the row being edited, NIL when none
};

}  // namespace velmor
