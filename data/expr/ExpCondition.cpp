#include "data/expr/ExpCondition.h"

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
TExpCondition::TExpCondition(TExpCondition&&) noexcept = default;
TExpCondition& TExpCondition::operator=(TExpCondition&&) noexcept = default;

bool TExpCondition::Compile(std::string_view cText) {
  if (!program_) program_ = std::make_unique<expr_detail::ExpProgram>();
  expr_detail::ExpProgram& p = *program_;
  p.nodes.clear();
  p.quick.clear();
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
  return program_->Result(row, result);
}

RowTest TExpCondition::Test(std::span<const Value> row) {
  if (!lCompiled()) {
    if (program_ && program_->error.empty()) program_->error = "the expression is not compiled";
    return RowTest::Failed;
  }
  switch (program_->Quick(row)) {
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
