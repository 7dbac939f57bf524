#pragma once
// The one description of a column: what a record store reports for each of its columns
// (TRecords::aStruct, FieldInfo) and what a dataset's field is, so a field is filled from
// it in one step (TDataField::SetDescription). The SQL store derives it from the server's
// metadata (ColumnInfo); the memory store infers it from the rows or takes it from fields.

#include <string>

#include "core/Value.h"

namespace velmor {

// Item numbers (Item, ToArray) follow the fixed order of the twelve members below.
struct FieldDescription {
  std::string cName;        // 1 column name
  Value nSQLType;           // 2 the server's type code (the SQL store gives its type name)
  std::string cType;        // 3 value type letter: "C", "N", "D", "L", "M", "T"
  int nSQLLen{0};           // 4 server length
  int nLen{0};              // 5 display width
  int nSQLDec{0};           // 6 server decimals
  int nDec{0};              // 7 display decimals
  bool lAllowsNull{true};   // 8 accepts no value
  bool lEditable{true};     // 9 may be written
  Value DefValue;           // 10 value for a new row
  bool lAutoInc{false};     // 11 numbered by the server
  bool lPrimaryKey{false};  // 12 part of the primary key

  static constexpr int kItems = 12;
  // Item nItem (1..12); NIL outside.
  Value Item(int nItem) const;
  // The twelve items as an array.
  Value ToArray() const;
};

}  // namespace velmor
