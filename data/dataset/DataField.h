#pragma once
// One field of a dataset: a column of its record store, or a user variable or calculated
// field that lives only in the dataset. The field holds no row data of its own (a user
// variable excepted); reading and writing go through the dataset, so the edit states and
// their checks apply. Its description (name, types, lengths, nulls, default, key) is the
// column's own FieldDescription, which the field is.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/Component.h"
#include "core/Value.h"
#include "data/dataset/FieldDescription.h"

namespace velmor {

class TDataSet;

class TDataField : public TComponent, public FieldDescription {
 public:
  enum class Kind {
    Column,      // aFields[nIndex]: read and written through the record store
    UserVar,     // aUserFields[nIndex]: keeps its value in the field itself
    Calculated,  // aUserFields[nIndex]: reads by running bGetValue; writes change nothing
  };
  using CalcFn = std::function<Value(TDataField* oField)>;

  // Create: a column field of oDataSet at position nIndex; cDbfName starts as cName.
  TDataField(TDataSet* oDataSet, int nIndex, std::string cName, Kind eKind = Kind::Column);
  std::string ClassName() const override { return "TDATAFIELD"; }

  // The owning dataset; nullptr after Free.
  TDataSet* oDataSet() const { return dataSet_; }
  Kind eKind() const { return kind_; }

  // --- The value (the properties Value and Buffer) ----------------------------------------
  // OnGetValue when assigned; else the dataset's FieldGet(nIndex, lStored) (lStored reads
  // the stored current row even while appending). The result is also kept in the field.
  Value GetValue(bool lStored = false);
  // OnSetValue when assigned; else (an empty value becomes NIL under lSetNullIfEmpty) the
  // dataset's FieldPut(nIndex, xValue, lNoControls). Answers the value kept.
  Value SetValue(const Value& xValue, bool lNoControls = false);
  Value Buffer() { return GetValue(); }
  Value SetBuffer(const Value& xValue) { return SetValue(xValue); }

  // The flag set by SetModified or Blank, else whether the value differs from InitValue.
  bool lModified();
  void SetModified(bool lModified) { modified_ = lModified; }

  // The dataset's FieldGet(nIndex, lStored) / FieldPut(nIndex, xValue, true).
  Value FieldGet(bool lStored = false);
  Value FieldPut(const Value& xValue);
  // Clears the flag set by SetModified and answers the value (for the edit buffer).
  Value Load();
  // Sets lModified to (lEditable and DefValue is not NIL) and answers DefValue.
  Value Blank();
  // The value as loaded into the dataset's edit buffer: aRecord[nIndex].
  Value InitValue() const;
  // "N" for the numeric type names, "C" for TIME and TIMESTAMP, "M" for binary ones (any
  // type beginning with "B" included); anything else cType unchanged.
  std::string BasicType() const;
  // Deprecated accessors kept for old callers; each writes a debug-log line and answers NIL.
  Value VarGet();
  Value VarPut(const Value& xValue);
  // Drops the dataset and both events; the field reads and writes nothing afterwards.
  void Free();

  // --- Description ---------------------------------------------------------------------------
  // The field's FieldDescription (its base) is filled by the dataset from the store's
  // column: cName as the store reports it and every other item; nSQLType is "" until then.
  // SetDescription takes every item of d but the name, which stays the field's own.
  void SetDescription(const FieldDescription& d);
  const FieldDescription& Description() const { return *this; }

  std::string cDisplayName;  // title for grids
  std::string cDbfName;      // the name expressions refer to (see DbfName)
  int nIndex{0};             // position in aFields (or aUserFields)
  bool lSetNullIfEmpty{false};
  CalcFn bGetValue;  // a calculated field's calculation

  // --- Events (the sender first) ------------------------------------------------------------
  // Replaces reading: its answer becomes the value.
  std::function<Value(TDataField* oSender, bool lStored)> OnGetValue;
  // Replaces writing: its answer is the value kept.
  std::function<Value(TDataField* oSender, const Value& xValue, bool lNoControls)> OnSetValue;

 private:
  friend class TDataSet;  // adopts user fields handed over by SetUserFields

  TDataSet* dataSet_;
  Kind kind_;
  Value value_;                   // the last value read or written (a user variable's own)
  std::optional<bool> modified_;  // set explicitly; otherwise lModified compares
};

// The language's Empty(): NIL, false, 0, a text of blanks only, the empty date or date-time,
// an empty array.
bool IsEmptyValue(const Value& xValue);

}  // namespace velmor
