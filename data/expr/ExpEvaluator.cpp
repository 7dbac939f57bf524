#include "data/expr/ExpEvaluator.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "core/Dates.h"
#include "core/TextCompare.h"
#include "core/TextHelpers.h"
#include "data/expr/ExpText.h"

namespace velmor::expr_detail {

namespace {

const Value kNilValue;

// The day number of 31/12/9999: dates beyond it cannot be written with a four-digit year.
constexpr std::int64_t kLastDay = 5373484;

std::string_view OpName(Op op) {
  switch (op) {
    case Op::Or:
      return ".OR.";
    case Op::And:
      return ".AND.";
    case Op::Not:
      return ".NOT.";
    case Op::ExactEq:
      return "==";
    case Op::Eq:
      return "=";
    case Op::Ne:
      return "!=";
    case Op::Lt:
      return "<";
    case Op::Le:
      return "<=";
    case Op::Gt:
      return ">";
    case Op::Ge:
      return ">=";
    case Op::In:
      return "$";
    case Op::Add:
      return "+";
    case Op::Sub:
    case Op::Neg:
      return "-";
    case Op::Mul:
      return "*";
    case Op::Div:
      return "/";
    case Op::Mod:
      return "%";
    case Op::Plus:
      return "+";
    default:
      break;
  }
  for (const FunctionInfo& f : kFunctions) {
    if (f.op == op) return f.name;
  }
  return "?";
}

// What an ordering comparison answers, given cmp (negative, zero or positive as the left
// side sorts before, with or after the right one). "==" answers as "=": callers handle
// its stricter text rule before they get here. False for any other operator.
bool Holds(Op op, int cmp) {
  switch (op) {
    case Op::ExactEq:
    case Op::Eq:
      return cmp == 0;
    case Op::Ne:
      return cmp != 0;
    case Op::Lt:
      return cmp < 0;
    case Op::Le:
      return cmp <= 0;
    case Op::Gt:
      return cmp > 0;
    case Op::Ge:
      return cmp >= 0;
    default:
      return false;
  }
}

char KindLetter(const Cell& c) {
  switch (c.kind) {
    case CellKind::Nil:
      return 'U';
    case CellKind::Logical:
      return 'L';
    case CellKind::Integer:
    case CellKind::Double:
      return 'N';
    case CellKind::Text:
      return 'C';
    case CellKind::Date:
      return 'D';
    case CellKind::DateTime:
      return 'T';
    case CellKind::Other:
      return c.src != nullptr ? c.src->TypeLetter() : 'U';
  }
  return 'U';
}

[[gnu::always_inline]] inline void FromValue(const Value& v, Cell& out) {
  switch (v.Kind()) {
    case ValueKind::Nil:
      out.kind = CellKind::Nil;
      break;
    case ValueKind::Logical:
      SetLogical(out, v.AsLogical());
      break;
    case ValueKind::Integer:
      SetInteger(out, v.AsInteger());
      break;
    case ValueKind::Double:
      SetDouble(out, v.AsDouble());
      break;
    case ValueKind::Text:
      SetText(out, v.AsText());
      break;
    case ValueKind::Date:
      SetDate(out, v.AsDate());
      break;
    case ValueKind::DateTime:
      out.kind = CellKind::DateTime;
      out.i = v.AsDateTime();
      break;
    default:
      out.kind = CellKind::Other;
      out.src = &v;
      break;
  }
}

Value ToValue(const Cell& c) {
  switch (c.kind) {
    case CellKind::Nil:
      return Value();
    case CellKind::Logical:
      return Value(c.b);
    case CellKind::Integer:
      return Value(static_cast<long long>(c.i));
    case CellKind::Double:
      return Value(c.d);
    case CellKind::Text:
      return Value(c.s);
    case CellKind::Date:
      return Value::Date(static_cast<std::int32_t>(c.i));
    case CellKind::DateTime:
      return Value::DateTime(c.i);
    case CellKind::Other:
      return c.src != nullptr ? *c.src : Value();
  }
  return Value();
}

// "yyyymmdd" to a day number; the empty date when the text is no such date.
std::int64_t DateFromDigits(std::string_view s) {
  if (s.size() < 8) return 0;
  int parts[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  std::size_t pos = 0;
  for (int k = 0; k < 3; ++k) {
    for (int w = 0; w < widths[k]; ++w, ++pos) {
      if (s[pos] < '0' || s[pos] > '9') return 0;
      parts[k] = parts[k] * 10 + (s[pos] - '0');
    }
  }
  return DayNumber(parts[0], parts[1], parts[2]);
}

// The first (lLeft) or last nCount bytes of cText; none for a count below 1.
std::string_view LeftOrRight(std::string_view cText, std::int64_t nCount, bool lLeft) {
  const std::size_t len = cText.size();
  const std::size_t take =
      nCount <= 0
          ? 0
          : (static_cast<std::uint64_t>(nCount) >= len ? len : static_cast<std::size_t>(nCount));
  return lLeft ? cText.substr(0, take) : cText.substr(len - take);
}

// nCount bytes of cText (all the rest without one) from position nStart. Positions count
// from 1; a negative start counts from the end, 0 is the first.
std::string_view Substring(std::string_view cText, std::int64_t nStart,
                           std::optional<std::int64_t> nCount) {
  const auto len = static_cast<std::int64_t>(cText.size());
  std::int64_t start = nStart;
  if (start > 0) {
    --start;
  } else if (start < 0) {
    start = start < -len ? 0 : len + start;
  }
  if (start >= len) return {};
  std::int64_t count = len - start;
  if (nCount) count = *nCount <= 0 ? 0 : (*nCount < count ? *nCount : count);
  return cText.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
}

// cText in upper (lUpper) or lower case: cText itself when nothing changes, else the
// changed copy kept in cBuffer.
std::string_view InCase(std::string_view cText, bool lUpper, std::string& cBuffer) {
  char (*convert)(char) = lUpper ? UpperChar : LowerChar;
  std::size_t first = 0;
  while (first < cText.size() && convert(cText[first]) == cText[first])
    ++first;
  if (first == cText.size()) return cText;
  cBuffer.assign(cText);
  for (std::size_t k = first; k < cBuffer.size(); ++k)
    cBuffer[k] = convert(cBuffer[k]);
  return cBuffer;
}

// The language's Empty() of one cell.
bool IsEmptyCell(const Cell& x) {
  switch (x.kind) {
    case CellKind::Nil:
      return true;
    case CellKind::Logical:
      return !x.b;
    case CellKind::Integer:
      return x.i == 0;
    case CellKind::Double:
      return x.d == 0;
    case CellKind::Text:
      return IsBlankText(x.s);
    case CellKind::Date:
    case CellKind::DateTime:
      return x.i == 0;
    case CellKind::Other:
      return x.src->IsArray() && x.src->Len() == 0;
  }
  return false;
}

// a op b (Add, Sub, Mul, Div, Mod; b is not 0 for Div and Mod) in whole numbers, when the
// result is one: false on an overflow or an inexact quotient.
bool IntegerResult(Op op, std::int64_t a, std::int64_t b, std::int64_t* r) {
  switch (op) {
    case Op::Add:
      return !__builtin_add_overflow(a, b, r);
    case Op::Sub:
      return !__builtin_sub_overflow(a, b, r);
    case Op::Mul:
      return !__builtin_mul_overflow(a, b, r);
    case Op::Div:
      // NOTE: -1 is taken apart because INT64_MIN / -1 and INT64_MIN % -1 overflow.
      if (b == -1) return !__builtin_sub_overflow(std::int64_t{0}, a, r);
      if (a % b != 0) return false;
      *r = a / b;
      return true;
    case Op::Mod:
      // The remainder takes the sign of the dividend.
      *r = b == -1 ? 0 : a % b;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool ExpProgram::Arg(std::int32_t index, std::span<const Value> row, Cell& out) {
  const Node& n = nodes[static_cast<std::size_t>(index)];
  if (n.op == Op::Column) {
    FromValue(n.column < row.size() ? row[n.column] : kNilValue, out);
    return true;
  }
  if (n.op == Op::Const) {
    out = n.value;
    if (out.kind == CellKind::Text) out.s = n.buffer;
    return true;
  }
  if (n.fast != Fast::None && Shortcut(n, row, out)) return true;
  return Eval(index, row, out);
}

TextKernel ExpProgram::KernelFor(const QuickTest& t) {
  if (t.fast != Fast::ColumnText && t.fast != Fast::LeftText) return {};
  TextKernel k;
  k.guarded = t.guarded;
  k.column = t.column;
  k.constant = t.constant;
  const std::size_t n = t.constant.size();
  k.first = n == 0 ? '\0' : t.constant.front();
  // The part compared is the whole text, or LEFT's first min(take, length) bytes.
  const bool whole = t.fast == Fast::ColumnText;
  switch (t.op) {
    case Op::ExactEq:
      // Either side: the part has the constant's length and bytes. LEFT's part can only
      // when take >= n: with take == n any text of n bytes or more begins with it; with
      // more, the part is the constant only when it is the whole text.
      if (whole || t.take > n) {
        k.shape = TextShape::Equal;
      } else if (t.take < n) {
        k.shape = TextShape::Never;
      } else {
        k.shape = n == 0 ? TextShape::Always : TextShape::Prefix;
      }
      return k;
    case Op::Eq:
    case Op::Ne:
      // The part begins with the constant (the right side); LEFT's part has at most take
      // bytes. With the constant on the left the question is another one.
      if (t.swapped) return {};
      k.inexact = true;
      k.negate = t.op == Op::Ne;
      if (n == 0) {
        k.shape = TextShape::Always;  // any text begins with the empty one
      } else {
        k.shape = whole || t.take >= n ? TextShape::Prefix : TextShape::Never;
      }
      return k;
    default:
      return {};
  }
}

void ExpProgram::PlanQuick() {
  quick.clear();
  quickOr = false;
  kernel = {};
  if (root < 0) return;
  const Node& top = nodes[static_cast<std::size_t>(root)];
  const bool joined = (top.op == Op::And || top.op == Op::Or) && top.fast == Fast::None;
  quickOr = joined && top.op == Op::Or;
  // The tests in the order the connectives evaluate them; false when a part has another
  // shape (then the whole root goes the general way).
  auto collect = [this, joined](auto&& self, std::int32_t index) -> bool {
    const Node& n = nodes[static_cast<std::size_t>(index)];
    if (joined && n.fast == Fast::None && n.op == (quickOr ? Op::Or : Op::And)) {
      return self(self, n.args[0]) && self(self, n.args[1]);
    }
    QuickTest t;
    const Node* test = &n;
    if (n.fast == Fast::Guarded) {
      t.guarded = true;
      test = &nodes[static_cast<std::size_t>(n.args[1])];
    }
    switch (test->fast) {
      case Fast::NilTest:
      case Fast::ColumnText:
      case Fast::LeftText:
        break;
      default:
        return false;
    }
    t.fast = test->fast;
    t.op = test->op;
    t.column = test->column;
    t.swapped = test->fastSwapped;
    t.take = test->fastCount <= 0 ? 0 : static_cast<std::size_t>(test->fastCount);
    if (t.fast != Fast::NilTest) {
      t.constant = nodes[static_cast<std::size_t>(test->args[t.swapped ? 0 : 1])].buffer;
    }
    quick.push_back(t);
    return true;
  };
  if (!collect(collect, root)) quick.clear();
  if (quick.size() == 1) kernel = KernelFor(quick.front());
}

bool ExpProgram::Result(std::span<const Value> row, Value& result) {
  Cell cell;
  if (!Arg(root, row, cell)) return false;
  result = ToValue(cell);
  return true;
}

bool ExpProgram::Condition(std::span<const Value> row, bool& matched) {
  Cell cell;
  if (!Arg(root, row, cell)) return false;
  if (cell.kind != CellKind::Logical) {
    error = std::string("the expression gives ") + KindLetter(cell) + ", not a logical value";
    return false;
  }
  matched = cell.b;
  return true;
}

bool ExpProgram::Failure(const Node& n, std::string_view what) {
  error = std::string(what) + " (position " + std::to_string(n.position) + ")";
  return false;
}

bool ExpProgram::TypeError(const Node& n, const Cell& a) {
  return Failure(
      n, std::string("argument error: ") + std::string(OpName(n.op)) + " of " + KindLetter(a));
}

bool ExpProgram::TypeError(const Node& n, const Cell& a, const Cell& b) {
  return Failure(n, std::string("argument error: ") + KindLetter(a) + " " +
                        std::string(OpName(n.op)) + " " + KindLetter(b));
}

bool ExpProgram::Compare(const Node& n, const Cell& a, const Cell& b, Cell& out) {
  const Op op = n.op;
  const bool equality = op == Op::ExactEq || op == Op::Eq || op == Op::Ne;
  if (a.kind == CellKind::Nil || b.kind == CellKind::Nil) {
    if (!equality) return TypeError(n, a, b);
    const bool same = a.kind == b.kind;
    SetLogical(out, op == Op::Ne ? !same : same);
    return true;
  }
  int cmp = 0;
  if (a.kind == CellKind::Text && b.kind == CellKind::Text) {
    if (op == Op::In) {
      SetLogical(out, !a.s.empty() && b.s.find(a.s) != std::string_view::npos);
      return true;
    }
    if (op == Op::ExactEq) {
      SetLogical(out, a.s == b.s);
      return true;
    }
    cmp = CompareText(a.s, b.s, false);
  } else if (op == Op::In) {
    return TypeError(n, a, b);
  } else if (a.kind == CellKind::Integer && b.kind == CellKind::Integer) {
    cmp = a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
  } else if (IsNumber(a) && IsNumber(b)) {
    const double x = NumberOf(a), y = NumberOf(b);
    cmp = x < y ? -1 : (x > y ? 1 : 0);
  } else if (a.kind == CellKind::Date && b.kind == CellKind::Date) {
    cmp = a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
  } else if (IsDateLike(a) && IsDateLike(b)) {
    const std::int64_t x = a.kind == CellKind::Date ? a.i * 86400000 : a.i;
    const std::int64_t y = b.kind == CellKind::Date ? b.i * 86400000 : b.i;
    cmp = x < y ? -1 : (x > y ? 1 : 0);
  } else if (a.kind == CellKind::Logical && b.kind == CellKind::Logical) {
    cmp = static_cast<int>(a.b) - static_cast<int>(b.b);
  } else if (op == Op::ExactEq) {
    // Values of different types are never equal; two arrays are equal when they are one.
    SetLogical(out, a.kind == CellKind::Other && b.kind == CellKind::Other && *a.src == *b.src);
    return true;
  } else {
    return TypeError(n, a, b);
  }
  SetLogical(out, Holds(op, cmp));
  return true;
}

bool ExpProgram::Shortcut(const Node& n, std::span<const Value> row, Cell& out) const {
  const Value& v = n.column < row.size() ? row[n.column] : kNilValue;
  if (n.fast == Fast::NilTest) {
    SetLogical(out, (n.op == Op::Ne) != v.IsNil());
    return true;
  }
  if (n.fast == Fast::Guarded) {
    if (!v.IsNil()) return Shortcut(nodes[static_cast<std::size_t>(n.args[1])], row, out);
    SetLogical(out, false);
    return true;
  }
  if (!v.IsText()) return false;
  std::string_view text = v.AsText();
  if (n.fast == Fast::LeftText) {
    const std::int64_t count = n.fastCount;
    text = text.substr(0, count <= 0 ? 0 : static_cast<std::size_t>(count));
  }
  const std::string_view constant =
      nodes[static_cast<std::size_t>(n.args[n.fastSwapped ? 0 : 1])].buffer;
  const std::string_view a = n.fastSwapped ? constant : text;
  const std::string_view b = n.fastSwapped ? text : constant;
  bool result = false;
  if (!TextHolds(n.op, a, b, result)) return false;
  SetLogical(out, result);
  return true;
}

bool ExpProgram::Arithmetic(Node& n, const Cell& a, const Cell& b, Cell& out) {
  const Op op = n.op;
  if (a.kind == CellKind::Integer && b.kind == CellKind::Integer) {
    if ((op == Op::Div || op == Op::Mod) && b.i == 0) return Failure(n, "zero divisor");
    std::int64_t r = 0;
    if (IntegerResult(op, a.i, b.i, &r)) {
      SetInteger(out, r);
      return true;
    }
    // An overflow or an inexact quotient: the result is a floating number.
  }
  if (IsNumber(a) && IsNumber(b)) {
    const double x = NumberOf(a), y = NumberOf(b);
    switch (op) {
      case Op::Add:
        SetDouble(out, x + y);
        return true;
      case Op::Sub:
        SetDouble(out, x - y);
        return true;
      case Op::Mul:
        SetDouble(out, x * y);
        return true;
      case Op::Div:
        if (y == 0) return Failure(n, "zero divisor");
        SetDouble(out, x / y);
        return true;
      case Op::Mod:
        if (y == 0) return Failure(n, "zero divisor");
        SetDouble(out, std::fmod(x, y));
        return true;
      default:
        break;
    }
  }
  if (op == Op::Add && a.kind == CellKind::Text && b.kind == CellKind::Text) {
    n.buffer.assign(a.s);
    n.buffer.append(b.s);
    SetText(out, n.buffer);
    return true;
  }
  // Dates move by whole days; the difference of two dates is a number of days.
  const bool dateAndDays = a.kind == CellKind::Date && IsNumber(b);
  if ((op == Op::Add && (dateAndDays || (IsNumber(a) && b.kind == CellKind::Date))) ||
      (op == Op::Sub && dateAndDays)) {
    const Cell& date = a.kind == CellKind::Date ? a : b;
    const std::int64_t days = WholeOf(a.kind == CellKind::Date ? b : a);
    std::int64_t day = 0;
    const bool overflow = op == Op::Add ? __builtin_add_overflow(date.i, days, &day)
                                        : __builtin_sub_overflow(date.i, days, &day);
    if (overflow || day < 0 || day > kLastDay) return Failure(n, "date out of range");
    SetDate(out, day);
    return true;
  }
  if (op == Op::Sub && a.kind == CellKind::Date && b.kind == CellKind::Date) {
    SetInteger(out, a.i - b.i);
    return true;
  }
  return TypeError(n, a, b);
}

bool ExpProgram::Function(Node& n, std::span<const Value> row, Cell& out) {
  Cell x, y, z;
  if (!Arg(n.args[0], row, x)) return false;
  if (n.nArgs > 1 && !Arg(n.args[1], row, y)) return false;
  if (n.nArgs > 2 && !Arg(n.args[2], row, z)) return false;
  auto mismatch = [&] {
    std::string what = "argument error: " + std::string(OpName(n.op)) + "(" + KindLetter(x);
    if (n.nArgs > 1) (what += ", ") += KindLetter(y);
    if (n.nArgs > 2) (what += ", ") += KindLetter(z);
    return Failure(n, what + ")");
  };
  switch (n.op) {
    case Op::Left:
    case Op::Right: {
      if (x.kind != CellKind::Text || !IsNumber(y)) return mismatch();
      SetText(out, LeftOrRight(x.s, WholeOf(y), n.op == Op::Left));
      return true;
    }
    case Op::Substr: {
      if (x.kind != CellKind::Text || !IsNumber(y) || (n.nArgs > 2 && !IsNumber(z))) {
        return mismatch();
      }
      SetText(out, Substring(x.s, WholeOf(y),
                             n.nArgs > 2 ? std::optional<std::int64_t>(WholeOf(z)) : std::nullopt));
      return true;
    }
    case Op::Upper:
    case Op::Lower: {
      if (x.kind != CellKind::Text) return mismatch();
      SetText(out, InCase(x.s, n.op == Op::Upper, n.buffer));
      return true;
    }
    case Op::RTrim:
    case Op::LTrim:
    case Op::AllTrim: {
      if (x.kind != CellKind::Text) return mismatch();
      std::string_view s = x.s;
      if (n.op != Op::LTrim) s = TrimRight(s);
      if (n.op != Op::RTrim) s = TrimLeft(s);
      SetText(out, s);
      return true;
    }
    case Op::Len:
      if (x.kind == CellKind::Text) {
        SetInteger(out, static_cast<std::int64_t>(x.s.size()));
      } else if (x.kind == CellKind::Other && x.src->IsArray()) {
        SetInteger(out, static_cast<std::int64_t>(x.src->Len()));
      } else {
        return mismatch();
      }
      return true;
    case Op::CToD:
      if (x.kind != CellKind::Text) return mismatch();
      SetDate(out, CToD(x.s));
      return true;
    case Op::SToD:
      if (x.kind != CellKind::Text) return mismatch();
      SetDate(out, DateFromDigits(x.s));
      return true;
    case Op::DToC:
    case Op::DToS: {
      if (!IsDateLike(x)) return mismatch();
      const std::int64_t day = x.kind == CellKind::Date ? x.i : x.i / 86400000;
      if (day > kLastDay) return Failure(n, "date out of range");
      const auto nDay = static_cast<std::int32_t>(day);
      n.buffer = n.op == Op::DToC ? DToC(nDay) : DToS(nDay);
      SetText(out, n.buffer);
      return true;
    }
    case Op::Empty:
      SetLogical(out, IsEmptyCell(x));
      return true;
    default:
      break;
  }
  return Failure(n, "unknown function");
}

bool ExpProgram::Eval(std::int32_t index, std::span<const Value> row, Cell& out) {
  Node& n = nodes[static_cast<std::size_t>(index)];
  switch (n.op) {
    case Op::Const:
      out = n.value;
      if (out.kind == CellKind::Text) out.s = n.buffer;
      return true;
    case Op::Column:
      FromValue(n.column < row.size() ? row[n.column] : kNilValue, out);
      return true;
    case Op::Or:
    case Op::And:
      if (!Arg(n.args[0], row, out)) return false;
      if (out.kind != CellKind::Logical) return TypeError(n, out);
      // The right side only when the left one does not decide.
      if (out.b == (n.op == Op::Or)) return true;
      if (!Arg(n.args[1], row, out)) return false;
      if (out.kind != CellKind::Logical) return TypeError(n, out);
      return true;
    case Op::Not:
      if (!Arg(n.args[0], row, out)) return false;
      if (out.kind != CellKind::Logical) return TypeError(n, out);
      out.b = !out.b;
      return true;
    case Op::ExactEq:
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge:
    case Op::In:
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::Mod:
      return Binary(n, row, out);
    case Op::Neg:
    case Op::Plus: {
      if (!Arg(n.args[0], row, out)) return false;
      if (!IsNumber(out)) return TypeError(n, out);
      if (n.op == Op::Plus) return true;
      if (out.kind == CellKind::Double) {
        out.d = -out.d;
      } else if (out.i == std::numeric_limits<std::int64_t>::min()) {
        SetDouble(out, -static_cast<double>(out.i));
      } else {
        out.i = -out.i;
      }
      return true;
    }
    default:
      return Function(n, row, out);
  }
}

bool ExpProgram::Binary(Node& n, std::span<const Value> row, Cell& out) {
  Cell a, b;
  if (!Arg(n.args[0], row, a) || !Arg(n.args[1], row, b)) return false;
  switch (n.op) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::Mod:
      return Arithmetic(n, a, b, out);
    default:
      return Compare(n, a, b, out);
  }
}

}  // namespace velmor::expr_detail
