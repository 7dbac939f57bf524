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
// Rows and columns are counted from 0 here. Get and Row make new values; writing
// into them does not reach the rows held (Set, SetRow do).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Value.h"

namespace velmor {

// A growing array of plain values (numbers, offsets, bytes) that grows in place where it
// can: large arrays are mapped memory, which the allocator moves to a bigger mapping
// without copying and without leaving the old room behind in the heap. A vector that
// doubles leaves its earlier buffers resident, a third more than the rows themselves.
template <typename T>
class PlainArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  PlainArray() = default;
  PlainArray(PlainArray&& other) noexcept { Swap(other); }
  PlainArray& operator=(PlainArray&& other) noexcept {
    PlainArray gone;
    gone.Swap(other);
    Swap(gone);
    return *this;
  }
  PlainArray(const PlainArray&) = delete;
  PlainArray& operator=(const PlainArray&) = delete;
  ~PlainArray() { std::free(data_); }

  std::size_t size() const { return size_; }
  const T* data() const { return data_; }
  T& operator[](std::size_t n) { return data_[n]; }
  const T& operator[](std::size_t n) const { return data_[n]; }

  void push_back(T x) {
    if (size_ == capacity_) Grow(size_ + 1);
    data_[size_++] = x;
  }
  void Append(const T* p, std::size_t n) {
    if (n == 0) return;
    if (size_ + n > capacity_) Grow(size_ + n);
    std::memcpy(data_ + size_, p, n * sizeof(T));
    size_ += n;
  }
  void Insert(std::size_t at, T x) {
    if (size_ == capacity_) Grow(size_ + 1);
    std::memmove(data_ + at + 1, data_ + at, (size_ - at) * sizeof(T));
    data_[at] = x;
    ++size_;
  }
  void Erase(std::size_t at) {
    std::memmove(data_ + at, data_ + at + 1, (size_ - at - 1) * sizeof(T));
    --size_;
  }
  void Reserve(std::size_t n) {
    if (n > capacity_) Resize(n);
  }
  // Keeps the first n elements.
  void Truncate(std::size_t n) {
    if (n < size_) size_ = n;
  }

 private:
  void Grow(std::size_t nAtLeast) { Resize(std::max(nAtLeast, capacity_ * 2 + 16)); }
  void Resize(std::size_t nCapacity) {
    void* p = std::realloc(data_, nCapacity * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    data_ = static_cast<T*>(p);
    capacity_ = nCapacity;
  }
  void Swap(PlainArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  T* data_{nullptr};
  std::size_t size_{0};
  std::size_t capacity_{0};
};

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
  // Removes every row whose element of aDrop is true (aDrop has one per row, or fewer:
  // the rows past it stay), in one pass however many go.
  void EraseRows(const std::vector<bool>& aDrop);

  // Whole-number cells read without making a value: true with nOut set when the cell holds
  // an integer.
  bool IntegerAt(std::size_t nRow, std::size_t nColumn, std::int64_t& nOut) const;
  // The form column nColumn is in now (Values outside the columns).
  Kind KindOf(std::size_t nColumn) const {
    return nColumn < columns_.size() ? columns_[nColumn].kind : Kind::Values;
  }
  // The bytes of a cell of a column in Text form, without making a value: false for a cell
  // without one (or another form).
  bool TextAt(std::size_t nRow, std::size_t nColumn, std::string_view& out) const;
  // The rows put in a new order: row i becomes the row that was row aOrder[i] (aOrder
  // holds each row once).
  void Permute(const std::vector<std::uint32_t>& aOrder);
  // Changes with every change of the rows held, never coming back to an earlier number,
  // not even in other rows: what is derived from the rows stays good while it stays.
  std::uint64_t Generation() const { return generation_; }

  // --- Appending a row while reading: one call per column, in column order, then EndRow.
  void AppendNull(std::size_t nColumn);
  void AppendInteger(std::size_t nColumn, std::int64_t n);
  void AppendText(std::size_t nColumn, std::string_view s);
  void AppendValue(std::size_t nColumn, const Value& xValue);
  void EndRow() {
    ++rows_;
    Changed();
  }

  // Texts: where a row's bytes lie in the arena; kNull as length for no value.
  struct Span {
    std::uint32_t offset;
    std::uint32_t length;
  };
  static constexpr std::uint32_t kNull = 0xFFFFFFFF;
  // The texts of a column in Text form read in place, for a walk through many rows. Good
  // until the rows change.
  class TextView {
   public:
    std::size_t Rows() const { return rows_; }
    // False for a cell without a value.
    bool At(std::size_t nRow, std::string_view& out) const {
      const Span s = spans_[nRow];
      if (s.length == kNull) return false;
      out = std::string_view(bytes_ + s.offset, s.length);
      return true;
    }

   private:
    friend class PackedRows;
    const Span* spans_{nullptr};
    const char* bytes_{nullptr};
    std::size_t rows_{0};
  };
  // None (no rows) for a column in another form.
  TextView TextsOf(std::size_t nColumn) const {
    TextView v;
    if (nColumn >= columns_.size() || columns_[nColumn].kind != Kind::Text) return v;
    v.spans_ = columns_[nColumn].spans.data();
    v.bytes_ = columns_[nColumn].bytes.data();
    v.rows_ = rows_;
    return v;
  }

 private:
  struct Column {
    Kind kind{Kind::Values};
    PlainArray<std::int32_t> small;  // Integer32
    PlainArray<std::int64_t> wide;   // Integer64
    std::vector<bool> nulls;         // Integer32, Integer64: the cell holds no value
    PlainArray<Span> spans;          // Text
    PlainArray<char> bytes;          // Text: the arena
    std::size_t garbage{0};          // Text: arena bytes that no row points at any more
    std::vector<Value> values;       // Values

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
    void EraseRows(const std::vector<bool>& aDrop);
    // Turns the column into a form that holds xNeeded: 64-bit integers for a 32-bit
    // column given a wider plain integer, else values.
    void Widen(const Value& xNeeded);
    // Texts: the bytes put into the arena; false when the 32-bit offsets cannot reach them.
    bool Place(std::string_view s, Span& out);
    // Rebuilds the arena without its garbage once garbage is most of it.
    void Collect();
  };

  void Changed() { generation_ = ++lastGeneration_; }

  std::vector<Column> columns_;
  std::size_t rows_{0};
  // NOTE: one count for all rows of the program (on its one thread), so that rows moved
  // into the place of others never bring back a number seen there before.
  inline static std::uint64_t lastGeneration_{0};
  std::uint64_t generation_{++lastGeneration_};
};

inline bool PackedRows::TextAt(std::size_t nRow, std::size_t nColumn, std::string_view& out) const {
  if (nRow >= rows_ || nColumn >= columns_.size()) return false;
  const Column& c = columns_[nColumn];
  if (c.kind != Kind::Text) return false;
  const Span s = c.spans[nRow];
  if (s.length == kNull) return false;
  out = std::string_view(c.bytes.data() + s.offset, s.length);
  return true;
}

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
