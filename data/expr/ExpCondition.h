#pragma once
// Filter and locate conditions of the memory store: the rewritten text of an expression
// (data/expr/ExpParser.h) compiled once into a small tree (data/expr/ExpCompiler.h) and
// evaluated against one row at a time (data/expr/ExpEvaluator.h).
//
// The language: literals 'text' or "text", numbers (12, 2.5, .5), .T., .F., NIL; column
// references v[ n ] (n from 1; a column beyond the row's end holds no value); the
// operators, from the lowest precedence: .OR.; .AND.; .NOT. and !; the comparisons
// == = != <> # < <= > >= $; + and -; * / %; unary - and +; parentheses. Functions, in any
// letter case: LEFT(c, n), RIGHT(c, n), SUBSTR(c, nStart [, nCount]), UPPER(c), LOWER(c),
// TRIM(c), RTRIM(c), LTRIM(c), ALLTRIM(c), LEN(c), CTOD(c), DTOC(d), DTOS(d), STOD(c),
// EMPTY(x).
//
// Comparisons follow the run-wide rules. == is exact. = on texts is true when the left
// text begins with the right one (any text equals ""); != <> # are its negation. The
// orderings compare texts by their Windows-1252 byte codes over the shorter length, a
// longer left text counting as equal to its own beginning. With the run's exact setting on,
// = and the orderings ignore trailing blanks and need equal lengths instead. $ is "occurs
// in" (an empty text never does). NIL equals only NIL under the equality operators; values
// of different types are never equal under ==, and any other mixing of types is an
// evaluation error. .AND. and .OR. evaluate their right side only when needed.
//
// Arithmetic: on numbers (integers stay integers while the result is exact); + also joins
// texts; + and - move a date by a number of days; date - date is a number of days.
//
// Evaluation does not allocate in the usual paths: texts are read in place from the row,
// and functions that make new text write into buffers of the compiled tree that are
// reused from row to row. A compiled condition is therefore used by one caller at a time.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/Settings.h"
#include "core/Value.h"
#include "data/expr/ExpKernel.h"
#include "data/expr/ExpParser.h"

namespace velmor {

namespace expr_detail {
struct ExpProgram;
}

// How the memory store uses an expression: a search guards every term against columns
// without a value, a filter does not.
enum class ExpUse : std::uint8_t { Locate, Filter };

// The text the store compiles: for Locate the none-guards are added first; then every
// field name (aPairs, see FieldPairs) becomes its column reference.
std::string RewriteExpression(std::string_view cExpr, const ExpPairs& aPairs, ExpUse use);

// The answer of a condition for one row.
enum class RowTest : std::uint8_t { NoMatch = 0, Match = 1, Failed = 2 };

class TExpCondition {
 public:
  TExpCondition();
  ~TExpCondition();
  TExpCondition(TExpCondition&&) noexcept;
  TExpCondition& operator=(TExpCondition&&) noexcept;
  TExpCondition(const TExpCondition&) = delete;
  TExpCondition& operator=(const TExpCondition&) = delete;

  // Compiles a rewritten text. False when it is not a valid expression; cError() says why
  // and the condition stays uncompiled.
  [[nodiscard]] bool Compile(std::string_view cText);
  bool lCompiled() const;

  // The value of the expression for the row (its column values, in column order). False on
  // an evaluation error (a type mismatch, a division by zero, not compiled).
  [[nodiscard]] bool Eval(std::span<const Value> row, Value& result);
  // The expression as a condition: Failed on an evaluation error, and when the value is
  // not logical.
  // NOTE: inline, for the kernel's path: a pass that tests its rows one by one then pays no
  // call for a row the kernel answers.
  [[nodiscard]] RowTest Test(std::span<const Value> row) {
    if (kernel_.Holds(*settings_)) {
      const expr_detail::QuickAnswer quick = kernel_.Decide(row);
      // The answer passes on as a number: a branch on it would be mispredicted for a mix
      // of matching and other rows.
      if (quick != expr_detail::QuickAnswer::Undecided) [[likely]] {
        return static_cast<RowTest>(quick);
      }
    }
    return TestInFull(row);
  }
  // Test of each of rows (each an array of column values) into matched, one answer per
  // row, in one call: a pass over many rows then does not pay a call per row. Answers the
  // number of rows tested: all of them, or the position of the first that failed.
  [[nodiscard]] std::size_t TestEach(std::span<const Value> rows, bool* matched);

  // What the last failed Compile, Eval or Test found wrong, with its position in the text.
  const std::string& cError() const;

 private:
  // True when compiled; otherwise false, with the reason in cError().
  bool ReadyToRun();
  // Test of a row the kernel did not answer: not compiled, the quick tests, the program.
  RowTest TestInFull(std::span<const Value> row);
  // Test of one row once ReadyToRun, after the kernel: the quick tests when the kernel does
  // not hold (lKernelTried false), then the program.
  RowTest AnswerInFull(std::span<const Value> row, bool lKernelTried);

  std::unique_ptr<expr_detail::ExpProgram> program_;
  // The compiled program's kernel (shape None while not compiled), and the settings it
  // reads for every row.
  expr_detail::TextKernel kernel_;
  const RunSettings* settings_{&Settings()};
};

// A quick answer becomes a row's answer as it is (see TExpCondition::Test).
static_assert(static_cast<int>(expr_detail::QuickAnswer::No) ==
                  static_cast<int>(RowTest::NoMatch) &&
              static_cast<int>(expr_detail::QuickAnswer::Yes) == static_cast<int>(RowTest::Match));

// A condition as the memory store applies it to its rows. A failure (rewriting, compiling,
// or evaluating any row) writes cErrorLine to the debug log, once, and the condition then
// matches nothing.
class TRowCondition {
 public:
  explicit TRowCondition(std::string cErrorLine) : cErrorLine_(std::move(cErrorLine)) {}

  // Rewrites cExpr for the use and compiles it.
  [[nodiscard]] bool Prepare(std::string_view cExpr, const ExpPairs& aPairs, ExpUse use);
  // True when the row (an array of column values) satisfies the condition.
  [[nodiscard]] bool Matches(std::span<const Value> row) {
    if (lFailed_) return false;
    const RowTest answer = condition_.Test(row);
    if (answer == RowTest::Failed) [[unlikely]] {
      Fail();
      return false;
    }
    return answer == RowTest::Match;
  }
  [[nodiscard]] bool Matches(const Value& row) { return Matches(row.Elements()); }
  // Matches for each of rows (each an array), into matched, one answer per row. After a
  // failure that row and the rest do not match.
  void MatchEach(std::span<const Value> rows, bool* matched);

  // True once anything failed; the caller stops and reports its failed answer.
  bool lFailed() const { return lFailed_; }
  // The rewritten text that was compiled.
  const std::string& cText() const { return cText_; }
  const std::string& cError() const { return condition_.cError(); }

 private:
  void Fail();

  std::string cErrorLine_;
  std::string cText_;
  TExpCondition condition_;
  bool lFailed_{false};
};

}  // namespace velmor
