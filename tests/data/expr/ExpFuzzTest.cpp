// Fuzzing of the expression parser and evaluator. Random expressions from the grammar and
// mutations of a corpus of real ones go through every rewriting step, the compiler and the
// evaluator, over rows holding values of every kind. Nothing may crash, hang or leak (the
// suite is built with the sanitizers), and a few properties must hold for every input.
//
// The suite runs a fixed number of iterations from a fixed seed. For a longer run, or to
// replay a failure with the seed it printed:
//   VELMOR_FUZZ_ITERATIONS=1000000 VELMOR_FUZZ_SEED=12345 build/expr/bin/expr_tests
//     --gtest_filter='ExpFuzz.*'

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/Dates.h"
#include "core/Platform.h"
#include "core/Settings.h"
#include "data/expr/ExpCondition.h"
#include "data/expr/ExpParser.h"
#include "data/expr/ExpText.h"

namespace velmor {
namespace {

constexpr std::size_t kMaxLength = 400;

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return std::strtoull(text, nullptr, 10);
}

const std::vector<std::string> kCorpus = {
    "LEFT(Letra,1) == 'M'",
    "Letra = 'B'",
    "'B' = Letra",
    "Letra != NIL",
    "A .OR. B",
    "A.OR.B",
    "Letra = 'M' .AND.",
    "( Nome != NIL .AND. 'JO' $ Upper( Nome ) ) .AND. ( Idade != NIL .AND. Idade = 42 )",
    "( Nome != NIL .AND. Right( Upper( Nome ), 3 )  == 'IVA')",
    "( Nome != NIL .AND. Left( Upper( Nome ), 2 ) == 'JO')",
    "( nasc != NIL .AND. nasc >= Ctod( '01/01/1970' ) )",
    "( Ativo != NIL .AND. Ativo == ( Left( 'S', 1 ) != 'N' ) )",
    "SUBSTR(Nome, 2, 3) $ 'abc' .OR. LEN(TRIM(Nome)) > 3",
    "v[ 1 ] + v[ 2 ] * -3 % 2 / 0",
    "DTOS(nasc) < '1980' .AND. !EMPTY(Nome) .OR. .NOT. Ativo",
    "Nome = \"D'\xC1vila\" .OR. Nome = 'x .AND. y'",
    "UPPER(LOWER(ALLTRIM(RTRIM(LTRIM(Nome))))) == DTOC(STOD('19710503'))",
    "Idade * 2 - 1 >= 9223372036854775807 .AND. Idade / 0 < 1",
    "nasc + 1 - nasc == 1 .AND. nasc - 99999999 > nasc",
    "{Nome}[Letra](Idade) :x: 'a' \"b\"",
};

const std::vector<std::string> kNames = {
    "Letra",
    "Nome",
    "Idade",
    "nasc",
    "Ativo",
    "letra",
    "NOME",
    "v[ 1 ]",
    "v[ 6 ]",
    "v[ 40 ]",
    "NIL",
    ".T.",
    ".F.",
    "0",
    "1",
    "2.5",
    ".5",
    "9223372036854775807",
    "'M'",
    "\"Jos\xE9\"",
    "''",
    "'a b'",
    "CTOD('03/05/1971')",
    "Desconhecido",
};
const std::vector<std::string> kOperators = {
    "==", "=", "!=", "<>", "#", "<",       "<=",     ">",       ">=",   "$",
    "+",  "-", "*",  "/",  "%", " .AND. ", " .OR. ", " .and. ", ".OR.",
};
const std::vector<std::string> kFunctions = {
    "LEFT", "RIGHT", "SUBSTR", "UPPER", "LOWER", "TRIM",  "RTRIM", "LTRIM", "ALLTRIM",
    "LEN",  "CTOD",  "DTOC",   "DTOS",  "STOD",  "EMPTY", "Upper", "FOO",
};
const std::vector<std::string> kFragments = {
    " .AND. ", " .OR. ", ".NOT.", "'",   "\"",   "(", ")", "[", "]",    "{",
    "}",       "v[ ",    " ]",    "NIL", ",",    ":", ".", "!", "\xE9", std::string(1, '\0'),
    " ",       "==",     "$",     "-",   "((((",
};

class Fuzzer {
 public:
  explicit Fuzzer(std::uint64_t seed) : rng_(seed) {}

  std::string Next() {
    std::string text;
    switch (Below(4)) {
      case 0:
        text = Generate(4);
        break;
      case 1:
        text = Pick(kCorpus);
        break;
      default:
        text = Mutate(Below(2) == 0 ? Pick(kCorpus) : Generate(3));
        break;
    }
    if (text.size() > kMaxLength) text.resize(kMaxLength);
    return text;
  }

 private:
  std::size_t Below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }
  const std::string& Pick(const std::vector<std::string>& items) {
    return items[Below(items.size())];
  }
  std::string Blank() { return Below(3) == 0 ? "" : " "; }

  std::string Generate(int depth) {
    if (depth <= 0 || Below(4) == 0) return Pick(kNames);
    switch (Below(5)) {
      case 0:
        return std::string(Below(2) ? "-" : (Below(2) ? "!" : ".NOT. ")) + Generate(depth - 1);
      case 1:
        return "(" + Blank() + Generate(depth - 1) + Blank() + ")";
      case 2: {
        std::string call = Pick(kFunctions) + "(";
        const std::size_t args = Below(4);
        for (std::size_t i = 0; i < args; ++i)
          call += (i ? "," + Blank() : "") + Generate(depth - 1);
        return call + ")";
      }
      default:
        return Generate(depth - 1) + Blank() + Pick(kOperators) + Blank() + Generate(depth - 1);
    }
  }

