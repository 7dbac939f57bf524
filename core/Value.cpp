#include "core/Value.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace velmor {

namespace {

// The largest array that Resize moves to a block of its own (see there); a larger one
// grows in a vector, which grows geometrically.
constexpr std::size_t kMovedSlots = 16;

// Small blocks (texts, rows) come from slabs carved into size classes, so that a million
// rows do not pay malloc's header and rounding on each of their blocks.
// NOTE: not thread-safe, like the reference counts: Values belong to the user-interface
// thread. Sanitizer builds use plain operator new, so AddressSanitizer still sees every
// block on its own.
class SmallBlocks {
 public:
  static void* Allocate(std::size_t nBytes) {
#if defined(__SANITIZE_ADDRESS__)
    return ::operator new(nBytes);
#else
    const std::size_t size = Rounded(nBytes);
    if (size > kLargest) return ::operator new(nBytes);
    Pool& pool = ThePool();
    FreeChunk*& head = pool.free[size / kGranule];
    if (head != nullptr) {
      FreeChunk* chunk = head;
      head = chunk->next;
      return chunk;
    }
    if (static_cast<std::size_t>(pool.end - pool.cursor) < size) {
      pool.cursor = static_cast<char*>(::operator new(kSlab));
      pool.end = pool.cursor + kSlab;
      pool.slabs.push_back(pool.cursor);
    }
    void* chunk = pool.cursor;
    pool.cursor += size;
    return chunk;
#endif
  }

  static void Free(void* p, std::size_t nBytes) {
#if defined(__SANITIZE_ADDRESS__)
    static_cast<void>(nBytes);
    ::operator delete(p);
#else
    const std::size_t size = Rounded(nBytes);
    if (size > kLargest) {
      ::operator delete(p);
      return;
    }
    FreeChunk*& head = ThePool().free[size / kGranule];
    head = new (p) FreeChunk{head};
#endif
  }

 private:
  static constexpr std::size_t kGranule = 8;
  static constexpr std::size_t kLargest = 256;
  static constexpr std::size_t kSlab = 64 * 1024;

  struct FreeChunk {
    FreeChunk* next;
  };
  struct Pool {
    FreeChunk* free[kLargest / kGranule + 1]{};
    char* cursor{nullptr};
    char* end{nullptr};
    std::vector<void*> slabs;  // kept for the life of the process
  };

  static std::size_t Rounded(std::size_t n) {
    return n < kGranule ? kGranule : (n + kGranule - 1) / kGranule * kGranule;
  }
  // NOTE: never destroyed: Values held by statics are released after every other static.
  static Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
  }
};

}  // namespace

Value::TextBlock* Value::TextBlock::Make(std::string_view s) {
  void* mem = SmallBlocks::Allocate(Bytes(s.size()));
  auto* block = static_cast<TextBlock*>(mem);
  block->refs = 1;
  block->size = static_cast<std::uint32_t>(s.size());
  if (!s.empty()) std::memcpy(block->data, s.data(), s.size());
  block->data[s.size()] = '\0';
  return block;
}

void Value::TextBlock::Destroy(TextBlock* block) {
  SmallBlocks::Free(block, Bytes(block->size));
}

Value::ArrayBlock* Value::ArrayBlock::Make(std::size_t nSlots) {
  void* mem = SmallBlocks::Allocate(Bytes(nSlots));
  return new (mem) ArrayBlock{1, 0, static_cast<std::uint16_t>(nSlots)};
}

Value::ArrayBlock* Value::ArrayBlock::Adopt(ValueArray items) {
  // Just the slots the vector itself takes.
  ArrayBlock* block = Make((sizeof(ValueArray) + sizeof(Value) - 1) / sizeof(Value));
  new (block->Storage()) ValueArray(std::move(items));
  block->size = kSpilled;
  return block;
}

ValueArray& Value::ArrayBlock::Spill(std::size_t nReserve) {
  if (Spilled()) return Vector();
  ValueArray items;
  items.reserve(nReserve > size ? nReserve : size);
  Value* first = Slots();
  for (std::size_t i = 0; i < size; ++i) {
    items.push_back(std::move(first[i]));
    first[i].~Value();
  }
  if (HoldsVector()) {
    new (Storage()) ValueArray(std::move(items));
  } else {
    new (Storage()) ValueArray*(new ValueArray(std::move(items)));
  }
  size = kSpilled;
  return Vector();
}

void Value::ArrayBlock::Append(Value v) {
  if (!Spilled() && size < room) {
    new (&Slots()[size]) Value(std::move(v));
    ++size;
    return;
  }
  Spill(static_cast<std::size_t>(size) * 2 + 4).push_back(std::move(v));
}

void Value::ArrayBlock::Resize(std::size_t n) {
  if (!Spilled() && n <= room) {
    Value* first = Slots();
    for (std::size_t i = size; i < n; ++i)
      new (&first[i]) Value();
    for (std::size_t i = n; i < size; ++i)
      first[i].~Value();
    size = static_cast<std::uint16_t>(n);
    return;
  }
  Spill(n).resize(n);
}

Value::ArrayBlock* Value::ArrayBlock::MovedTo(std::size_t n) {
  ArrayBlock* moved = Make(n);
  Value* from = Slots();
  Value* to = moved->Slots();
  for (std::size_t i = 0; i < n; ++i)
    new (&to[i]) Value(i < size ? std::move(from[i]) : Value());
  moved->size = static_cast<std::uint16_t>(n);
  moved->refs = refs;
  Destroy(this);
  return moved;
}

