#include "data/expr/ExpCondition.h"

#include <algorithm>
#include <utility>

#include "core/Log.h"
#include "data/expr/ExpCompiler.h"
#include "data/expr/ExpEvaluator.h"

namespace velmor {

std::string RewriteExpression(std::string_view cExpr, const ExpPairs& aPairs, ExpUse use) {
  if (use == ExpUse::Locate) {
    return TExpParser::ReplaceVars(TExpParser::AddNoNILToVars(cExpr), aPairs);
  }
  return TExpParser::ReplaceVars(cExpr, aPairs);
}

TExpCondition::TExpCondition() : program_(std::make_unique<expr_detail::ExpProgram>()) {}
TExpCondition::~TExpCondition() = default;
// The kernel views the program's constants: it goes with the program, and the condition
// moved from keeps none.
TExpCondition::TExpCondition(TExpCondition&& other) noexcept
    : program_(std::move(other.program_)), kernel_(std::exchange(other.kernel_, {})) {}
TExpCondition& TExpCondition::operator=(TExpCondition&& other) noexcept {
  program_ = std::move(other.program_);
  kernel_ = std::exchange(other.kernel_, {});
  return *this;
}

bool TExpCondition::Compile(std::string_view cText) {
  if (!program_) program_ = std::make_unique<expr_detail::ExpProgram>();
  expr_detail::ExpProgram& p = *program_;
  p.nodes.clear();
  p.quick.clear();
  p.kernel = {};
  kernel_ = {};
  p.root = -1;
  p.error.clear();
  static const ValueArray kNoRow;
  const std::int32_t root = expr_detail::CompileNodes(
      cText, p.nodes, p.error, [&p](std::int32_t index, expr_detail::Cell& out) {
        const std::string saved = p.error;
        const bool ok = p.Eval(index, kNoRow, out);
        p.error = saved;
        return ok;
      });
  if (root < 0) {
    if (p.error.empty()) p.error = "syntax error";
    p.nodes.clear();
    return false;
  }
  p.root = root;
  p.PlanQuick();
  kernel_ = p.kernel;
  return true;
}

bool TExpCondition::lCompiled() const {
  return program_ && program_->root >= 0;
}

bool TExpCondition::ReadyToRun() {
  if (lCompiled()) return true;
  if (program_ && program_->error.empty()) program_->error = "the expression is not compiled";
  return false;
}

bool TExpCondition::Eval(std::span<const Value> row, Value& result) {
  return ReadyToRun() && program_->Result(row, result);
}

RowTest TExpCondition::AnswerInFull(std::span<const Value> row, bool lKernelTried) {
  // NOTE: the kernel is the quick list of one test; a row it left undecided the quick
  // tests leave undecided too.
  switch (lKernelTried ? expr_detail::QuickAnswer::Undecided : program_->Quick(row)) {
    case expr_detail::QuickAnswer::Yes:
      return RowTest::Match;
    case expr_detail::QuickAnswer::No:
      return RowTest::NoMatch;
    case expr_detail::QuickAnswer::Undecided:
      break;
  }
  bool matched = false;
  if (!program_->Condition(row, matched)) return RowTest::Failed;
  return matched ? RowTest::Match : RowTest::NoMatch;
}

RowTest TExpCondition::TestInFull(std::span<const Value> row) {
  if (!ReadyToRun()) return RowTest::Failed;
  return AnswerInFull(row, kernel_.Holds(*settings_));
}

std::size_t TExpCondition::TestEach(std::span<const Value> rows, bool* matched) {
  if (!ReadyToRun()) return 0;
  // NOTE: the answers go to a local array first: stores through a bool pointer may alias
  // anything, and would make the compiler read the quick tests again for every row.
  constexpr std::size_t kBlock = 64;
  bool answers[kBlock];
  // NOTE: with a kernel, a row's answer is stored as the kernel gives it, without a branch
  // on it: rows that match and rows that do not come in a mix no branch predicts.
  const bool kernel = kernel_.Holds(*settings_);
  for (std::size_t base = 0; base < rows.size(); base += kBlock) {
    const std::size_t n = std::min(kBlock, rows.size() - base);
    for (std::size_t k = 0; k < n; ++k) {
      const std::span<const Value> row = rows[base + k].Elements();
      expr_detail::QuickAnswer quick = expr_detail::QuickAnswer::Undecided;
      if (kernel) quick = kernel_.Decide(row);
      if (quick != expr_detail::QuickAnswer::Undecided) [[likely]] {
        answers[k] = quick == expr_detail::QuickAnswer::Yes;
        continue;
      }
      const RowTest answer = AnswerInFull(row, kernel);
      if (answer == RowTest::Failed) {
        std::copy(answers, answers + k, matched + base);
        return base + k;
      }
      answers[k] = answer == RowTest::Match;
    }
    std::copy(answers, answers + n, matched + base);
  }
  return rows.size();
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

void TRowCondition::MatchEach(std::span<const Value> rows, bool* matched) {
  const std::size_t tested = lFailed_ ? 0 : condition_.TestEach(rows, matched);
  if (tested == rows.size()) return;
  std::fill(matched + tested, matched + rows.size(), false);
  Fail();
}

}  // namespace velmor
