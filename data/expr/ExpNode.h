#pragma once
// The compiled form of an expression, shared by the compiler that builds it and the
// evaluator that runs it: a list of nodes in which children always come before their parent,
// and the cells that carry intermediate results.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/Value.h"

namespace velmor::expr_detail {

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

inline constexpr FunctionInfo kFunctions[] = {
    {"LEFT", Op::Left, 2, 2},   {"RIGHT", Op::Right, 2, 2}, {"SUBSTR", Op::Substr, 2, 3},
    {"UPPER", Op::Upper, 1, 1}, {"LOWER", Op::Lower, 1, 1}, {"TRIM", Op::RTrim, 1, 1},
    {"RTRIM", Op::RTrim, 1, 1}, {"LTRIM", Op::LTrim, 1, 1}, {"ALLTRIM", Op::AllTrim, 1, 1},
    {"LEN", Op::Len, 1, 1},     {"CTOD", Op::CToD, 1, 1},   {"DTOC", Op::DToC, 1, 1},
    {"DTOS", Op::DToS, 1, 1},   {"STOD", Op::SToD, 1, 1},   {"EMPTY", Op::Empty, 1, 1},
};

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

inline bool IsNumber(const Cell& c) {
  return c.kind == CellKind::Integer || c.kind == CellKind::Double;
}
inline bool IsDateLike(const Cell& c) {
  return c.kind == CellKind::Date || c.kind == CellKind::DateTime;
}
inline double NumberOf(const Cell& c) {
  return c.kind == CellKind::Integer ? static_cast<double>(c.i) : c.d;
}

// A number as a count or position: truncated toward zero, NaN as 0, clamped to int64.
inline std::int64_t WholeOf(const Cell& c) {
  if (c.kind == CellKind::Integer) return c.i;
  const double t = std::trunc(c.d);
  if (std::isnan(t)) return 0;
  if (t >= 9.0e18) return std::numeric_limits<std::int64_t>::max();
  if (t <= -9.0e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(t);
}

inline void SetLogical(Cell& out, bool b) {
  out.kind = CellKind::Logical;
  out.b = b;
}
inline void SetInteger(Cell& out, std::int64_t i) {
  out.kind = CellKind::Integer;
  out.i = i;
}
inline void SetDouble(Cell& out, double d) {
  out.kind = CellKind::Double;
  out.d = d;
}
inline void SetText(Cell& out, std::string_view s) {
  out.kind = CellKind::Text;
  out.s = s;
}
inline void SetDate(Cell& out, std::int64_t day) {
  out.kind = CellKind::Date;
  out.i = day;
}

}  // namespace velmor::expr_detail
