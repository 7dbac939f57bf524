#include "core/Value.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace velmor {

struct Value::TextBlock {
  std::uint32_t refs;
  std::uint32_t size;
  char data[1];  // size bytes follow, then a NUL

  static TextBlock* Make(std::string_view s) {
    void* mem = ::operator new(offsetof(TextBlock, data) + s.size() + 1);
    auto* block = static_cast<TextBlock*>(mem);
    block->refs = 1;
    block->size = static_cast<std::uint32_t>(s.size());
    if (!s.empty()) std::memcpy(block->data, s.data(), s.size());
    block->data[s.size()] = '\0';
    return block;
  }
};

struct Value::ArrayBlock {
  std::uint32_t refs{1};
  ValueArray items;
};

struct Value::CallbackBlock {
  std::uint32_t refs{1};
  CallbackFn fn;
};

namespace {
const ValueArray& EmptyItems() {
  static const ValueArray empty;
  return empty;
}
}  // namespace

int DefaultIntegerWidth(std::int64_t n) {
  const std::int64_t limit = 999999999;
  return (n > limit || n < -limit) ? 20 : 10;
}

Value::Value(long long n) noexcept : kind_(ValueKind::Integer) { u_.i = n; }

Value::Value(double d) noexcept : kind_(ValueKind::Double) { u_.d = d; }

Value::Value(std::string_view s) : kind_(ValueKind::Text) { u_.text = TextBlock::Make(s); }

Value::Value(const Value& other) noexcept
    : kind_(other.kind_), width_(other.width_), decimals_(other.decimals_), u_(other.u_) {
  Retain();
}

Value::Value(Value&& other) noexcept
    : kind_(other.kind_), width_(other.width_), decimals_(other.decimals_), u_(other.u_) {
  other.kind_ = ValueKind::Nil;
  other.u_.i = 0;
}

Value& Value::operator=(const Value& other) noexcept {
  if (this != &other) {
    Value copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    Release();
    kind_ = other.kind_;
    width_ = other.width_;
    decimals_ = other.decimals_;
    u_ = other.u_;
    other.kind_ = ValueKind::Nil;
    other.u_.i = 0;
  }
  return *this;
}

Value::~Value() { Release(); }

void Value::Retain() noexcept {
  switch (kind_) {
    case ValueKind::Text: ++u_.text->refs; break;
    case ValueKind::Array: ++u_.array->refs; break;
    case ValueKind::Callback: ++u_.callback->refs; break;
    default: break;
  }
}

void Value::Release() noexcept {
  switch (kind_) {
    case ValueKind::Text:
      if (--u_.text->refs == 0) ::operator delete(u_.text);
      break;
    case ValueKind::Array:
      if (--u_.array->refs == 0) delete u_.array;
      break;
    case ValueKind::Callback:
      if (--u_.callback->refs == 0) delete u_.callback;
      break;
    default: break;
  }
  kind_ = ValueKind::Nil;
}

Value Value::Integer(std::int64_t n, int width) {
  Value v(static_cast<long long>(n));
  v.width_ = static_cast<std::uint8_t>(width < 0 ? 0 : (width > 255 ? 255 : width));
  return v;
}

Value Value::Number(double d, int width, int decimals) {
  Value v(d);
  v.width_ = static_cast<std::uint8_t>(width < 0 ? 0 : (width > 255 ? 255 : width));
  v.decimals_ = static_cast<std::uint8_t>(decimals < 0 ? 0 : (decimals > 99 ? 99 : decimals));
  return v;
}

Value Value::Date(std::int32_t nDay) {
  Value v;
  v.kind_ = ValueKind::Date;
  v.u_.i = 0;
  v.u_.day = nDay < 0 ? 0 : nDay;
  return v;
}

Value Value::DateTime(std::int64_t nMillis) {
  Value v;
  v.kind_ = ValueKind::DateTime;
  v.u_.i = nMillis < 0 ? 0 : nMillis;
  return v;
}

Value Value::NewArray(std::size_t n) {
  Value v;
  v.kind_ = ValueKind::Array;
  v.u_.array = new ArrayBlock;
  v.u_.array->items.resize(n);
  return v;
}

Value Value::ArrayOf(std::initializer_list<Value> items) { return ArrayOf(ValueArray(items)); }

Value Value::ArrayOf(ValueArray items) {
  Value v = NewArray();
  v.u_.array->items = std::move(items);
  return v;
}

Value Value::Callback(CallbackFn fn) {
  Value v;
  v.kind_ = ValueKind::Callback;
  v.u_.callback = new CallbackBlock{1, std::move(fn)};
  return v;
}

Value Value::Object(TObject* obj) {
  if (obj == nullptr) return Value();
  Value v;
  v.kind_ = ValueKind::Object;
  v.u_.obj = obj;
  return v;
}

