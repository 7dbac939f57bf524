#pragma once
// The rows a record store holds, packed column by column instead of as one array of values
// per row: a million contacts then cost what their codes and names take, not two blocks
// and their headers each.
//
// Each column keeps its values in the narrowest form that holds them exactly: whole
// numbers in an array of 32-bit (or, once one needs it, 64-bit) integers, texts one after
// the other in a byte arena with an offset and a length per row, and anything else as
// values. A value written that the column's form cannot hold exactly (a text into a number
// column, a number with its own display width, an arena beyond 4 GiB) turns that column
// into values first, so nothing is ever lost or changed by the packing: Get answers a value
// equal to the one appended or set, of the same kind and display width.
//
// Rows and columns are counted from 0 here. Get, Row and GetRows make new values; writing
// into them does not reach the rows held (Set, SetRow do).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/Value.h"

namespace velmor {

class PackedRows {
 public:
  // The form a column starts in.
  enum class Kind : std::uint8_t { Integer32, Integer64, Text, Values };

  PackedRows() = default;
  // No rows, the columns in the forms given.
  explicit PackedRows(const std::vector<Kind>& aKinds);

  std::size_t Rows() const { return rows_; }
  std::size_t Columns() const { return columns_.size(); }

  // The value of one cell; NIL outside the rows or columns.
  Value Get(std::size_t nRow, std::size_t nColumn) const;
  // Writes one cell (nothing outside the rows or columns).
  void Set(std::size_t nRow, std::size_t nColumn, const Value& xValue);
  // One row as a new array of Columns() values; an empty array outside the rows.
  Value Row(std::size_t nRow) const;
  // Writes element c + 1 of aRow into column c, NIL where aRow is shorter.
  void SetRow(std::size_t nRow, const Value& aRow);
  // A new row made of aRow's elements, placed before nRow (at the end when nRow is
  // Rows() or beyond).
  void Insert(std::size_t nRow, const Value& aRow);
  void Erase(std::size_t nRow);

  // Whole-number cells read without making a value: true with nOut set when the cell holds
  // an integer.
  bool IntegerAt(std::size_t nRow, std::size_t nColumn, std::int64_t& nOut) const;

  // --- Appending a row while reading: one call per column, in column order, then EndRow.
  void AppendNull(std::size_t nColumn);
  void AppendInteger(std::size_t nColumn, std::int64_t n);
  void AppendText(std::size_t nColumn, std::string_view s);
  void AppendValue(std::size_t nColumn, const Value& xValue);
  void EndRow() { ++rows_; }

 private:
  // Texts: where a row's bytes lie in the arena; kNull as length for no value.
  struct Span {
    std::uint32_t offset;
    std::uint32_t length;
  };
  static constexpr std::uint32_t kNull = 0xFFFFFFFF;

  struct Column {
    Kind kind{Kind::Values};
    std::vector<std::int32_t> small;  // Integer32
    std::vector<std::int64_t> wide;   // Integer64
    std::vector<bool> nulls;          // Integer32, Integer64: the cell holds no value
    std::vector<Span> spans;          // Text
    std::vector<char> bytes;          // Text: the arena
    std::size_t garbage{0};           // Text: arena bytes that no row points at any more
    std::vector<Value> values;        // Values

    std::size_t Size() const;
    Value Cell(std::size_t nRow) const;
    // Writes the cell in the column's form; false when that form cannot hold xValue
    // exactly (nothing written then).
    bool Write(std::size_t nRow, const Value& xValue);
    // Appends a cell; false, appending nothing, as Write.
    bool Push(const Value& xValue);
    bool PushInteger(std::int64_t n);
    // A cell without a value before nRow.
    void InsertNil(std::size_t nRow);
    void Erase(std::size_t nRow);
    // Turns the column into a form that holds xNeeded: 64-bit integers for a 32-bit
    // column given a wider plain integer, else values.
    void Widen(const Value& xNeeded);
    // Texts: the bytes put into the arena; false when the 32-bit offsets cannot reach them.
    bool Place(std::string_view s, Span& out);
    // Rebuilds the arena without its garbage once garbage is most of it.
    void Collect();
  };

  std::vector<Column> columns_;
  std::size_t rows_{0};
};

inline bool PackedRows::IntegerAt(std::size_t nRow, std::size_t nColumn, std::int64_t& nOut) const {
  if (nRow >= rows_ || nColumn >= columns_.size()) return false;
  const Column& c = columns_[nColumn];
  switch (c.kind) {
    case Kind::Integer32:
      if (c.nulls[nRow]) return false;
      nOut = c.small[nRow];
      return true;
    case Kind::Integer64:
      if (c.nulls[nRow]) return false;
      nOut = c.wide[nRow];
      return true;
    case Kind::Values:
      if (c.values[nRow].IsNil()) return false;
      nOut = c.values[nRow].AsInteger();
      return true;
    case Kind::Text:
      break;
  }
  return false;
}

}  // namespace velmor