void Value::ArrayBlock::Destroy(ArrayBlock* block) {
  if (block->Spilled() && block->HoldsVector()) {
    block->Vector().~ValueArray();
  } else if (block->Spilled()) {
    delete &block->Vector();
  } else {
    Value* first = block->Slots();
    for (std::size_t i = 0; i < block->size; ++i)
      first[i].~Value();
  }
  const std::size_t slotCount = block->room;
  block->~ArrayBlock();
  SmallBlocks::Free(block, Bytes(slotCount));
}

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

Value::Value(long long n) noexcept : kind_(ValueKind::Integer) {
  u_.i = n;
}

Value::Value(double d) noexcept : kind_(ValueKind::Double) {
  u_.d = d;
}

Value::Value(std::string_view s) : kind_(ValueKind::Text) {
  u_.text = TextBlock::Make(s);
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
    // NOTE: take the payload before releasing ours: other may be an element of the very
    // array this value is the last holder of (v = std::move(v[1])).
    const ValueKind kind = other.kind_;
    const std::uint8_t width = other.width_;
    const std::uint8_t decimals = other.decimals_;
    const Payload payload = other.u_;
    other.kind_ = ValueKind::Nil;
    other.u_.i = 0;
    Release();
    kind_ = kind;
    width_ = width;
    decimals_ = decimals;
    u_ = payload;
  }
  return *this;
}

void Value::RetainCallback() noexcept {
  ++u_.callback->refs;
}

void Value::ReleaseBlock() noexcept {
  switch (kind_) {
    case ValueKind::Text:
      if (--u_.text->refs == 0) TextBlock::Destroy(u_.text);
      break;
    case ValueKind::Array:
      if (--u_.array->refs == 0) ArrayBlock::Destroy(u_.array);
      break;
    case ValueKind::Callback:
      if (--u_.callback->refs == 0) delete u_.callback;
      break;
    default:
      break;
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
  if (n > ArrayBlock::kMaxSlots) {
    v.u_.array = ArrayBlock::Adopt(ValueArray(n));
  } else {
    v.u_.array = ArrayBlock::Make(n);
    v.u_.array->Resize(n);
  }
  return v;
}

Value Value::ArrayOf(std::initializer_list<Value> items) {
  Value v;
  v.kind_ = ValueKind::Array;
  if (items.size() > ArrayBlock::kMaxSlots) {
    v.u_.array = ArrayBlock::Adopt(ValueArray(items));
  } else {
    v.u_.array = ArrayBlock::Make(items.size());
    for (const Value& item : items)
      v.u_.array->Append(item);
  }
  return v;
}

Value Value::ArrayOf(ValueArray items) {
  Value v;
  v.kind_ = ValueKind::Array;
  if (items.size() > ArrayBlock::kMaxSlots) {
    v.u_.array = ArrayBlock::Adopt(std::move(items));
  } else {
    v.u_.array = ArrayBlock::Make(items.size());
    for (Value& item : items)
      v.u_.array->Append(std::move(item));
  }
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
    case ValueKind::Nil:
      return 'U';
    case ValueKind::Logical:
      return 'L';
    case ValueKind::Integer:
    case ValueKind::Double:
      return 'N';
    case ValueKind::Text:
      return 'C';
    case ValueKind::Date:
      return 'D';
    case ValueKind::DateTime:
      return 'T';
    case ValueKind::Array:
      return 'A';
    case ValueKind::Callback:
      return 'B';
    case ValueKind::Object:
      return 'O';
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
  if (kind_ == ValueKind::Array) return u_.array->Len();
  if (kind_ == ValueKind::Text) return u_.text->size;
  return 0;
}

ValueArray& Value::Items() {
  if (kind_ == ValueKind::Array) return u_.array->Spill();
  // A fresh dummy each time, so a write through it can never be seen elsewhere.
  static thread_local ValueArray dummy;
  dummy.clear();
  return dummy;
}

const ValueArray& Value::Items() const {
  if (kind_ == ValueKind::Array) return u_.array->Spill();
  return EmptyItems();
}

Value& Value::operator[](std::size_t n1) {
  if (kind_ == ValueKind::Array && n1 >= 1 && n1 <= u_.array->Len()) return *u_.array->At(n1 - 1);
  static thread_local Value dummy;
  dummy = Value();
  return dummy;
}

const Value& Value::operator[](std::size_t n1) const {
  if (kind_ == ValueKind::Array && n1 >= 1 && n1 <= u_.array->Len()) return *u_.array->At(n1 - 1);
  static const Value nil;
  return nil;
}

void Value::Append(Value v) {
  if (kind_ == ValueKind::Array) u_.array->Append(std::move(v));
}

void Value::Resize(std::size_t n) {
  if (kind_ != ValueKind::Array) return;
  ArrayBlock* block = u_.array;
  // NOTE: a row that grows by a column (a memory store's row number) and that nobody else
  // holds moves to a block with room for it, instead of moving its elements into a vector:
  // a row read on every pass of a filter or a search is then one block, not two.
  if (block->refs == 1 && !block->Spilled() && n > block->room && n <= kMovedSlots) {
    u_.array = block->MovedTo(n);
    return;
  }
  block->Resize(n);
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
    case ValueKind::Nil:
      return true;
    case ValueKind::Logical:
      return a.AsLogical() == b.AsLogical();
    case ValueKind::Text:
      return a.AsText() == b.AsText();
    case ValueKind::Date:
      return a.AsDate() == b.AsDate();
    case ValueKind::DateTime:
      return a.AsDateTime() == b.AsDateTime();
    case ValueKind::Array:
      return a.SameArray(b);
    case ValueKind::Object:
      return a.AsObject() == b.AsObject();
    default:
      return false;
  }
}

}  // namespace velmor