char Value::TypeLetter() const {
  switch (kind_) {
    case ValueKind::Nil: return 'U';
    case ValueKind::Logical: return 'L';
    case ValueKind::Integer:
    case ValueKind::Double: return 'N';
    case ValueKind::Text: return 'C';
    case ValueKind::Date: return 'D';
    case ValueKind::DateTime: return 'T';
    case ValueKind::Array: return 'A';
    case ValueKind::Callback: return 'B';
    case ValueKind::Object: return 'O';
  }
  return 'U';
}

double Value::AsDouble() const {
  if (kind_ == ValueKind::Integer) return static_cast<double>(u_.i);
  if (kind_ == ValueKind::Double) return u_.d;
  return 0.0;
}

std::int64_t Value::AsInteger() const {
  if (kind_ == ValueKind::Integer) return u_.i;
  if (kind_ == ValueKind::Double) {
    const double d = std::trunc(u_.d);
    if (!(d == d)) return 0;  // NaN
    if (d >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
  }
  return 0;
}

std::string_view Value::AsText() const {
  if (kind_ != ValueKind::Text) return {};
  return {u_.text->data, u_.text->size};
}

std::int32_t Value::AsDate() const {
  if (kind_ == ValueKind::Date) return u_.day;
  if (kind_ == ValueKind::DateTime) return static_cast<std::int32_t>(u_.i / 86400000);
  return 0;
}

std::int64_t Value::AsDateTime() const {
  if (kind_ == ValueKind::DateTime) return u_.i;
  if (kind_ == ValueKind::Date) return static_cast<std::int64_t>(u_.day) * 86400000;
  return 0;
}

int Value::Width() const {
  if (!IsNumber()) return 0;
  if (width_ != 0) return width_;
  if (kind_ == ValueKind::Integer) return DefaultIntegerWidth(u_.i);
  const double a = std::fabs(u_.d);
  return a >= 1e10 ? 20 : 10;
}

std::size_t Value::Len() const {
  if (kind_ == ValueKind::Array) return u_.array->items.size();
  if (kind_ == ValueKind::Text) return u_.text->size;
  return 0;
}

ValueArray& Value::Items() {
  if (kind_ == ValueKind::Array) return u_.array->items;
  // A fresh dummy each time, so a write through it can never be seen elsewhere.
  static thread_local ValueArray dummy;
  dummy.clear();
  return dummy;
}

const ValueArray& Value::Items() const {
  if (kind_ == ValueKind::Array) return u_.array->items;
  return EmptyItems();
}

Value& Value::operator[](std::size_t n1) {
  if (kind_ == ValueKind::Array && n1 >= 1 && n1 <= u_.array->items.size())
    return u_.array->items[n1 - 1];
  static thread_local Value dummy;
  dummy = Value();
  return dummy;
}

const Value& Value::operator[](std::size_t n1) const {
  if (kind_ == ValueKind::Array && n1 >= 1 && n1 <= u_.array->items.size())
    return u_.array->items[n1 - 1];
  static const Value nil;
  return nil;
}

void Value::Append(Value v) {
  if (kind_ == ValueKind::Array) u_.array->items.push_back(std::move(v));
}

void Value::Resize(std::size_t n) {
  if (kind_ == ValueKind::Array) u_.array->items.resize(n);
}

bool Value::SameArray(const Value& other) const {
  return kind_ == ValueKind::Array && other.kind_ == ValueKind::Array &&
         u_.array == other.u_.array;
}

Value Value::Call(std::span<const Value> args) const {
  if (kind_ != ValueKind::Callback || !u_.callback->fn) return Value();
  return u_.callback->fn(args);
}

Value Value::Call(std::initializer_list<Value> args) const {
  return Call(std::span<const Value>(args.begin(), args.size()));
}

bool operator==(const Value& a, const Value& b) {
  if (a.IsNumber() && b.IsNumber()) {
    if (a.IsInteger() && b.IsInteger()) return a.AsInteger() == b.AsInteger();
    return a.AsDouble() == b.AsDouble();
  }
  if (a.Kind() != b.Kind()) return false;
  switch (a.Kind()) {
    case ValueKind::Nil: return true;
    case ValueKind::Logical: return a.AsLogical() == b.AsLogical();
    case ValueKind::Text: return a.AsText() == b.AsText();
    case ValueKind::Date: return a.AsDate() == b.AsDate();
    case ValueKind::DateTime: return a.AsDateTime() == b.AsDateTime();
    case ValueKind::Array: return a.SameArray(b);
    case ValueKind::Object: return a.AsObject() == b.AsObject();
    default: return false;
  }
}

}  // namespace velmor
