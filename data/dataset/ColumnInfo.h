#pragma once
// The server's metadata of one result column, as the data source reads it from a result.
// A store derives the column's FieldDescription from it once; the layers above read that.

#include <string>

namespace velmor {

// The client library's column type codes this program tells apart. They are the wire
// protocol's own numbers, so the layers above name them without seeing the library (whose
// build checks that they agree).
namespace columntype {
inline constexpr int kDecimal = 0, kTiny = 1, kShort = 2, kLong = 3, kFloat = 4, kDouble = 5,
                     kNull = 6, kTimestamp = 7, kLongLong = 8, kInt24 = 9, kDate = 10, kTime = 11,
                     kDateTime = 12, kYear = 13, kNewDate = 14, kVarChar = 15, kBit = 16,
                     kNewDecimal = 246, kEnum = 247, kSet = 248, kTinyBlob = 249, kMediumBlob = 250,
                     kLongBlob = 251, kBlob = 252, kVarString = 253, kString = 254;
}

// Decimals of this number and above mean the server fixes none for the column.
inline constexpr unsigned kNotFixedDecimals = 31;

// The decimals a column's numbers carry: its own, or 0 when the server fixes none.
constexpr unsigned FixedDecimals(unsigned nDecimals) {
  return nDecimals < kNotFixedDecimals ? nDecimals : 0;
}

// The client library's column flag bits this program looks at.
namespace columnflag {
inline constexpr unsigned kNotNull = 1, kPrimaryKey = 2, kUniqueKey = 4, kBinary = 128,
                          kAutoIncrement = 512;
}

struct ColumnInfo {
  std::string cName;         // column name, or its alias in the statement
  std::string cTable;        // table name or alias the result reports ("" for expressions)
  std::string cOrgTable;     // underlying table name
  std::string cDefault;      // default text from the metadata ("" for query results)
  int nType{0};              // the client library's type code (a columntype constant)
  unsigned long nLength{0};  // display length in characters (bytes for binary columns)
  unsigned nDecimals{0};     // kNotFixedDecimals and above: not fixed (see FixedDecimals)
  unsigned nFlags{0};        // columnflag bits, among others

  bool lNullable() const { return (nFlags & columnflag::kNotNull) == 0; }
  bool lPrimaryKey() const { return (nFlags & columnflag::kPrimaryKey) != 0; }
  bool lUniqueKey() const { return (nFlags & columnflag::kUniqueKey) != 0; }
  bool lAutoIncrement() const { return (nFlags & columnflag::kAutoIncrement) != 0; }
};

}  // namespace velmor
