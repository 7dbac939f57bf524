#pragma once
// The evaluator of compiled conditions: runs the node list (data/expr/ExpNode.h) against
// one row at a time, reading texts in place and reusing the nodes' buffers from row to row.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Settings.h"
#include "core/TextCompare.h"
#include "core/Value.h"
#include "data/expr/ExpKernel.h"
#include "data/expr/ExpNode.h"

namespace velmor::expr_detail {

// One comparison of the usual shapes a filter or a search is made of, with everything that
// does not depend on the row taken out of the nodes beforehand.
struct QuickTest {
  std::size_t column{0};
  Fast fast{Fast::None};  // NilTest, ColumnText or LeftText
  Op op{Op::Const};
  bool swapped{false};  // the constant is the left operand
  bool guarded{false};  // a column without a value makes the test false
  std::size_t take{0};  // LeftText: how many bytes of the column
  std::string_view constant;
};

// A comparison of two texts into result; false when op is not a comparison of texts.
[[gnu::always_inline]] inline bool TextHolds(Op op, std::string_view a, std::string_view b,
                                             bool& result) {
  switch (op) {
    case Op::ExactEq:
      // NOTE: the lengths and the first bytes decide most rows without a call to compare.
      result = a.size() == b.size() && (a.empty() || (a[0] == b[0] && a == b));
      return true;
    case Op::Eq:
    case Op::Ne:
      // Without the exact setting "=" asks whether the left text begins with the right.
      if (Settings().lExact) {
        result = CompareText(a, b, false) == 0;
      } else {
        result = b.empty() || (a.size() >= b.size() && a[0] == b[0] && a.starts_with(b));
      }
      if (op == Op::Ne) result = !result;
      return true;
    case Op::Lt:
      result = CompareText(a, b, false) < 0;
      return true;
    case Op::Le:
      result = CompareText(a, b, false) <= 0;
      return true;
    case Op::Gt:
      result = CompareText(a, b, false) > 0;
      return true;
    case Op::Ge:
      result = CompareText(a, b, false) >= 0;
      return true;
    case Op::In:
      result = !a.empty() && b.find(a) != std::string_view::npos;
      return true;
    default:
      return false;
  }
}

struct ExpProgram {
  std::vector<Node> nodes;
  std::int32_t root{-1};
  std::string error;

  bool Eval(std::int32_t index, std::span<const Value> row, Cell& out);

  // The value of a node: constants, columns and the shortcut comparisons, the usual
  // leaves of a condition, without a call.
  bool Arg(std::int32_t index, std::span<const Value> row, Cell& out);

  // The value of the whole expression for a row; false on an evaluation error.
  bool Result(std::span<const Value> row, Value& result);
  // The expression as a condition: false on an evaluation error and when the value is not
  // logical (error says so); otherwise matched is its answer.
  bool Condition(std::span<const Value> row, bool& matched);

  // The root as a list of quick tests joined by one connective (.AND. unless quickOr), read
  // straight from the row's cells; empty when the root has another shape. Undecided when a
  // cell is not of the kind a test expects: the general path then evaluates the row.
  std::vector<QuickTest> quick;
  bool quickOr{false};
  // Builds quick from the compiled nodes; called once the root is known.
  void PlanQuick();
  QuickAnswer Quick(std::span<const Value> row) const;

  // The root as one text test of a fixed shape (see TextKernel); shape None otherwise.
  TextKernel kernel;
  // The kernel that answers as quick (a list of one test) does; shape None when there is
  // none for it.
  static TextKernel KernelFor(const QuickTest& t);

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

[[gnu::always_inline]] inline QuickAnswer ExpProgram::Quick(std::span<const Value> row) const {
  if (quick.empty()) return QuickAnswer::Undecided;
  static const Value kNil;
  for (const QuickTest& t : quick) {
    const Value& v = t.column < row.size() ? row[t.column] : kNil;
    bool result = false;
    if (t.fast == Fast::NilTest) {
      result = (t.op == Op::Ne) != v.IsNil();
    } else if (t.guarded && v.IsNil()) {
      result = false;
    } else {
      if (!v.IsText()) return QuickAnswer::Undecided;
      std::string_view text = v.AsText();
      if (t.fast == Fast::LeftText && t.take < text.size()) text = text.substr(0, t.take);
      const std::string_view a = t.swapped ? t.constant : text;
      const std::string_view b = t.swapped ? text : t.constant;
      if (!TextHolds(t.op, a, b, result)) return QuickAnswer::Undecided;
    }
    // The first test that decides the connective ends the row, as .AND. and .OR. do.
    if (result == quickOr) return result ? QuickAnswer::Yes : QuickAnswer::No;
  }
  return quickOr ? QuickAnswer::No : QuickAnswer::Yes;
}

}  // namespace velmor::expr_detail
