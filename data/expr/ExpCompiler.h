#pragma once
// The compiler of filter and locate conditions: recursive descent over the tokens of a
// rewritten text (data/expr/ExpLexer.h), building the node list that the evaluator runs.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/expr/ExpNode.h"

namespace velmor::expr_detail {

// Evaluates node index of the list being built, whose operands are all constants; false
// when that fails, in which case the node stays as it is.
using FoldNode = std::function<bool(std::int32_t, Cell&)>;

// Compiles text, appending to nodes: the index of the root, or -1 with error set to what is
// wrong and where. Parts whose operands are all constants are folded through fold.
std::int32_t CompileNodes(std::string_view text, std::vector<Node>& nodes, std::string& error,
                          FoldNode fold);

}  // namespace velmor::expr_detail
