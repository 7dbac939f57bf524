#include "data/expr/ExpCondition.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "core/Dates.h"
#include "core/Log.h"
#include "core/TextCompare.h"
#include "data/expr/ExpText.h"

namespace velmor {

std::string RewriteExpression(std::string_view cExpr, const ExpPairs& aPairs, ExpUse use) {
  if (use == ExpUse::Locate) {
    return TExpParser::ReplaceVars(TExpParser::AddNoNILToVars(cExpr), aPairs);
  }
  return TExpParser::ReplaceVars(cExpr, aPairs);
}

namespace {

// Deeper nesting than this is refused at compile time, so that neither the parser nor the
// evaluator can exhaust the call stack.
constexpr int kMaxNesting = 200;
constexpr int kMaxTreeDepth = 1000;

const Value kNilValue;

// The day number of 31/12/9999: dates beyond it cannot be written with a four-digit year.
constexpr std::int64_t kLastDay = 5373484;

enum class CellKind : std::uint8_t { Nil, Logical, Integer, Double, Text, Date, DateTime, Other };

// An intermediate result. Texts are views: into the row, into a constant, or into the
// buffer of the node that made them. Only the member that kind names is meaningful.
struct Cell {
  CellKind kind{CellKind::Nil};
  union {
    bool b;
    std::int64_t i{0};  // integer, day number of a date, milliseconds of a date-time
    double d;
    const Value* src;  // Other: the row's value itself
  };
  std::string_view s;
};

enum class Op : std::uint8_t {
  Const,
  Column,
  Or,
  And,
  Not,
  ExactEq,
  Eq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge,
  In,
  Add,
  Sub,
  Mul,
  Div,
  Mod,
  Neg,
  Plus,
  Left,
  Right,
  Substr,
  Upper,
  Lower,
  RTrim,
  LTrim,
  AllTrim,
  Len,
  CToD,
  DToC,
  DToS,
  SToD,
  Empty,
};

struct FunctionInfo {
  std::string_view name;
  Op op;
  int minArgs;
  int maxArgs;
};

constexpr FunctionInfo kFunctions[] = {
    {"LEFT", Op::Left, 2, 2},   {"RIGHT", Op::Right, 2, 2}, {"SUBSTR", Op::Substr, 2, 3},
    {"UPPER", Op::Upper, 1, 1}, {"LOWER", Op::Lower, 1, 1}, {"TRIM", Op::RTrim, 1, 1},
    {"RTRIM", Op::RTrim, 1, 1}, {"LTRIM", Op::LTrim, 1, 1}, {"ALLTRIM", Op::AllTrim, 1, 1},
    {"LEN", Op::Len, 1, 1},     {"CTOD", Op::CToD, 1, 1},   {"DTOC", Op::DToC, 1, 1},
    {"DTOS", Op::DToS, 1, 1},   {"STOD", Op::SToD, 1, 1},   {"EMPTY", Op::Empty, 1, 1},
};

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

// Shortcuts for the comparisons that filters and searches are made of. They answer only
// when the column holds what they expect; otherwise the general path decides (and reports
// the errors).
enum class Fast : std::uint8_t {
  None,
  NilTest,     // column == NIL, column != NIL
  ColumnText,  // column <op> 'text'
  LeftText,    // LEFT(column, n) <op> 'text'
  Guarded,     // column != NIL .AND. <ColumnText or LeftText of the same column>
};

struct Node {
  Op op{Op::Const};
  std::uint8_t nArgs{0};
  Fast fast{Fast::None};
  bool fastSwapped{false};  // the constant is the left operand
  std::int32_t args[3]{-1, -1, -1};
  std::uint32_t position{0};  // 1-based offset of the node in the text
  int depth{1};
  std::size_t column{0};      // Column, and the column of a shortcut: 0-based
  std::int64_t fastCount{0};  // LeftText: n
  Cell value;                 // Const; a constant text lives in buffer
  std::string buffer;         // Const: the text; text functions: the result of the last row
};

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

bool IsNumber(const Cell& c) {
  return c.kind == CellKind::Integer || c.kind == CellKind::Double;
}
bool IsDateLike(const Cell& c) {
  return c.kind == CellKind::Date || c.kind == CellKind::DateTime;
}
double NumberOf(const Cell& c) {
  return c.kind == CellKind::Integer ? static_cast<double>(c.i) : c.d;
}

// A number as a count or position: truncated toward zero, NaN as 0, clamped to int64.
std::int64_t WholeOf(const Cell& c) {
  if (c.kind == CellKind::Integer) return c.i;
  const double t = std::trunc(c.d);
  if (std::isnan(t)) return 0;
  if (t >= 9.0e18) return std::numeric_limits<std::int64_t>::max();
  if (t <= -9.0e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(t);
}

void SetLogical(Cell& out, bool b) {
  out.kind = CellKind::Logical;
  out.b = b;
}
void SetInteger(Cell& out, std::int64_t i) {
  out.kind = CellKind::Integer;
  out.i = i;
}
void SetDouble(Cell& out, double d) {
  out.kind = CellKind::Double;
  out.d = d;
}
void SetText(Cell& out, std::string_view s) {
  out.kind = CellKind::Text;
  out.s = s;
}
void SetDate(Cell& out, std::int64_t day) {
  out.kind = CellKind::Date;
  out.i = day;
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

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ')
    s.remove_suffix(1);
  return s;
}
std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && s.front() == ' ')
    s.remove_prefix(1);
  return s;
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

// ----------------------------------------------------------------------------------------
// Tokens of the compiled language.

enum class Tok : std::uint8_t {
  End,
  Number,
  Text,
  True,
  False,
  Nil,
  Name,
  Or,
  And,
  Not,
  Bang,
  ExactEq,
  Eq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge,
  In,
  Plus,
  Minus,
  Star,
  Slash,
  Percent,
  LParen,
  RParen,
  LBracket,
  RBracket,
  Comma,
  Bad,
};

struct Token {
  Tok kind{Tok::End};
  std::string_view text;
  std::uint32_t position{0};
  bool isInteger{false};
  std::int64_t integer{0};
  double number{0};
  std::string_view problem;  // Bad: what is wrong with text
};

bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}
bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  Token Next() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\n'))
      ++pos_;
    Token t;
    t.position = static_cast<std::uint32_t>(pos_ + 1);
    if (pos_ >= text_.size()) return t;
    const std::size_t start = pos_;
    const char c = text_[pos_];
    auto op = [&](Tok kind, std::size_t len) {
      t.kind = kind;
      pos_ += len;
      t.text = text_.substr(start, len);
      return t;
    };
    const char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
    switch (c) {
      case '\'':
      case '"': {
        const std::size_t close = text_.find(c, pos_ + 1);
        if (close == std::string_view::npos) {
          t.kind = Tok::Bad;
          t.problem = "a text literal without its closing quote";
          pos_ = text_.size();
          return t;
        }
        t.kind = Tok::Text;
        t.text = text_.substr(pos_ + 1, close - pos_ - 1);
        pos_ = close + 1;
        return t;
      }
      case '=':
        return next == '=' ? op(Tok::ExactEq, 2) : op(Tok::Eq, 1);
      case '!':
        return next == '=' ? op(Tok::Ne, 2) : op(Tok::Bang, 1);
      case '<':
        if (next == '=') return op(Tok::Le, 2);
        if (next == '>') return op(Tok::Ne, 2);
        return op(Tok::Lt, 1);
      case '>':
        return next == '=' ? op(Tok::Ge, 2) : op(Tok::Gt, 1);
      case '#':
        return op(Tok::Ne, 1);
      case '$':
        return op(Tok::In, 1);
      case '+':
        return op(Tok::Plus, 1);
      case '-':
        return op(Tok::Minus, 1);
      case '*':
        return op(Tok::Star, 1);
      case '/':
        return op(Tok::Slash, 1);
      case '%':
        return op(Tok::Percent, 1);
      case '(':
        return op(Tok::LParen, 1);
      case ')':
        return op(Tok::RParen, 1);
      case '[':
        return op(Tok::LBracket, 1);
      case ']':
        return op(Tok::RBracket, 1);
      case ',':
        return op(Tok::Comma, 1);
      default:
        break;
    }
    if (IsDigit(c) || (c == '.' && IsDigit(next))) return ReadNumber(t);
    if (c == '.') return ReadDotWord(t);
    if (IsNameStart(static_cast<unsigned char>(c))) {
      while (pos_ < text_.size() && IsNameChar(static_cast<unsigned char>(text_[pos_])))
        ++pos_;
      t.text = text_.substr(start, pos_ - start);
      t.kind = SameTextIgnoringCase(t.text, "NIL") ? Tok::Nil : Tok::Name;
      return t;
    }
    t.kind = Tok::Bad;
    t.problem = "an unexpected character";
    t.text = text_.substr(start, 1);
    pos_ = text_.size();
    return t;
  }

 private:
  Token ReadNumber(Token& t) {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && IsDigit(text_[pos_]))
      ++pos_;
    bool point = false;
    // "1.AND." leaves its point to the connector; "1." and "1.5" are numbers.
    if (pos_ < text_.size() && text_[pos_] == '.' &&
        !(pos_ + 1 < text_.size() && IsNameStart(static_cast<unsigned char>(text_[pos_ + 1])))) {
      point = true;
      ++pos_;
      while (pos_ < text_.size() && IsDigit(text_[pos_]))
        ++pos_;
    }
    t.text = text_.substr(start, pos_ - start);
    t.kind = Tok::Number;
    const char* first = t.text.data();
    const char* last = first + t.text.size();
    if (!point) {
      const auto r = std::from_chars(first, last, t.integer);
      if (r.ec == std::errc() && r.ptr == last) {
        t.isInteger = true;
        t.number = static_cast<double>(t.integer);
        return t;
      }
    }
    // from_chars wants a digit before the point.
    std::string digits;
    if (t.text.front() == '.') digits += '0';
    digits.append(t.text);
    if (digits.back() == '.') digits.pop_back();
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), t.number);
    if (r.ec != std::errc()) t.number = std::numeric_limits<double>::infinity();
    return t;
  }

  Token ReadDotWord(Token& t) {
    const std::size_t start = pos_;
    std::size_t end = pos_ + 1;
    while (end < text_.size() && IsNameChar(static_cast<unsigned char>(text_[end])))
      ++end;
    if (end < text_.size() && text_[end] == '.' && end > start + 1) {
      const std::string_view word = text_.substr(start, end + 1 - start);
      struct Word {
        std::string_view text;
        Tok kind;
      };
      static constexpr Word kWords[] = {{".T.", Tok::True},
                                        {".F.", Tok::False},
                                        {".AND.", Tok::And},
                                        {".OR.", Tok::Or},
                                        {".NOT.", Tok::Not}};
      for (const Word& w : kWords) {
        if (SameTextIgnoringCase(word, w.text)) {
          t.kind = w.kind;
          t.text = word;
          pos_ = end + 1;
          return t;
        }
      }
    }
    t.kind = Tok::Bad;
    t.problem = "an unknown word";
    t.text = text_.substr(start, (end < text_.size() ? end + 1 : end) - start);
    pos_ = text_.size();
    return t;
  }

  std::string_view text_;
  std::size_t pos_{0};
};

}  // namespace

