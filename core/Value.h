#pragma once
// The one value type of the program: what a field, a row slot, a query answer or a
// property holds.
//
// A Value is 16 bytes: a kind tag, the display width and decimals of numbers, and an
// 8-byte payload. Texts, arrays and callbacks live in reference-counted blocks; a text
// block is never changed after it is made, so copies of a text value are cheap and
// independent. Arrays are shared on purpose: two holders of one array see each other's
// writes (a dataset's edit buffer is the very array its record store appends).
//
// NOTE: the reference counts are not atomic. Everything runs on the user-interface
// thread; a Value must not be shared across threads.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

class Value;

// Base of every object a Value can refer to (fields, datasets, windows, ...).
class TObject {
 public:
  virtual ~TObject() = default;
  virtual std::string ClassName() const = 0;
};

enum class ValueKind : std::uint8_t {
  Nil,
  Logical,
  Integer,   // 64-bit integer
  Double,    // floating number
  Text,      // Windows-1252 bytes
  Date,      // day number; 0 is the empty date
  DateTime,  // milliseconds since day 0; 0 is the empty date-time
  Array,
  Callback,
  Object,
};

using ValueArray = std::vector<Value>;
using CallbackFn = std::function<Value(std::span<const Value> args)>;

class Value {
 public:
  Value() noexcept {}
  Value(bool b) noexcept : kind_(ValueKind::Logical) { u_.b = b; }
  Value(int n) noexcept : Value(static_cast<long long>(n)) {}
  Value(long n) noexcept : Value(static_cast<long long>(n)) {}
  Value(long long n) noexcept;
  Value(unsigned n) noexcept : Value(static_cast<long long>(n)) {}
  Value(double d) noexcept;
  Value(const char* s) : Value(std::string_view(s)) {}
  Value(std::string_view s);
  Value(const std::string& s) : Value(std::string_view(s)) {}