  std::string Mutate(std::string text) {
    const std::size_t edits = 1 + Below(4);
    for (std::size_t e = 0; e < edits; ++e) {
      const std::size_t pos = text.empty() ? 0 : Below(text.size() + 1);
      switch (Below(5)) {
        case 0:
          text.insert(pos, Pick(kFragments));
          break;
        case 1:
          if (!text.empty()) text.erase(pos, 1 + Below(6));
          break;
        case 2:
          if (pos < text.size()) text[pos] = static_cast<char>(Below(256));
          break;
        case 3:
          if (pos < text.size()) text.insert(pos, text.substr(pos, 1 + Below(12)));
          break;
        default:
          text.insert(pos, Pick(kNames));
          break;
      }
    }
    return text;
  }

  std::mt19937_64 rng_;
};

std::vector<ValueArray> Rows() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return {
      {Value("M"), Value("Jos\xE9 Silva"), Value(42), Value::Date(DayNumber(1971, 5, 3)),
       Value(true), Value(13)},
      {Value(), Value(), Value(), Value(), Value(), Value()},
      {},
      {Value(""), Value("  "), Value(std::numeric_limits<long long>::min()), Value::Date(1),
       Value(false), Value(std::numeric_limits<long long>::max())},
      {Value("\xFF\x9A"), Value(std::string_view("a\0b", 3)), Value(nan), Value::DateTime(1),
       Value::ArrayOf({1, Value("x")}), Value(-0.0)},
      {Value(1e308), Value::Date(std::numeric_limits<std::int32_t>::max()), Value("42"),
       Value::Callback([](std::span<const Value>) { return Value(); }), Value("M"), Value(-1e308)},
  };
}

TEST(ExpFuzz, ParserAndEvaluatorSurviveAnyText) {
  const RunSettings saved = Settings();
  SetDateFormat("dd/mm/yy");
  SetCentury(true);
  Settings().nEpoch = 1963;

  const std::uint64_t iterations = EnvNumber("VELMOR_FUZZ_ITERATIONS", 10000);
  const std::uint64_t seed = EnvNumber("VELMOR_FUZZ_SEED", 20130305);
  std::cout << "expression fuzz: " << iterations << " iterations, seed " << seed << "\n";

  int logLines = 0;
  HookOverride<std::function<void(std::string_view)>> quiet(
      Platform().debugOutput, [&logLines](std::string_view) { ++logLines; });

  const ExpPairs pairs = FieldPairs({"Letra", "Nome", "Idade", "nasc", "Ativo"});
  ExpPairs identity;
  for (const ExpPair& p : pairs)
    identity.push_back({p.cName, p.cName});
  const std::vector<ValueArray> rows = Rows();
  Fuzzer fuzzer(seed);
  long compiled = 0, matched = 0;

  for (std::uint64_t n = 0; n < iterations; ++n) {
    const std::string text = fuzzer.Next();
    SCOPED_TRACE("iteration " + std::to_string(n) + ", seed " + std::to_string(seed) + ", text [" +
                 text + "]");

    // The text side never fails; replacing names by themselves changes nothing but the
    // letter case of the names.
    TExpParser parser(text);
    (void)parser.GetExpr();
    (void)parser.GetVars();
    ASSERT_TRUE(SameTextIgnoringCase(parser.ReplaceVars(identity), text));
    ASSERT_EQ(parser.ReplaceVars({}), text);

    for (const std::string& candidate : {RewriteExpression(text, pairs, ExpUse::Locate),
                                         RewriteExpression(text, pairs, ExpUse::Filter), text}) {
      TExpCondition condition;
      const bool ok = condition.Compile(candidate);
      TExpCondition again;
      ASSERT_EQ(again.Compile(candidate), ok) << candidate;
      if (!ok) {
        ASSERT_FALSE(condition.cError().empty()) << candidate;
        continue;
      }
      ++compiled;
      for (const ValueArray& row : rows) {
        // Eval and Test agree, and evaluating twice gives the same answer.
        Value value;
        const bool evaluated = condition.Eval(row, value);
        const RowTest answer = condition.Test(row);
        ASSERT_EQ(condition.Test(row), answer) << candidate;
        ASSERT_EQ(again.Test(row), answer) << candidate;
        if (!evaluated || !value.IsLogical()) {
          ASSERT_EQ(answer, RowTest::Failed) << candidate;
        } else {
          ASSERT_EQ(answer, value.AsLogical() ? RowTest::Match : RowTest::NoMatch) << candidate;
          matched += answer == RowTest::Match;
        }
      }
    }

    // The store's way: at most one debug line per condition, however many rows fail.
    const int before = logLines;
    TRowCondition condition("Quintor-TMemDataSet: Locate error");
    if (condition.Prepare(text, pairs, ExpUse::Locate)) {
      for (const ValueArray& row : rows)
        (void)condition.Matches(row);
    }
    ASSERT_EQ(logLines - before, condition.lFailed() ? 1 : 0);
  }
  // The inputs reach the evaluator, not only the syntax checks.
  EXPECT_GT(compiled, static_cast<long>(iterations / 10));
  EXPECT_GT(matched, 0);
  Settings() = saved;
}

}  // namespace
}  // namespace velmor