// ------------------------------------------------------------------------------------------

struct TExpCondition::Program {
  std::vector<Node> nodes;
  std::int32_t root{-1};
  std::string error;

  bool Eval(std::int32_t index, std::span<const Value> row, Cell& out);

  // The value of a node: constants, columns and the shortcut comparisons, the usual
  // leaves of a condition, without a call.
  bool Arg(std::int32_t index, std::span<const Value> row, Cell& out) {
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

 private:
  [[gnu::cold]] bool TypeError(const Node& n, const Cell& a);
  [[gnu::cold]] bool TypeError(const Node& n, const Cell& a, const Cell& b);
  [[gnu::cold]] bool Failure(const Node& n, std::string_view what);
  bool Binary(Node& n, std::span<const Value> row, Cell& out);
  bool Compare(const Node& n, const Cell& a, const Cell& b, Cell& out);
  bool Shortcut(const Node& n, std::span<const Value> row, Cell& out) const;
  bool Arithmetic(Node& n, const Cell& a, const Cell& b, Cell& out);
  bool Function(Node& n, std::span<const Value> row, Cell& out);
};

bool TExpCondition::Program::Failure(const Node& n, std::string_view what) {
  error = std::string(what) + " (position " + std::to_string(n.position) + ")";
  return false;
}

bool TExpCondition::Program::TypeError(const Node& n, const Cell& a) {
  return Failure(
      n, std::string("argument error: ") + std::string(OpName(n.op)) + " of " + KindLetter(a));
}

bool TExpCondition::Program::TypeError(const Node& n, const Cell& a, const Cell& b) {
  return Failure(n, std::string("argument error: ") + KindLetter(a) + " " +
                        std::string(OpName(n.op)) + " " + KindLetter(b));
}

bool TExpCondition::Program::Compare(const Node& n, const Cell& a, const Cell& b, Cell& out) {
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

bool TExpCondition::Program::Shortcut(const Node& n, std::span<const Value> row, Cell& out) const {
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
  switch (n.op) {
    case Op::ExactEq:
      result = a == b;
      break;
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge:
      result = Holds(n.op, CompareText(a, b, false));
      break;
    case Op::In:
      result = !a.empty() && b.find(a) != std::string_view::npos;
      break;
    default:
      return false;
  }
  SetLogical(out, result);
  return true;
}

bool TExpCondition::Program::Arithmetic(Node& n, const Cell& a, const Cell& b, Cell& out) {
  const Op op = n.op;
  if (a.kind == CellKind::Integer && b.kind == CellKind::Integer) {
    if ((op == Op::Div || op == Op::Mod) && b.i == 0) return Failure(n, "zero divisor");
    std::int64_t r = 0;
    bool exact = false;
    switch (op) {
      case Op::Add:
        exact = !__builtin_add_overflow(a.i, b.i, &r);
        break;
      case Op::Sub:
        exact = !__builtin_sub_overflow(a.i, b.i, &r);
        break;
      case Op::Mul:
        exact = !__builtin_mul_overflow(a.i, b.i, &r);
        break;
      case Op::Div:
        // NOTE: -1 is taken apart because INT64_MIN / -1 and INT64_MIN % -1 overflow.
        if (b.i == -1) {
          exact = !__builtin_sub_overflow(std::int64_t{0}, a.i, &r);
        } else if (a.i % b.i == 0) {
          exact = true;
          r = a.i / b.i;
        }
        break;
      case Op::Mod:
        // The remainder takes the sign of the dividend.
        exact = true;
        r = b.i == -1 ? 0 : a.i % b.i;
        break;
      default:
        break;
    }
    if (exact) {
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

bool TExpCondition::Program::Function(Node& n, std::span<const Value> row, Cell& out) {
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
      const std::int64_t count = WholeOf(y);
      const std::size_t len = x.s.size();
      const std::size_t take =
          count <= 0
              ? 0
              : (static_cast<std::uint64_t>(count) >= len ? len : static_cast<std::size_t>(count));
      SetText(out, n.op == Op::Left ? x.s.substr(0, take) : x.s.substr(len - take));
      return true;
    }
    case Op::Substr: {
      if (x.kind != CellKind::Text || !IsNumber(y) || (n.nArgs > 2 && !IsNumber(z))) {
        return mismatch();
      }
      const auto len = static_cast<std::int64_t>(x.s.size());
      std::int64_t start = WholeOf(y);
      // Positions count from 1; a negative start counts from the end, 0 is the first.
      if (start > 0) {
        --start;
      } else if (start < 0) {
        start = start < -len ? 0 : len + start;
      }
      if (start >= len) {
        SetText(out, {});
        return true;
      }
      std::int64_t count = len - start;
      if (n.nArgs > 2) {
        const std::int64_t wanted = WholeOf(z);
        count = wanted <= 0 ? 0 : (wanted < count ? wanted : count);
      }
      SetText(out, x.s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)));
      return true;
    }
    case Op::Upper:
    case Op::Lower: {
      if (x.kind != CellKind::Text) return mismatch();
      char (*convert)(char) = n.op == Op::Upper ? UpperChar : LowerChar;
      std::size_t first = 0;
      while (first < x.s.size() && convert(x.s[first]) == x.s[first])
        ++first;
      if (first == x.s.size()) {  // nothing to change: the text itself
        SetText(out, x.s);
        return true;
      }
      n.buffer.assign(x.s);
      for (std::size_t k = first; k < n.buffer.size(); ++k)
        n.buffer[k] = convert(n.buffer[k]);
      SetText(out, n.buffer);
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
    case Op::Empty: {
      bool empty = false;
      switch (x.kind) {
        case CellKind::Nil:
          empty = true;
          break;
        case CellKind::Logical:
          empty = !x.b;
          break;
        case CellKind::Integer:
          empty = x.i == 0;
          break;
        case CellKind::Double:
          empty = x.d == 0;
          break;
        case CellKind::Text:
          empty = x.s.find_first_not_of(" \t\r\n") == std::string_view::npos;
          break;
        case CellKind::Date:
        case CellKind::DateTime:
          empty = x.i == 0;
          break;
        case CellKind::Other:
          empty = x.src->IsArray() && x.src->Len() == 0;
          break;
      }
      SetLogical(out, empty);
      return true;
    }
    default:
      break;
  }
  return Failure(n, "unknown function");
}

bool TExpCondition::Program::Eval(std::int32_t index, std::span<const Value> row, Cell& out) {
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

bool TExpCondition::Program::Binary(Node& n, std::span<const Value> row, Cell& out) {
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

// ------------------------------------------------------------------------------------------

namespace {

// The comparison operators, by the token that writes them.
struct ComparisonToken {
  Tok token;
  Op op;
};

constexpr ComparisonToken kComparisons[] = {
    {Tok::ExactEq, Op::ExactEq}, {Tok::Eq, Op::Eq}, {Tok::Ne, Op::Ne}, {Tok::Lt, Op::Lt},
    {Tok::Le, Op::Le},           {Tok::Gt, Op::Gt}, {Tok::Ge, Op::Ge}, {Tok::In, Op::In},
};

// Recursive descent over the tokens, building the tree bottom up. Children always come
// before their parent in the node list.
class Compiler {
 public:
  Compiler(std::string_view text, std::vector<Node>& nodes, std::string& error,
           std::function<bool(std::int32_t, Cell&)> evalNode)
      : lexer_(text), nodes_(nodes), error_(error), evalNode_(std::move(evalNode)) {}

  std::int32_t Run() {
    Advance();
    const std::int32_t root = ParseOr();
    if (root < 0) return -1;
    if (token_.kind != Tok::End) return Expected("an operator or the end of the expression");
    return root;
  }

 private:
  void Advance() { token_ = lexer_.Next(); }

  std::int32_t Fail(std::uint32_t position, std::string_view what) {
    if (error_.empty()) {
      error_ = "syntax error at position " + std::to_string(position) + ": " + std::string(what);
    }
    return -1;
  }

  std::int32_t Expected(std::string_view what) {
    if (token_.kind == Tok::Bad) {
      std::string what(token_.problem);
      if (!token_.text.empty()) what += " '" + std::string(token_.text) + "'";
      return Fail(token_.position, what);
    }
    const std::string found = token_.kind == Tok::End ? "the end of the expression"
                                                      : "'" + std::string(token_.text) + "'";
    return Fail(token_.position, "expected " + std::string(what) + ", found " + found);
  }

  // Adds a node; folds it into a constant when all its operands are constants and it
  // evaluates without error (an error is left for the rows, where it belongs).
  std::int32_t Add(Node node) {
    int depth = 0;
    bool constant = node.nArgs > 0;
    for (int k = 0; k < node.nArgs; ++k) {
      const Node& child = nodes_[static_cast<std::size_t>(node.args[k])];
      depth = std::max(depth, child.depth);
      constant = constant && child.op == Op::Const;
    }
    node.depth = depth + 1;
    if (node.depth > kMaxTreeDepth) return Fail(node.position, "the expression is too complex");
    nodes_.push_back(std::move(node));
    const auto index = static_cast<std::int32_t>(nodes_.size() - 1);
    ChooseShortcut(nodes_.back());
    Cell value;
    if (constant && evalNode_(index, value)) {
      Node& folded = nodes_.back();
      std::string text(value.s);
      folded.op = Op::Const;
      folded.fast = Fast::None;
      folded.nArgs = 0;
      folded.depth = 1;
      folded.value = value;
      folded.value.s = {};
      folded.buffer = std::move(text);
    }
    return index;
  }

  // Marks the comparisons of a column (or of its beginning) with a constant.
  void ChooseShortcut(Node& n) const {
    if (n.op == Op::And) {
      // The none-guard of a search in front of a text comparison of the same column.
      const Node& guard = nodes_[static_cast<std::size_t>(n.args[0])];
      const Node& test = nodes_[static_cast<std::size_t>(n.args[1])];
      if (guard.fast == Fast::NilTest && guard.op == Op::Ne &&
          (test.fast == Fast::ColumnText || test.fast == Fast::LeftText) &&
          test.column == guard.column) {
        n.fast = Fast::Guarded;
        n.column = guard.column;
      }
      return;
    }
    switch (n.op) {
      case Op::ExactEq:
      case Op::Eq:
      case Op::Ne:
      case Op::Lt:
      case Op::Le:
      case Op::Gt:
      case Op::Ge:
      case Op::In:
        break;
      default:
        return;
    }
    const Node* left = &nodes_[static_cast<std::size_t>(n.args[0])];
    const Node* right = &nodes_[static_cast<std::size_t>(n.args[1])];
    n.fastSwapped = left->op == Op::Const;
    if (n.fastSwapped) std::swap(left, right);
    if (right->op != Op::Const) return;
    const bool equality = n.op == Op::ExactEq || n.op == Op::Eq || n.op == Op::Ne;
    if (left->op == Op::Column && right->value.kind == CellKind::Nil && equality) {
      n.fast = Fast::NilTest;
      n.column = left->column;
    } else if (right->value.kind != CellKind::Text) {
      return;
    } else if (left->op == Op::Column) {
      n.fast = Fast::ColumnText;
      n.column = left->column;
    } else if (left->op == Op::Left) {
      const Node& source = nodes_[static_cast<std::size_t>(left->args[0])];
      const Node& count = nodes_[static_cast<std::size_t>(left->args[1])];
      if (source.op != Op::Column || count.op != Op::Const || !IsNumber(count.value)) return;
      n.fast = Fast::LeftText;
      n.column = source.column;
      n.fastCount = WholeOf(count.value);
    }
  }

  std::int32_t Unary(Op op, std::uint32_t position, std::int32_t operand) {
    Node n;
    n.op = op;
    n.nArgs = 1;
    n.args[0] = operand;
    n.position = position;
    return Add(std::move(n));
  }

  std::int32_t Binary(Op op, std::uint32_t position, std::int32_t left, std::int32_t right) {
    Node n;
    n.op = op;
    n.nArgs = 2;
    n.args[0] = left;
    n.args[1] = right;
    n.position = position;
    return Add(std::move(n));
  }

  // The operator op at the current token, between left and the operand that parseRight
  // reads after it: the new node, or -1 when the right operand failed.
  template <typename ParseRight>
  std::int32_t JoinRight(Op op, std::int32_t left, ParseRight parseRight) {
    const std::uint32_t position = token_.position;
    Advance();
    const std::int32_t right = parseRight();
    if (right < 0) return -1;
    return Binary(op, position, left, right);
  }

  // Guards every level of recursion so that nesting cannot exhaust the stack.
  struct Nest {
    explicit Nest(int& level) : level_(level) { ++level_; }
    ~Nest() { --level_; }
    int& level_;
  };

  std::int32_t ParseOr() {
    Nest nest(nesting_);
    if (nesting_ > kMaxNesting) return Fail(token_.position, "the expression is nested too deeply");
    std::int32_t left = ParseAnd();
    while (left >= 0 && token_.kind == Tok::Or)
      left = JoinRight(Op::Or, left, [this] { return ParseAnd(); });
    return left;
  }

  std::int32_t ParseAnd() {
    std::int32_t left = ParseNot();
    while (left >= 0 && token_.kind == Tok::And)
      left = JoinRight(Op::And, left, [this] { return ParseNot(); });
    return left;
  }

  std::int32_t ParseNot() {
    if (token_.kind == Tok::Not || token_.kind == Tok::Bang) {
      Nest nest(nesting_);
      if (nesting_ > kMaxNesting)
        return Fail(token_.position, "the expression is nested too deeply");
      const std::uint32_t position = token_.position;
      Advance();
      const std::int32_t operand = ParseNot();
      return operand < 0 ? -1 : Unary(Op::Not, position, operand);
    }
    return ParseComparison();
  }

  std::int32_t ParseComparison() {
    std::int32_t left = ParseSum();
    while (left >= 0) {
      const auto* found =
          std::find_if(std::begin(kComparisons), std::end(kComparisons),
                       [&](const ComparisonToken& c) { return c.token == token_.kind; });
      if (found == std::end(kComparisons)) return left;
      left = JoinRight(found->op, left, [this] { return ParseSum(); });
    }
    return left;
  }

  std::int32_t ParseSum() {
    std::int32_t left = ParseProduct();
    while (left >= 0 && (token_.kind == Tok::Plus || token_.kind == Tok::Minus)) {
      const Op op = token_.kind == Tok::Plus ? Op::Add : Op::Sub;
      left = JoinRight(op, left, [this] { return ParseProduct(); });
    }
    return left;
  }

  std::int32_t ParseProduct() {
    std::int32_t left = ParseUnary();
    while (left >= 0 &&
           (token_.kind == Tok::Star || token_.kind == Tok::Slash || token_.kind == Tok::Percent)) {
      const Op op = token_.kind == Tok::Star    ? Op::Mul
                    : token_.kind == Tok::Slash ? Op::Div
                                                : Op::Mod;
      left = JoinRight(op, left, [this] { return ParseUnary(); });
    }
    return left;
  }

  std::int32_t ParseUnary() {
    if (token_.kind == Tok::Minus || token_.kind == Tok::Plus || token_.kind == Tok::Bang ||
        token_.kind == Tok::Not) {
      Nest nest(nesting_);
      if (nesting_ > kMaxNesting)
        return Fail(token_.position, "the expression is nested too deeply");
      // A negation inside an operand ("a == !b") applies to that operand alone.
      const Op op = token_.kind == Tok::Minus  ? Op::Neg
                    : token_.kind == Tok::Plus ? Op::Plus
                                               : Op::Not;
      const std::uint32_t position = token_.position;
      Advance();
      const std::int32_t operand = ParseUnary();
      return operand < 0 ? -1 : Unary(op, position, operand);
    }
    return ParsePrimary();
  }

  std::int32_t Constant(const Cell& value, std::string_view text) {
    Node n;
    n.op = Op::Const;
    n.position = token_.position;
    n.value = value;
    n.value.s = {};
    n.buffer.assign(text);
    Advance();
    return Add(std::move(n));
  }

  std::int32_t ParsePrimary() {
    Cell value;
    switch (token_.kind) {
      case Tok::Number:
        if (token_.isInteger) {
          SetInteger(value, token_.integer);
        } else {
          SetDouble(value, token_.number);
        }
        return Constant(value, {});
      case Tok::Text:
        SetText(value, token_.text);
        return Constant(value, token_.text);
      case Tok::True:
        SetLogical(value, true);
        return Constant(value, {});
      case Tok::False:
        SetLogical(value, false);
        return Constant(value, {});
      case Tok::Nil:
        return Constant(value, {});
      case Tok::LParen: {
        Advance();
        const std::int32_t inner = ParseOr();
        if (inner < 0) return -1;
        if (token_.kind != Tok::RParen) return Expected("')'");
        Advance();
        return inner;
      }
      case Tok::Name:
        return ParseName();
      default:
        return Expected("a value");
    }
  }

  std::int32_t ParseName() {
    const Token name = token_;
    Advance();
    if (token_.kind == Tok::LBracket && SameTextIgnoringCase(name.text, "v")) {
      Advance();
      if (token_.kind != Tok::Number || !token_.isInteger || token_.integer < 1 ||
          token_.integer > std::numeric_limits<std::int32_t>::max()) {
        return Expected("a column number");
      }
      Node n;
      n.op = Op::Column;
      n.position = name.position;
      n.column = static_cast<std::size_t>(token_.integer - 1);
      Advance();
      if (token_.kind != Tok::RBracket) return Expected("']'");
      Advance();
      return Add(std::move(n));
    }
    if (token_.kind != Tok::LParen) {
      return Fail(name.position, "unknown name '" + std::string(name.text) + "'");
    }
    const FunctionInfo* info = nullptr;
    for (const FunctionInfo& f : kFunctions) {
      if (SameTextIgnoringCase(name.text, f.name)) info = &f;
    }
    if (info == nullptr) {
      return Fail(name.position, "unknown function '" + std::string(name.text) + "'");
    }
    Advance();
    Node n;
    n.op = info->op;
    n.position = name.position;
    if (token_.kind != Tok::RParen) {
      for (;;) {
        if (n.nArgs == info->maxArgs) {
          return Fail(token_.position, "too many arguments to " + std::string(info->name));
        }
        const std::int32_t arg = ParseOr();
        if (arg < 0) return -1;
        n.args[n.nArgs++] = arg;
        if (token_.kind != Tok::Comma) break;
        Advance();
      }
      if (token_.kind != Tok::RParen) return Expected("',' or ')'");
    }
    if (n.nArgs < info->minArgs) {
      return Fail(token_.position, "too few arguments to " + std::string(info->name));
    }
    Advance();
    return Add(std::move(n));
  }

  Lexer lexer_;
  Token token_;
  std::vector<Node>& nodes_;
  std::string& error_;
  std::function<bool(std::int32_t, Cell&)> evalNode_;
  int nesting_{0};
};

}  // namespace

TExpCondition::TExpCondition() : program_(std::make_unique<Program>()) {}
TExpCondition::~TExpCondition() = default;
TExpCondition::TExpCondition(TExpCondition&&) noexcept = default;
TExpCondition& TExpCondition::operator=(TExpCondition&&) noexcept = default;

bool TExpCondition::Compile(std::string_view cText) {
  if (!program_) program_ = std::make_unique<Program>();
  Program& p = *program_;
  p.nodes.clear();
  p.root = -1;
  p.error.clear();
  static const ValueArray kNoRow;
  Compiler compiler(cText, p.nodes, p.error, [&p](std::int32_t index, Cell& out) {
    const std::string saved = p.error;
    const bool ok = p.Eval(index, kNoRow, out);
    p.error = saved;
    return ok;
  });
  const std::int32_t root = compiler.Run();
  if (root < 0) {
    if (p.error.empty()) p.error = "syntax error";
    p.nodes.clear();
    return false;
  }
  p.root = root;
  return true;
}

bool TExpCondition::lCompiled() const {
  return program_ && program_->root >= 0;
}

bool TExpCondition::Eval(std::span<const Value> row, Value& result) {
  if (!lCompiled()) {
    if (program_ && program_->error.empty()) program_->error = "the expression is not compiled";
    return false;
  }
  Cell cell;
  if (!program_->Arg(program_->root, row, cell)) return false;
  result = ToValue(cell);
  return true;
}

RowTest TExpCondition::Test(std::span<const Value> row) {
  if (!lCompiled()) {
    if (program_ && program_->error.empty()) program_->error = "the expression is not compiled";
    return RowTest::Failed;
  }
  Cell cell;
  if (!program_->Arg(program_->root, row, cell)) return RowTest::Failed;
  if (cell.kind != CellKind::Logical) {
    program_->error =
        std::string("the expression gives ") + KindLetter(cell) + ", not a logical value";
    return RowTest::Failed;
  }
  return cell.b ? RowTest::Match : RowTest::NoMatch;
}

const std::string& TExpCondition::cError() const {
  static const std::string kNone;
  return program_ ? program_->error : kNone;
}

// ------------------------------------------------------------------------------------------

void TRowCondition::Fail() {
  if (lFailed_) return;
  lFailed_ = true;
  LOGDEBUG(cErrorLine_);
}

bool TRowCondition::Prepare(std::string_view cExpr, const ExpPairs& aPairs, ExpUse use) {
  lFailed_ = false;
  cText_ = RewriteExpression(cExpr, aPairs, use);
  if (!condition_.Compile(cText_)) {
    Fail();
    return false;
  }
  return true;
}

bool TRowCondition::Matches(std::span<const Value> row) {
  if (lFailed_) return false;
  switch (condition_.Test(row)) {
    case RowTest::Match:
      return true;
    case RowTest::NoMatch:
      return false;
    case RowTest::Failed:
      break;
  }
  Fail();
  return false;
}

}  // namespace velmor