  Value(const Value& other) noexcept;
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other) noexcept;
  Value& operator=(Value&& other) noexcept;
  ~Value();

  // Numbers with an explicit display width and number of decimals (as a server column
  // or a picture gives them). width 0 means the default width of the number.
  static Value Integer(std::int64_t n, int width = 0);
  static Value Number(double d, int width = 0, int decimals = 0);
  // The date with day number nDay (see core/Dates.h); 0 gives the empty date.
  static Value Date(std::int32_t nDay);
  // Date-time as milliseconds since day 0 (day number × 86400000 + ms of the day).
  static Value DateTime(std::int64_t nMillis);
  // A new array of n NIL elements.
  static Value NewArray(std::size_t n = 0);
  static Value ArrayOf(std::initializer_list<Value> items);
  static Value ArrayOf(ValueArray items);
  static Value Callback(CallbackFn fn);
  // A reference, not ownership: the object must outlive the value or be unbound first.
  static Value Object(TObject* obj);

  ValueKind Kind() const { return kind_; }
  bool IsNil() const { return kind_ == ValueKind::Nil; }
  bool IsLogical() const { return kind_ == ValueKind::Logical; }
  bool IsNumber() const { return kind_ == ValueKind::Integer || kind_ == ValueKind::Double; }
  bool IsInteger() const { return kind_ == ValueKind::Integer; }
  bool IsText() const { return kind_ == ValueKind::Text; }
  bool IsDate() const { return kind_ == ValueKind::Date; }
  bool IsDateTime() const { return kind_ == ValueKind::DateTime; }
  bool IsArray() const { return kind_ == ValueKind::Array; }
  bool IsObject() const { return kind_ == ValueKind::Object; }

  // The one-letter type code: "C" text, "N" number, "D" date, "T" date-time, "L" logical,
  // "A" array, "B" callback, "O" object, "U" no value.
  char TypeLetter() const;

  // Readers answer the neutral value of the wanted kind when the value is of another kind
  // (false, 0, "", the empty date, an empty array).
  bool AsLogical() const { return kind_ == ValueKind::Logical && u_.b; }
  double AsDouble() const;
  std::int64_t AsInteger() const;  // a floating number is truncated toward zero
  // The bytes of a text are followed by a NUL that its length does not count, so the first
  // byte may be read even of an empty text.
  std::string_view AsText() const;
  std::string Text() const { return std::string(AsText()); }
  std::int32_t AsDate() const;      // day number of a date or date-time
  std::int64_t AsDateTime() const;  // milliseconds; a date gives its midnight
  TObject* AsObject() const { return kind_ == ValueKind::Object ? u_.obj : nullptr; }

  // Display width and decimals of a number (0 for other kinds).
  int Width() const;
  int Decimals() const { return IsNumber() ? decimals_ : 0; }

  // Arrays. Positions are counted from 1, as everywhere in the program.
  std::size_t Len() const;  // elements of an array, bytes of a text, else 0
  // The shared elements as a vector; an empty dummy for non-arrays.
  // NOTE: a small array keeps its elements inside its own block; the first Items() moves
  // them into a vector (more memory, and references taken before are no longer valid).
  // To read, prefer Elements() or operator[]; use Items() to grow or rearrange.
  ValueArray& Items();
  const ValueArray& Items() const;
  // The elements read in place (no copy, and the elements stay where they are: Items()
  // may have to move them into a vector of their own). Empty for non-arrays.
  std::span<const Value> Elements() const;
  Value& operator[](std::size_t n1);  // 1-based; out of range gives a NIL dummy
  const Value& operator[](std::size_t n1) const;
  void Append(Value v);
  void Resize(std::size_t n);
  // True when both values hold the very same array.
  bool SameArray(const Value& other) const;
  // True for an array or a text that no other value holds.
  bool HeldOnlyHere() const noexcept;

  // Callbacks. Calling a value that is not a callback answers NIL.
  Value Call(std::span<const Value> args = {}) const;
  Value Call(std::initializer_list<Value> args) const;

 private:
  struct TextBlock;
  struct ArrayBlock;
  struct CallbackBlock;

  // Inline: every copy and every end of a value passes here, row loops included.
  void Retain() noexcept;
  void Release() noexcept;
  void RetainCallback() noexcept;
  void ReleaseBlock() noexcept;

  ValueKind kind_{ValueKind::Nil};
  std::uint8_t width_{0};     // numbers: display width, 0 = default
  std::uint8_t decimals_{0};  // numbers: decimals
  union Payload {
    bool b;
    std::int64_t i;
    double d;
    std::int32_t day;
    TextBlock* text;
    ArrayBlock* array;
    CallbackBlock* callback;
    TObject* obj;
  } u_{.i = 0};
};

static_assert(sizeof(Value) == 16, "a Value is one cell of a row; keep it small");

// The layouts of the blocks are here so that the readers and the reference counting that
// filters and searches run for every row are inlined; making and freeing them is not.

struct Value::TextBlock {
  std::uint32_t refs;
  std::uint32_t size;
  char data[1];  // size bytes follow, then a NUL

  static std::size_t Bytes(std::size_t n) { return offsetof(TextBlock, data) + n + 1; }
  static TextBlock* Make(std::string_view s);
  static void Destroy(TextBlock* block);
};

// An array's elements live right after this header, in the same block, as long as the
// array keeps within the slots it was made with. Growing beyond them, or the first call of
// Items() (which must hand out a std::vector), moves the elements into a vector of their
// own; the vector itself then sits in the slots when they have room for it, else the first
// slot holds a pointer to it. A shared block never moves, so every holder of the array
// keeps seeing the same elements; only a small array that nobody else holds, resized
// beyond its slots, moves to a larger block (Value::Resize).
// NOTE: that move invalidates references to elements taken before it, as a vector's growth
// does. Code that walks many rows should index them (operator[], Len) rather than ask each
// one for Items(), which would move every row out of its block.
struct Value::ArrayBlock {
  static constexpr std::uint16_t kSpilled = 0xFFFF;
  static constexpr std::size_t kMaxSlots = kSpilled - 1;

  std::uint32_t refs;
  std::uint16_t size;  // elements in the slots; kSpilled once they live in the vector
  std::uint16_t room;  // slots allocated after the header (not "slots": a Qt macro)

