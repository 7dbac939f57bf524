#include "data/mariadb/PackedRows.h"

#include <limits>
#include <utility>

namespace velmor {

namespace {

// An integer that a bare number holds as it is: no display width of its own and no
// decimals. Any other number keeps its value, width and all, in a column of values.
bool PlainInteger(const Value& v) {
  return v.IsInteger() && v.Decimals() == 0 && v.Width() == DefaultIntegerWidth(v.AsInteger());
}

bool Fits32(std::int64_t n) {
  return n >= std::numeric_limits<std::int32_t>::min() &&
         n <= std::numeric_limits<std::int32_t>::max();
}

// An arena is rebuilt only when this much of it is garbage, and most of it.
constexpr std::size_t kCollectAbove = std::size_t{1} << 20;

}  // namespace

PackedRows::PackedRows(const std::vector<Kind>& aKinds) {
  columns_.resize(aKinds.size());
  for (std::size_t c = 0; c < aKinds.size(); ++c)
    columns_[c].kind = aKinds[c];
}

// --- One column --------------------------------------------------------------------------------

std::size_t PackedRows::Column::Size() const {
  switch (kind) {
    case Kind::Integer32:
      return small.size();
    case Kind::Integer64:
      return wide.size();
    case Kind::Text:
      return spans.size();
    case Kind::Values:
      break;
  }
  return values.size();
}

Value PackedRows::Column::Cell(std::size_t nRow) const {
  switch (kind) {
    case Kind::Integer32:
      return nulls[nRow] ? Value() : Value(static_cast<long long>(small[nRow]));
    case Kind::Integer64:
      return nulls[nRow] ? Value() : Value(static_cast<long long>(wide[nRow]));
    case Kind::Text: {
      const Span s = spans[nRow];
      if (s.length == kNull) return Value();
      return Value(std::string_view(bytes.data() + s.offset, s.length));
    }
    case Kind::Values:
      break;
  }
  return values[nRow];
}

bool PackedRows::Column::Place(std::string_view s, Span& out) {
  // NOTE: a text as long as kNull would read as none; such a text goes to a column of values.
  if (s.size() >= kNull || bytes.size() + s.size() > std::numeric_limits<std::uint32_t>::max()) {
    return false;
  }
  out = {static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(s.size())};
  bytes.Append(s.data(), s.size());
  return true;
}

void PackedRows::Column::Collect() {
  if (garbage < kCollectAbove || garbage * 2 < bytes.size()) return;
  PlainArray<char> live;
  live.Reserve(bytes.size() - garbage);
  for (std::size_t r = 0; r < spans.size(); ++r) {
    Span& s = spans[r];
    if (s.length == kNull) continue;
    const auto offset = static_cast<std::uint32_t>(live.size());
    live.Append(bytes.data() + s.offset, s.length);
    s.offset = offset;
  }
  bytes = std::move(live);
  garbage = 0;
}

bool PackedRows::Column::Write(std::size_t nRow, const Value& xValue) {
  switch (kind) {
    case Kind::Integer32:
    case Kind::Integer64:
      if (xValue.IsNil()) {
        nulls[nRow] = true;
        return true;
      }
      if (!PlainInteger(xValue)) return false;
      if (kind == Kind::Integer32) {
        if (!Fits32(xValue.AsInteger())) return false;
        small[nRow] = static_cast<std::int32_t>(xValue.AsInteger());
      } else {
        wide[nRow] = xValue.AsInteger();
      }
      nulls[nRow] = false;
      return true;
    case Kind::Text: {
      if (!xValue.IsNil() && !xValue.IsText()) return false;
      Span placed{0, kNull};
      if (xValue.IsText() && !Place(xValue.AsText(), placed)) return false;
      // The old bytes stay in the arena until it is rebuilt.
      if (spans[nRow].length != kNull) garbage += spans[nRow].length;
      spans[nRow] = placed;
      Collect();
      return true;
    }
    case Kind::Values:
      break;
  }
  values[nRow] = xValue;
  return true;
}

bool PackedRows::Column::PushInteger(std::int64_t n) {
  if (kind == Kind::Integer32 && Fits32(n)) {
    small.push_back(static_cast<std::int32_t>(n));
  } else if (kind == Kind::Integer64) {
    wide.push_back(n);
  } else {
    return Push(Value(static_cast<long long>(n)));
  }
  nulls.push_back(false);
  return true;
}

bool PackedRows::Column::Push(const Value& xValue) {
  InsertNil(Size());
  if (Write(Size() - 1, xValue)) return true;
  Erase(Size() - 1);
  return false;
}

void PackedRows::Column::InsertNil(std::size_t nRow) {
  switch (kind) {
    case Kind::Integer32:
      small.Insert(nRow, 0);
      nulls.insert(nulls.begin() + static_cast<std::ptrdiff_t>(nRow), true);
      return;
    case Kind::Integer64:
      wide.Insert(nRow, 0);
      nulls.insert(nulls.begin() + static_cast<std::ptrdiff_t>(nRow), true);
      return;
    case Kind::Text:
      spans.Insert(nRow, Span{0, kNull});
      return;
    case Kind::Values:
      break;
  }
  values.insert(values.begin() + static_cast<std::ptrdiff_t>(nRow), Value());
}

void PackedRows::Column::Erase(std::size_t nRow) {
  switch (kind) {
    case Kind::Integer32:
      small.Erase(nRow);
      nulls.erase(nulls.begin() + static_cast<std::ptrdiff_t>(nRow));
      return;
    case Kind::Integer64:
      wide.Erase(nRow);
      nulls.erase(nulls.begin() + static_cast<std::ptrdiff_t>(nRow));
      return;
    case Kind::Text:
      if (spans[nRow].length != kNull) garbage += spans[nRow].length;
      spans.Erase(nRow);
      Collect();
      return;
    case Kind::Values:
      break;
  }
  values.erase(values.begin() + static_cast<std::ptrdiff_t>(nRow));
}

namespace {

// Moves the elements kept to the front, in order; answers how many were kept.
template <typename Array>
std::size_t Compact(Array& a, std::size_t n, const std::vector<bool>& aDrop) {
  std::size_t kept = 0;
  for (std::size_t r = 0; r < n; ++r) {
    if (r < aDrop.size() && aDrop[r]) continue;
    if (kept != r) a[kept] = std::move(a[r]);
    ++kept;
  }
  return kept;
}

}  // namespace

void PackedRows::Column::EraseRows(const std::vector<bool>& aDrop) {
  const std::size_t n = Size();
  switch (kind) {
    case Kind::Integer32:
      small.Truncate(Compact(small, n, aDrop));
      nulls.resize(Compact(nulls, n, aDrop));
      return;
    case Kind::Integer64:
      wide.Truncate(Compact(wide, n, aDrop));
      nulls.resize(Compact(nulls, n, aDrop));
      return;
    case Kind::Text:
      for (std::size_t r = 0; r < std::min(n, aDrop.size()); ++r) {
        if (aDrop[r] && spans[r].length != kNull) garbage += spans[r].length;
      }
      spans.Truncate(Compact(spans, n, aDrop));
      Collect();
      return;
    case Kind::Values:
      break;
  }
  values.resize(Compact(values, n, aDrop));
}

void PackedRows::Column::Widen(const Value& xNeeded) {
  const std::size_t n = Size();
  if (kind == Kind::Integer32 && PlainInteger(xNeeded)) {
    wide.Reserve(n);
    for (std::size_t r = 0; r < n; ++r)
      wide.push_back(small[r]);
    small = PlainArray<std::int32_t>();
    kind = Kind::Integer64;
    return;
  }
  std::vector<Value> all;
  all.reserve(n);
  for (std::size_t r = 0; r < n; ++r)
    all.push_back(Cell(r));
  *this = Column();
  values = std::move(all);
}

// --- Rows --------------------------------------------------------------------------------------

Value PackedRows::Get(std::size_t nRow, std::size_t nColumn) const {
  if (nRow >= rows_ || nColumn >= columns_.size()) return Value();
  return columns_[nColumn].Cell(nRow);
}

void PackedRows::Set(std::size_t nRow, std::size_t nColumn, const Value& xValue) {
  if (nRow >= rows_ || nColumn >= columns_.size()) return;
  Changed();
  Column& c = columns_[nColumn];
  if (c.Write(nRow, xValue)) return;
  // A wider form always holds it: 64-bit integers hold a plain integer, values anything.
  c.Widen(xValue);
  if (!c.Write(nRow, xValue)) {
    c.Widen(Value());
    static_cast<void>(c.Write(nRow, xValue));
  }
}

Value PackedRows::Row(std::size_t nRow) const {
  if (nRow >= rows_) return Value::NewArray();
  Value out = Value::NewArray(columns_.size());
  for (std::size_t c = 0; c < columns_.size(); ++c)
    out[c + 1] = columns_[c].Cell(nRow);
  return out;
}

void PackedRows::SetRow(std::size_t nRow, const Value& aRow) {
  for (std::size_t c = 0; c < columns_.size(); ++c)
    Set(nRow, c, c < aRow.Len() ? aRow[c + 1] : Value());
}

void PackedRows::Insert(std::size_t nRow, const Value& aRow) {
  if (nRow > rows_) nRow = rows_;
  for (Column& c : columns_)
    c.InsertNil(nRow);
  ++rows_;
  Changed();
  SetRow(nRow, aRow);
}

void PackedRows::Erase(std::size_t nRow) {
  if (nRow >= rows_) return;
  for (Column& c : columns_)
    c.Erase(nRow);
  --rows_;
  Changed();
}

void PackedRows::EraseRows(const std::vector<bool>& aDrop) {
  std::size_t dropped = 0;
  for (std::size_t r = 0; r < std::min(rows_, aDrop.size()); ++r)
    dropped += aDrop[r] ? 1 : 0;
  if (dropped == 0) return;
  for (Column& c : columns_)
    c.EraseRows(aDrop);
  rows_ -= dropped;
  Changed();
}

namespace {

template <typename T>
void Reorder(PlainArray<T>& a, const std::vector<std::uint32_t>& aOrder) {
  PlainArray<T> out;
  out.Reserve(aOrder.size());
  for (const std::uint32_t from : aOrder)
    out.push_back(a[from]);
  a = std::move(out);
}

template <typename T>
void Reorder(std::vector<T>& a, const std::vector<std::uint32_t>& aOrder) {
  std::vector<T> out;
  out.reserve(aOrder.size());
  for (const std::uint32_t from : aOrder)
    out.push_back(std::move(a[from]));
  a = std::move(out);
}

}  // namespace

void PackedRows::Permute(const std::vector<std::uint32_t>& aOrder) {
  if (aOrder.size() != rows_) return;
  for (Column& c : columns_) {
    switch (c.kind) {
      case Kind::Integer32:
        Reorder(c.small, aOrder);
        Reorder(c.nulls, aOrder);
        break;
      case Kind::Integer64:
        Reorder(c.wide, aOrder);
        Reorder(c.nulls, aOrder);
        break;
      case Kind::Text:
        // The texts stay where they are in the arena; only where each row finds its text moves.
        Reorder(c.spans, aOrder);
        break;
      case Kind::Values:
        Reorder(c.values, aOrder);
        break;
    }
  }
  Changed();
}

// --- Appending while reading ------------------------------------------------------------------

void PackedRows::AppendNull(std::size_t nColumn) {
  // Every form holds a cell without a value.
  static_cast<void>(columns_[nColumn].Push(Value()));
}

void PackedRows::AppendInteger(std::size_t nColumn, std::int64_t n) {
  Column& c = columns_[nColumn];
  if (c.PushInteger(n)) return;
  c.Widen(Value(static_cast<long long>(n)));
  static_cast<void>(c.PushInteger(n));
}

void PackedRows::AppendText(std::size_t nColumn, std::string_view s) {
  Column& c = columns_[nColumn];
  Span placed;
  if (c.kind == Kind::Text && c.Place(s, placed)) {
    c.spans.push_back(placed);
    return;
  }
  AppendValue(nColumn, Value(s));
}

void PackedRows::AppendValue(std::size_t nColumn, const Value& xValue) {
  Column& c = columns_[nColumn];
  if (c.Push(xValue)) return;
  c.Widen(xValue);
  if (!c.Push(xValue)) {
    c.Widen(Value());
    static_cast<void>(c.Push(xValue));
  }
}

}  // namespace velmor
