#include "data/mem/MemRecords.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/Dates.h"
#include "core/Log.h"
#include "core/Platform.h"
#include "core/Settings.h"
#include "core/TextHelpers.h"
#include "core/ToString.h"
#include "data/dataset/DataBrowse.h"
#include "data/dataset/DataField.h"
#include "data/dataset/DataSet.h"
#include "data/expr/ExpCondition.h"
#include "data/expr/ExpText.h"
#include "data/mem/MemDataSet.h"

namespace velmor {

namespace {

constexpr const char* kFilterError = "Quintor-TMemDataSet: Filter error";
constexpr const char* kLocateError = "Quintor-TMemDataSet: Locate error";
constexpr const char* kSortError = "QUINTOR TMemDataSet:Sort() Error (invalid expression)";

std::vector<std::string_view> Split(std::string_view cText, char cSeparator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = cText.find(cSeparator, start);
    pieces.push_back(
        cText.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return pieces;
}

std::vector<std::string_view> Words(std::string_view cText) {
  std::vector<std::string_view> words;
  for (std::string_view piece : Split(cText, ' ')) {
    if (!piece.empty()) words.push_back(piece);
  }
  return words;
}

// The leading number of a text, as the language's Val reads it: blanks, a sign, digits;
// anything else ends it (a text without digits reads 0).
long long LeadingNumber(std::string_view cText) {
  std::size_t i = cText.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  bool negative = false;
  if (cText[i] == '-' || cText[i] == '+') {
    negative = cText[i] == '-';
    ++i;
  }
  long long n = 0;
  for (; i < cText.size() && std::isdigit(static_cast<unsigned char>(cText[i])); ++i) {
    if (n < 100000000) n = n * 10 + (cText[i] - '0');
  }
  return negative ? -n : n;
}

bool BeginsWithNumber(std::string_view cText) {
  std::size_t i = cText.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  if (cText[i] == '-' || cText[i] == '+') ++i;
  return i < cText.size() && std::isdigit(static_cast<unsigned char>(cText[i]));
}

// --- Sort order --------------------------------------------------------------------------------

// How a value takes part in a sort order.
enum class OrderClass : std::uint8_t { Text, Number, Date, DateTime, Logical, None };

OrderClass ClassOf(const Value& v) {
  switch (v.Kind()) {
    case ValueKind::Text:
      return OrderClass::Text;
    case ValueKind::Integer:
    case ValueKind::Double:
      return OrderClass::Number;
    case ValueKind::Date:
      return OrderClass::Date;
    case ValueKind::DateTime:
      return OrderClass::DateTime;
    case ValueKind::Logical:
      return OrderClass::Logical;
    default:
      return OrderClass::None;
  }
}

// A number as 20 characters whose byte order is the order of the values: six decimals,
// "-" or "0" in front, and the digits of a negative number mirrored (0 <-> 9, "." -> ";")
// so that a larger magnitude sorts lower.
std::string NumberOrderText(double d) {
  const std::string fixed = FixedDecimals(d, 6);
  std::string text =
      fixed.size() <= 20 ? std::string(20 - fixed.size(), ' ') + fixed : std::string(20, '*');
  const bool negative = d < 0;
  text[0] = negative ? '-' : '0';
  for (std::size_t i = 1; i < text.size(); ++i) {
    char& c = text[i];
    if (c == ' ' || c == '-') c = '0';
    if (negative) c = static_cast<char>(105 - static_cast<unsigned char>(c));
  }
  return text;
}

// The text by which values of different kinds in one column are ordered against each
// other.
std::string OrderText(const Value& v) {
  switch (ClassOf(v)) {
    case OrderClass::Text:
      return v.Text();
    case OrderClass::Number:
      return NumberOrderText(v.AsDouble());
    case OrderClass::Date:
    case OrderClass::DateTime:
      return DToS(v.AsDate());
    case OrderClass::Logical:
      return v.AsLogical() ? "1" : "0";
    case OrderClass::None:
      return {};
  }
  return {};
}

// Byte order (Windows-1252 codes); a text that is the beginning of the other is the
// smaller.
int CompareBytes(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  if (n > 0) {
    const int c = std::memcmp(a.data(), b.data(), n);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

template <class T>
int Three(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareNumbers(const Value& a, const Value& b) {
  if (a.IsInteger() && b.IsInteger()) return Three(a.AsInteger(), b.AsInteger());
  const double x = a.AsDouble();
  const double y = b.AsDouble();
  const bool nx = std::isnan(x);
  const bool ny = std::isnan(y);
  if (nx || ny) return nx == ny ? 0 : (nx ? -1 : 1);
  return Three(x, y);
}

// The order of two values of one column. Values of one kind compare by value (texts by
// their bytes); values of different kinds by their order texts.
int CompareForSort(const Value& a, const Value& b) {
  const OrderClass ca = ClassOf(a);
  const OrderClass cb = ClassOf(b);
  if (ca != cb) return CompareBytes(OrderText(a), OrderText(b));
  switch (ca) {
    case OrderClass::Text:
      return CompareBytes(a.AsText(), b.AsText());
    case OrderClass::Number:
      return CompareNumbers(a, b);
    case OrderClass::Date:
      return Three(a.AsDate(), b.AsDate());
    case OrderClass::DateTime:
      return Three(a.AsDateTime(), b.AsDateTime());
    case OrderClass::Logical:
      return Three(a.AsLogical(), b.AsLogical());
    case OrderClass::None:
      return 0;
  }
  return 0;
}

// The position (1-based) of the very array row in rows, 0 when it is not there. nHint is
// tried first.
std::size_t FindRow(const ValueArray& rows, const Value& row, std::size_t nHint) {
  if (nHint >= 1 && nHint <= rows.size() && rows[nHint - 1].SameArray(row)) return nHint;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].SameArray(row)) return i + 1;
  }
  return 0;
}

Value DeepCopy(const Value& v) {
  if (!v.IsArray()) return v;
  const std::size_t n = v.Len();
  Value copy = Value::NewArray(n);
  for (std::size_t i = 1; i <= n; ++i)
    copy[i] = DeepCopy(v[i]);
  return copy;
}

// The condition a filter bar column without a template of its own gets, with "%" where
// the filter text goes; the filter text adjusted for it. Empty for a type that cannot be
// filtered this way.
std::string ColumnTemplate(const TDataField& oField, std::string& cFilter) {
  const std::string& name = oField.cDbfName;
  std::string out = "( " + name + " != NIL .AND. ";
  const std::string type = oField.cType.empty() ? std::string() : oField.cType.substr(0, 1);
  if (type == "C" || type == "M") {
    cFilter = UpperText(cFilter);
    const bool leading = !cFilter.empty() && cFilter.front() == '%';
    const bool trailing = cFilter.size() > (leading ? 1u : 0u) && cFilter.back() == '%';
    if (leading) cFilter.erase(0, 1);
    if (trailing) cFilter.pop_back();
    // NOTE: names such as D'Ávila are common; a filter text holding the single quote is
    // written between double quotes so it stays one literal.
    const bool doubleQuoted =
        cFilter.find('\'') != std::string::npos && cFilter.find('"') == std::string::npos;
    const std::string literal = doubleQuoted ? "\"%\"" : "'%'";
    const std::string length = std::to_string(cFilter.size());
    if (leading && !trailing) {
      out += "Right( Upper( " + name + " ), " + length + " )  == " + literal + ")";
    } else if (trailing && !leading) {
      out += "Left( Upper( " + name + " ), " + length + " ) == " + literal + ")";
    } else {
      out += literal + " $ Upper( " + name + " ) )";
    }
    return out;
  }
  if (type == "N") {
    const bool compared = !cFilter.empty() && (cFilter.front() == '<' || cFilter.front() == '>');
    out += name + (compared ? " " : " = ") + "% )";
    return out;
  }
  if (type == "D") {
    if (!cFilter.empty() && (cFilter.front() == '<' || cFilter.front() == '>')) {
      std::size_t signLength = (cFilter.size() > 1 && cFilter[1] == '=') ? 2 : 1;
      const std::string sign = cFilter.substr(0, signLength);
      cFilter.erase(0, signLength);
      out += name + " " + sign + " Ctod( '%' ) )";
    } else {
      out += name + " = Ctod( '%' ) )";
    }
    return out;
  }
  if (type == "L") {
    cFilter = UpperText(cFilter);
    out += name + " == ( Left( '%', 1 ) != 'N' ) )";
    return out;
  }
  return {};
}

// Every "%" of the template replaced by the filter text, in one pass.
std::string FillTemplate(std::string_view cTemplate, std::string_view cFilter) {
  std::string out;
  for (const char c : cTemplate) {
    if (c == '%') {
      out += cFilter;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// --- Column descriptions -------------------------------------------------------------------------

Value EmptyValueOf(std::string_view cType) {
  const char c = cType.empty() ? '\0' : UpperAscii(cType[0]);
  switch (c) {
    case 'C':
    case 'M':
      return Value("");
    case 'N':
      return Value(0);
    case 'L':
      return Value(false);
    case 'D':
      return Value::Date(0);
    case 'T':
      return Value::DateTime(0);
    case 'A':
      return Value::NewArray();
    case 'B':
      return Value::Callback([](std::span<const Value>) { return Value(); });
    default:
      return Value();
  }
}

FieldDescription InferredColumn(std::string cName, const Value& xFirst) {
  FieldDescription d;
  d.cName = std::move(cName);
  d.nSQLType = Value(0);
  switch (xFirst.Kind()) {
    case ValueKind::Integer:
    case ValueKind::Double:
      d.cType = 'N';
      d.nLen = 15;
      d.nDec = Settings().nDecimals;
      d.DefValue = Value(0);
      break;
    case ValueKind::Date:
      d.cType = 'D';
      d.nLen = 8;
      d.DefValue = Value::Date(0);
      break;
    case ValueKind::Logical:
      d.cType = 'L';
      d.nLen = 1;
      d.DefValue = Value(false);
      break;
    default:
      d.cType = 'C';
      d.nLen = 65535;
      d.DefValue = Value("");
      break;
  }
  d.nSQLLen = d.nLen;
  d.nSQLDec = d.nDec;
  d.lAllowsNull = true;
  d.lEditable = true;
  d.lAutoInc = false;
  d.lPrimaryKey = false;
  return d;
}

// --- The data ------------------------------------------------------------------------------------

void TMemRecords::SetData(const Value& aData, const Value& aNames) {
  data_ = aData.IsArray() ? aData : Value::NewArray();
  work_ = data_;
  names_ = aNames.IsArray() ? aNames : Value::NewArray();
}

Value TMemRecords::CurrentRow() const {
  if (!pos_.HasRow()) return Value();
  return std::as_const(work_)[static_cast<std::size_t>(pos_.Recno())];
}

long long TMemRecords::OrgRecno() const {
  if (!pos_.HasRow()) return 1;
  const Value& number = std::as_const(
      work_)[static_cast<std::size_t>(pos_.Recno())][static_cast<std::size_t>(fieldCount_) + 1];
  return number.IsNumber() ? number.AsInteger() : 1;
}

std::vector<std::string> TMemRecords::DbfNames() const {
  std::vector<std::string> names;
  if (oDataSet != nullptr && oDataSet->FieldCount() > 0) {
    for (const auto& f : oDataSet->aFields())
      names.push_back(f->cDbfName);
  } else {
    for (const FieldDescription& d : aStruct)
      names.push_back(DbfName(d.cName));
  }
  return names;
}

// --- Opening and structure ---------------------------------------------------------------------

bool TMemRecords::Open() {
  pos_.Reset();
  onAppend_ = false;
  buffer_ = Value();
  editedRow_ = Value();
  DbStruct();
  PutRecnoCol();
  GetWorkData();
  return true;
}

bool TMemRecords::Close() {
  data_ = Value::NewArray();
  work_ = data_;
  names_ = Value::NewArray();
  aStruct.clear();
  pos_.Reset();
  fieldCount_ = 0;
  sortExp_ = Value();
  filter_.clear();
  onAppend_ = false;
  buffer_ = Value();
  editedRow_ = Value();
  return true;
}

void TMemRecords::DbStruct() {
  if (aStruct.empty()) {
    if (oDataSet != nullptr && oDataSet->FieldCount() > 0) {
      UpdStruct();
      return;
    }
    const Value& data = data_;
    const std::size_t rows = data.Len();
    const std::size_t columns = rows > 0 ? data[1].Len() : 0;
    for (std::size_t c = 1; c <= columns; ++c) {
      const Value& given = std::as_const(names_)[c];
      std::string name = (given.IsText() && !given.AsText().empty())
                             ? given.Text()
                             : "Field # " + std::to_string(c);
      Value first;
      for (std::size_t r = 1; r <= rows; ++r) {
        const Value& v = data[r][c];
        if (!v.IsNil()) {
          first = v;
          break;
        }
      }
      aStruct.push_back(InferredColumn(std::move(name), first));
    }
  }
  fieldCount_ = static_cast<int>(aStruct.size());
}

void TMemRecords::UpdStruct() {
  aStruct.clear();
  if (oDataSet != nullptr) {
    for (const auto& f : oDataSet->aFields())
      aStruct.push_back(f->Description());
  }
  fieldCount_ = static_cast<int>(aStruct.size());
}

void TMemRecords::PutRecnoCol() {
  const std::size_t count = data_.Len();
  const std::size_t columns = static_cast<std::size_t>(fieldCount_);
  if (count == 0 || std::as_const(data_)[1].Len() > columns) return;
  ValueArray& rows = data_.Items();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Value& row = rows[i];
    if (!row.IsArray()) continue;
    // NOTE: one Resize, not a pad and an Append: a row that must leave its block then gets
    // exactly the room it needs.
    if (row.Len() <= columns) row.Resize(columns + 1);
    row[columns + 1] = Value(static_cast<long long>(i + 1));
  }
}

bool TMemRecords::Matches(TRowCondition& oCondition, const Value& row) {
  // NOTE: the condition reads the row's elements in place, wherever they live; copying
  // them out would write to every text's reference count and nearly double a search.
  return oCondition.Matches(row.Elements());
}

std::vector<TMemRecords::SortColumn> TMemRecords::SortColumns() const {
  std::vector<SortColumn> columns;
  auto add = [&columns](long long n) {
    if (n != 0) {
      columns.push_back({static_cast<std::size_t>(n < 0 ? -n : n), n < 0});
    }
  };
  if (sortExp_.IsText()) {
    for (std::string_view piece : Split(sortExp_.AsText(), ','))
      add(LeadingNumber(piece));
  } else if (sortExp_.IsArray()) {
    for (std::size_t i = 1; i <= sortExp_.Len(); ++i)
      add(sortExp_[i].AsInteger());
  }
  return columns;
}

void TMemRecords::UseData() {
  const long long recno = OrgRecno();
  const Value current = CurrentRow();
  work_ = data_;
  std::size_t at = 1;
  if (current.IsArray()) {
    at = FindRow(data_.Items(), current, static_cast<std::size_t>(recno > 0 ? recno : 0));
    if (at == 0) at = 1;
  }
  pos_.SetRows(static_cast<long long>(data_.Len()), static_cast<long long>(at));
}

bool TMemRecords::FilterRows(const ValueArray& rows, bool lByIndex,
                             std::vector<std::size_t>* aIndex, std::vector<Value>* aRows,
                             ValueArray* aPrevious) {
  TRowCondition condition(kFilterError);
  if (condition.Prepare(filter_, FieldPairs(DbfNames()), ExpUse::Filter)) {
    // NOTE: room for every row up front: only the part the kept rows fill is ever
    // touched, and the rows kept are never moved again as the array grows.
    if (lByIndex) {
      aIndex->reserve(rows.size());
    } else {
      aRows->reserve(rows.size());
    }
    // NOTE: the working set being replaced holds each row it showed. Let go afterwards,
    // those rows would all be read from memory once more, long after this pass had them
    // at hand: a third of the time of filtering a million rows again. An earlier filter's
    // set is in the data's order, so each of its rows is let go as the pass reaches it
    // (within the block of rows just tested); whatever it holds beyond that goes with it
    // at the end. A row it held that is kept again moves over to the new set as it is: its
    // reference count is not written twice, and a filter set again over the same rows
    // writes to none of them.
    Value* held = aPrevious != nullptr ? aPrevious->data() : nullptr;
    const std::size_t heldCount = aPrevious != nullptr ? aPrevious->size() : 0;
    std::size_t previous = 0;  // the old set's next row
    std::size_t passed = 0;    // the rows before this one need no comparing with it
    const auto heldNext = [&](std::size_t i) {
      return previous < heldCount && held[previous].SameArray(rows[i]);
    };
    // Lets go of the old set's rows among the rows from passed up to end.
    const auto passTo = [&](std::size_t end) {
      for (; passed < end && previous < heldCount; ++passed) {
        if (held[previous].SameArray(rows[passed])) {
          const Value letGo = std::move(held[previous++]);
        }
      }
      passed = std::max(passed, end);
    };
    constexpr std::size_t kChunk = 256;
    bool matched[kChunk];
    std::uint32_t kept[kChunk];
    const std::span<const Value> all(rows);
    for (std::size_t start = 0; start < rows.size() && !condition.lFailed(); start += kChunk) {
      const std::size_t n = std::min(kChunk, rows.size() - start);
      condition.MatchEach(all.subspan(start, n), matched);
      // NOTE: the rows kept are listed without a branch on each answer, which no predictor
      // gets right for a mix of rows; what follows loops over the kept rows only, and its
      // branches nearly always go the same way.
      std::size_t nKept = 0;
      for (std::size_t k = 0; k < n; ++k) {
        kept[nKept] = static_cast<std::uint32_t>(k);
        nKept += matched[k] ? 1 : 0;
      }
      for (std::size_t j = 0; j < nKept; ++j) {
        const std::size_t i = start + kept[j];
        // The old set's rows in between have been dropped: when its next row is not this
        // one, they are looked for among the rows passed since the last row kept.
        if (!heldNext(i)) passTo(i);
        Value* from = heldNext(i) ? &held[previous++] : nullptr;
        passed = i + 1;
        if (lByIndex) {
          aIndex->push_back(i);
          if (from != nullptr) {
            const Value letGo = std::move(*from);
          }
        } else if (from != nullptr) {
          aRows->push_back(std::move(*from));
        } else {
          aRows->push_back(rows[i]);
        }
      }
      passTo(start + n);
    }
  }
  if (!condition.lFailed()) return true;
  aIndex->clear();
  aRows->clear();
  return false;
}

std::vector<Value> TMemRecords::SortedRows(const ValueArray& rows,
                                           const std::vector<SortColumn>& columns,
                                           const std::vector<std::size_t>* aIndex) {
  // Each entry carries the cell of the first sort column, so that most comparisons read
  // it without going through the row; when that column holds only texts, the entry holds
  // the text's bytes themselves.
  struct Entry {
    const Value* key;
    std::string_view text;
    std::size_t index;
  };
  std::vector<Entry> entries;
  const std::size_t n = aIndex == nullptr ? rows.size() : aIndex->size();
  entries.reserve(n);
  const std::size_t firstColumn = columns.front().nColumn;
  bool allText = true;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = aIndex == nullptr ? k : (*aIndex)[k];
    const Value* key = &rows[i][firstColumn];
    if (ClassOf(*key) == OrderClass::Text) {
      entries.push_back({key, key->AsText(), i});
    } else {
      allText = false;
      entries.push_back({key, {}, i});
    }
  }
  const bool firstDescending = columns.front().lDescending;
  const auto rest = [&rows, &columns](const Entry& a, const Entry& b) {
    for (std::size_t j = 1; j < columns.size(); ++j) {
      const std::size_t col = columns[j].nColumn;
      const int c = CompareForSort(rows[a.index][col], rows[b.index][col]);
      if (c != 0) return columns[j].lDescending ? c > 0 : c < 0;
    }
    return false;
  };
  if (allText) {
    std::stable_sort(entries.begin(), entries.end(),
                     [&rest, firstDescending](const Entry& a, const Entry& b) {
                       const int c = CompareBytes(a.text, b.text);
                       if (c != 0) return firstDescending ? c > 0 : c < 0;
                       return rest(a, b);
                     });
  } else {
    std::stable_sort(entries.begin(), entries.end(),
                     [&rest, firstDescending](const Entry& a, const Entry& b) {
                       const int c = CompareForSort(*a.key, *b.key);
                       if (c != 0) return firstDescending ? c > 0 : c < 0;
                       return rest(a, b);
                     });
  }
  std::vector<Value> sorted;
  sorted.reserve(n);
  for (const Entry& e : entries)
    sorted.push_back(rows[e.index]);
  return sorted;
}

bool TMemRecords::GetWorkData() {
  if (sortExp_.IsNil() && IsBlankText(filter_)) {
    UseData();
    return true;
  }

  // NOTE: the busy flag lets pending window messages through as it goes up and down: here,
  // before anything is taken from the rows, and at the end, after the working set is
  // complete; never in between, so a handler that runs then sees a consistent store.
  BusyScope busy;
  // Taken after the messages went through: a handler may have moved or changed the rows.
  const Value current = CurrentRow();
  const std::vector<SortColumn> columns = SortColumns();
  const ValueArray& rows = data_.Items();

  // The rows kept by the filter: by their index in the data when they are to be sorted;
  // otherwise the rows themselves, taken while the filter has them at hand. A failed
  // filter shows every row.
  std::vector<std::size_t> keptIndex;
  std::vector<Value> kept;
  const bool filtered = !IsBlankText(filter_);
  Value previous;
  if (!work_.SameArray(data_) && work_.HeldOnlyHere()) previous = std::exchange(work_, data_);
  const bool ok = !filtered || FilterRows(rows, !columns.empty(), &keptIndex, &kept,
                                          previous.IsArray() ? &previous.Items() : nullptr);
  const bool all = !filtered || !ok;
  if (!columns.empty()) {
    kept = SortedRows(rows, columns, all ? nullptr : &keptIndex);
  } else if (all) {
    kept.assign(rows.begin(), rows.end());
  }

  std::size_t at = 0;
  if (current.IsArray()) {
    at = FindRow(kept, current, 0);
    if (at == 0) at = 1;
  } else {
    at = kept.empty() ? 1 : kept.size();
  }
  work_ = Value::ArrayOf(std::move(kept));
  pos_.SetRows(static_cast<long long>(work_.Len()), static_cast<long long>(at));
  return ok;
}

// --- Values of the current row -------------------------------------------------------------------

Value TMemRecords::FieldGet(int nField, bool lStored) {
  if (nField < 1 || nField > fieldCount_) return Value();
  const std::size_t n = static_cast<std::size_t>(nField);
  if (onAppend_ && !lStored) return std::as_const(buffer_)[n];
  if (!pos_.HasRow()) return Value();
  return std::as_const(work_)[static_cast<std::size_t>(pos_.Recno())][n];
}

Value TMemRecords::FieldPut(int nField, const Value& xValue) {
  if (nField < 1 || nField > fieldCount_) return xValue;
  const std::size_t n = static_cast<std::size_t>(nField);
  if (onAppend_) {
    if (buffer_.IsArray()) {
      if (buffer_.Len() < n) buffer_.Resize(n);
      buffer_[n] = xValue;
    }
    return xValue;
  }
  if (pos_.HasRow()) {
    Value& row = work_[static_cast<std::size_t>(pos_.Recno())];
    if (row.IsArray() && n <= row.Len()) row[n] = xValue;
  }
  return xValue;
}

// --- Editing ---------------------------------------------------------------------------------

void TMemRecords::AddNew() {
  buffer_ = (oDataSet != nullptr && oDataSet->aRecord().IsArray())
                ? oDataSet->aRecord()
                : Value::NewArray(static_cast<std::size_t>(fieldCount_));
  onAppend_ = true;
}

void TMemRecords::Edit() {
  // NOTE: Cancel restores this very row. The dataset finds the edited row again by its
  // position, and a sort or filter set during the edit may have put another row there.
  editedRow_ = CurrentRow();
}

bool TMemRecords::Update() {
  if (!onAppend_) {
    editedRow_ = Value();
    return true;
  }
  const std::size_t columns = static_cast<std::size_t>(fieldCount_);
  Value row = Value::NewArray(columns + 1);
  for (std::size_t i = 1; i <= columns; ++i)
    row[i] = std::as_const(buffer_)[i];
  row[columns + 1] = Value(static_cast<long long>(data_.Len() + 1));
  const bool separate = !work_.SameArray(data_);
  data_.Append(row);
  if (separate) work_.Append(row);
  const long long count = static_cast<long long>(work_.Len());
  pos_.SetRows(count, count);
  onAppend_ = false;
  buffer_ = Value();
  return true;
}

void TMemRecords::Cancel() {
  if (onAppend_) {
    onAppend_ = false;
    buffer_ = Value();
    return;
  }
  if (oDataSet == nullptr || oDataSet->eEditState() != TDataSet::EditState::kEdit) return;
  Value row = editedRow_.IsArray() ? editedRow_ : CurrentRow();
  editedRow_ = Value();
  if (!row.IsArray()) return;
  const Value& saved = oDataSet->aRecord();
  const std::size_t n = std::min({static_cast<std::size_t>(fieldCount_), saved.Len(), row.Len()});
  for (std::size_t i = 1; i <= n; ++i)
    row[i] = saved[i];
}

bool TMemRecords::Delete() {
  // NOTE: at the end position there is no current row; removing "the row at Recno" there
  // would take another row.
  if (!pos_.HasRow()) return false;
  const Value row = CurrentRow();
  const std::size_t numberColumn = static_cast<std::size_t>(fieldCount_) + 1;
  const bool separate = !work_.SameArray(data_);

  ValueArray& rows = data_.Items();
  // In a separate working set the row is found in the data by its number (checked, since
  // the caller may have reordered the array).
  const Value& number = row[numberColumn];
  const std::size_t at =
      !separate ? static_cast<std::size_t>(pos_.Recno())
                : FindRow(rows, row,
                          number.IsNumber() ? static_cast<std::size_t>(number.AsInteger()) : 0);
  if (at > 0) {
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(at - 1));
    for (std::size_t i = at - 1; i < rows.size(); ++i) {
      Value& following = rows[i];
      if (following.IsArray() && following.Len() >= numberColumn) {
        following[numberColumn] = Value(static_cast<long long>(i + 1));
      }
    }
  }
  if (separate) {
    ValueArray& work = work_.Items();
    work.erase(work.begin() + static_cast<std::ptrdiff_t>(pos_.Recno() - 1));
  }
  if (editedRow_.SameArray(row)) editedRow_ = Value();
  pos_.SetRows(static_cast<long long>(work_.Len()), pos_.Recno());
  return true;
}

void TMemRecords::Zap() {
  data_.Resize(0);
  work_ = data_;
  pos_.Reset();
  editedRow_ = Value();
}

// --- Searching, filtering, ordering ----------------------------------------------------------

bool TMemRecords::Locate(std::string_view cExpr, bool lContinue) {
  TRowCondition condition(kLocateError);
  if (!condition.Prepare(cExpr, FieldPairs(DbfNames()), ExpUse::Locate)) return false;
  const ValueArray& rows = work_.Items();
  const std::size_t start = lContinue ? static_cast<std::size_t>(pos_.Recno()) : 0;
  bool found = false;
  for (std::size_t i = start; i < rows.size(); ++i) {
    if (Matches(condition, rows[i])) {
      pos_.Goto(static_cast<long long>(i + 1));
      found = true;
      break;
    }
    if (condition.lFailed()) break;
  }
  return found;
}

std::string TMemRecords::Filter(std::optional<std::string_view> cExpr) {
  std::string previous = filter_;
  if (cExpr.has_value()) {
    filter_ = std::string(*cExpr);
    GetWorkData();
  }
  return previous;
}

bool TMemRecords::Sort(std::string_view cExpr) {
  if (IsBlankText(cExpr)) {
    sortExp_ = Value();
    GetWorkData();
    return true;
  }
  std::string order;
  if (BeginsWithNumber(cExpr)) {
    order = std::string(Trim(cExpr));
    if (!order.empty() && order.back() == ',') order.pop_back();
  } else {
    for (std::string_view piece : Split(cExpr, ',')) {
      const std::vector<std::string_view> words = Words(piece);
      int column = 0;
      if (!words.empty()) {
        if (oDataSet != nullptr) {
          column = oDataSet->FieldPos(words[0]);
        } else {
          for (std::size_t i = 0; i < aStruct.size(); ++i) {
            if (SameTextIgnoringCase(aStruct[i].cName, words[0])) {
              column = static_cast<int>(i) + 1;
              break;
            }
          }
        }
      }
      if (column == 0) {
        LOGDEBUG(kSortError);
        return false;
      }
      const bool descending =
          words.size() > 1 && UpperText(words[1]).find("DESC") != std::string::npos;
      if (!order.empty()) order += ',';
      order += std::to_string(descending ? -column : column);
    }
  }
  sortExp_ = Value(order);
  GetWorkData();
  return true;
}

bool TMemRecords::Sort(const std::vector<int>& aColumns) {
  if (aColumns.empty()) {
    sortExp_ = Value();
  } else {
    Value columns = Value::NewArray();
    for (const int n : aColumns)
      columns.Append(Value(n));
    sortExp_ = columns;
  }
  GetWorkData();
  return true;
}

std::string TMemRecords::GetFilterExp(TDataBrowse* oBrowse) {
  if (oBrowse == nullptr) return {};
  std::string expr;
  if (!oBrowse->cOrgFilter.empty()) expr = "( " + oBrowse->cOrgFilter + ")";
  for (const BrowseFilter& column : oBrowse->FilterColumns()) {
    if (column.cFilter.empty()) continue;
    std::string filter = column.cFilter;
    std::string condition;
    if (!column.cFilterEval.empty()) {
      condition = column.cFilterEval;
    } else if (column.oField != nullptr) {
      condition = ColumnTemplate(*column.oField, filter);
    }
    if (condition.empty()) continue;
    condition = FillTemplate(condition, filter);
    expr = expr.empty() ? condition : expr + " .AND. " + condition;
  }
  return expr;
}

// --- The rest --------------------------------------------------------------------------------

std::unique_ptr<TDataSet> TMemRecords::Clone(bool lCopy) {
  auto clone = std::make_unique<TMemDataSet>();
  const TDataSet* source = oDataSet;
  clone->Create(nullptr, source != nullptr ? std::string_view(source->cName) : std::string_view(),
                source != nullptr ? std::string_view(source->cProcess) : std::string_view());
  if (source != nullptr) {
    for (const auto& f : source->aFields()) {
      TDataField* copy = clone->AddField(f->cName);
      copy->cDisplayName = f->cDisplayName;
      copy->cDbfName = f->cDbfName;
      copy->SetDescription(f->Description());
    }
    for (const auto& f : source->aUserFields()) {
      if (f->eKind() == TDataField::Kind::Calculated) clone->AddCalcField(f->cName, f->bGetValue);
    }
    clone->cProcess = source->cProcess;
    clone->lDisplayErrors = source->lDisplayErrors;
    clone->lReadOnly = source->lReadOnly;
    clone->lUpdLinked = source->lUpdLinked;
  }
  TMemRecords* store = clone->MemRecords();
  if (store == nullptr) return clone;
  store->filter_ = filter_;
  store->sortExp_ = sortExp_;
  if (source != nullptr && source->lOpen()) {
    // A clone that could not open is handed back closed; its lOpen says so.
    static_cast<void>(clone->Open(lCopy ? DeepCopy(data_) : data_, names_));
    clone->GoTo(pos_.Recno(), false);
  }
  return clone;
}

Value TMemRecords::GetRows() {
  const std::size_t columns = static_cast<std::size_t>(fieldCount_);
  const Value& data = data_;
  ValueArray rows;
  rows.reserve(data.Len());
  for (std::size_t r = 1; r <= data.Len(); ++r) {
    const Value& row = data[r];
    Value copy = Value::NewArray(columns);
    for (std::size_t i = 1; i <= columns; ++i)
      copy[i] = row[i];
    rows.push_back(std::move(copy));
  }
  return Value::ArrayOf(std::move(rows));
}

}  // namespace velmor
