#include "data/expr/ExpCompiler.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

#include "data/expr/ExpLexer.h"
#include "data/expr/ExpText.h"

namespace velmor::expr_detail {

namespace {

// Deeper nesting than this is refused at compile time, so that neither the parser nor the
// evaluator can exhaust the call stack.
constexpr int kMaxNesting = 200;
constexpr int kMaxTreeDepth = 1000;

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
  Compiler(std::string_view text, std::vector<Node>& nodes, std::string& error, FoldNode evalNode)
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
    // NOTE: appended, not "'" + text + "'": GCC 12 warns falsely (-Wrestrict) about
    // inserting in front of a temporary string.
    std::string found;
    if (token_.kind == Tok::End) {
      found = "the end of the expression";
    } else {
      found.append("'").append(token_.text).append("'");
    }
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
  FoldNode evalNode_;
  int nesting_{0};
};

}  // namespace

std::int32_t CompileNodes(std::string_view text, std::vector<Node>& nodes, std::string& error,
                          FoldNode fold) {
  Compiler compiler(text, nodes, error, std::move(fold));
  return compiler.Run();
}

}  // namespace velmor::expr_detail
