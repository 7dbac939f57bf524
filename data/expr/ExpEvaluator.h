#pragma once
// The evaluator of compiled conditions: runs the node list (data/expr/ExpNode.h) against
// one row at a time, reading texts in place and reusing the nodes' buffers from row to row.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Value.h"
#include "data/expr/ExpNode.h"

namespace velmor::expr_detail {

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

}  // namespace velmor::expr_detail
