#pragma once
// The description of one result column, filled once from the result's metadata and read
// by every layer above (the row conversion, the column names, the SQL table's structure).

#include <string>

namespace velmor {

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
  int nType{0};              // the client library's type code (e.g. 3 LONG, 254 STRING)
  unsigned long nLength{0};  // display length in characters (bytes for binary columns)
  unsigned nDecimals{0};     // 31 and above mean "not fixed"
  unsigned nFlags{0};        // columnflag bits, among others

  bool lNullable() const { return (nFlags & columnflag::kNotNull) == 0; }
  bool lPrimaryKey() const { return (nFlags & columnflag::kPrimaryKey) != 0; }
  bool lUniqueKey() const { return (nFlags & columnflag::kUniqueKey) != 0; }
  bool lAutoIncrement() const { return (nFlags & columnflag::kAutoIncrement) != 0; }
  bool lBinary() const { return (nFlags & columnflag::kBinary) != 0; }
};

}  // namespace velmor