  static std::size_t Bytes(std::size_t nSlots) {
    return sizeof(ArrayBlock) + sizeof(Value) * (nSlots > 0 ? nSlots : 1);
  }

  char* Storage() { return reinterpret_cast<char*>(this) + sizeof(ArrayBlock); }
  Value* Slots() { return reinterpret_cast<Value*>(Storage()); }
  bool Spilled() const { return size == kSpilled; }
  // NOTE: a row that grew by a column (a memory store's row number) keeps its vector in its
  // own slots: one block fewer to reach on every read of the row.
  bool HoldsVector() const { return room * sizeof(Value) >= sizeof(ValueArray); }
  ValueArray& Vector() {
    if (HoldsVector()) return *std::launder(reinterpret_cast<ValueArray*>(Storage()));
    return **std::launder(reinterpret_cast<ValueArray**>(Storage()));
  }

  static ArrayBlock* Make(std::size_t nSlots);
  // A block whose elements are the vector's.
  static ArrayBlock* Adopt(ValueArray items);
  ValueArray& Spill(std::size_t nReserve = 0);
  std::size_t Len() { return Spilled() ? Vector().size() : size; }
  Value* At(std::size_t n0) { return Spilled() ? &Vector()[n0] : &Slots()[n0]; }
  void Append(Value v);
  void Resize(std::size_t n);
  // A block of n slots holding this one's elements (cut or padded to n); this one is freed.
  ArrayBlock* MovedTo(std::size_t n);
  static void Destroy(ArrayBlock* block);
};

inline Value::Value(const Value& other) noexcept
    : kind_(other.kind_), width_(other.width_), decimals_(other.decimals_), u_(other.u_) {
  Retain();
}

inline Value::Value(Value&& other) noexcept
    : kind_(other.kind_), width_(other.width_), decimals_(other.decimals_), u_(other.u_) {
  other.kind_ = ValueKind::Nil;
  other.u_.i = 0;
}

inline Value::~Value() {
  Release();
}

inline void Value::Retain() noexcept {
  if (kind_ == ValueKind::Text) {
    ++u_.text->refs;
  } else if (kind_ == ValueKind::Array) {
    ++u_.array->refs;
  } else if (kind_ == ValueKind::Callback) {
    RetainCallback();
  }
}

inline void Value::Release() noexcept {
  if (kind_ == ValueKind::Text) {
    if (u_.text->refs > 1) {
      --u_.text->refs;
      kind_ = ValueKind::Nil;
      return;
    }
  } else if (kind_ == ValueKind::Array) {
    if (u_.array->refs > 1) {
      --u_.array->refs;
      kind_ = ValueKind::Nil;
      return;
    }
  } else if (kind_ != ValueKind::Callback) {
    kind_ = ValueKind::Nil;
    return;
  }
  ReleaseBlock();
}

inline std::string_view Value::AsText() const {
  if (kind_ != ValueKind::Text) return {};
  return {u_.text->data, u_.text->size};
}

inline std::span<const Value> Value::Elements() const {
  if (kind_ != ValueKind::Array) return {};
  ArrayBlock* block = u_.array;
  if (block->Spilled()) return {block->Vector().data(), block->Vector().size()};
  return {block->Slots(), block->size};
}

inline bool Value::SameArray(const Value& other) const {
  return kind_ == ValueKind::Array && other.kind_ == ValueKind::Array && u_.array == other.u_.array;
}

inline bool Value::HeldOnlyHere() const noexcept {
  if (kind_ == ValueKind::Array) return u_.array->refs == 1;
  return kind_ == ValueKind::Text && u_.text->refs == 1;
}

// Default display width of an integer: 10 up to nine digits, 20 beyond.
int DefaultIntegerWidth(std::int64_t n);

// Exact equality of kind and content (texts byte for byte, arrays by identity). Used by
// tests and by code that compares stored values; the language's "=" is in TextCompare.h.
bool operator==(const Value& a, const Value& b);

}  // namespace velmor
