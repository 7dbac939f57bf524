#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/Dates.h"
#include "core/Platform.h"
#include "core/Settings.h"
#include "data/expr/ExpCondition.h"
#include "data/expr/ExpText.h"
#include "tests/support/StartupSettings.h"

// Counts every allocation of the test program, so that a test can show that evaluating
// rows allocates nothing.
namespace {
std::atomic<long> gAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
  ++gAllocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace velmor {
namespace {

// The settings start-up applies (day/month/year, four-digit years, exact comparison off),
// restored after each test.
using ExpCondition = testing::StartupSettings;

Value Date(int y, int m, int d) {
  return Value::Date(DayNumber(y, m, d));
}

// One row with a value of every kind; the comments give the column numbers.
ValueArray SampleRow() {
  return {
      Value("M"),                                             // 1
      Value("Jos\xE9 Silva"),                                 // 2
      Value(42),                                              // 3
      Value(1500.5),                                          // 4
      Date(1971, 5, 3),                                       // 5
      Value(true),                                            // 6
      Value(),                                                // 7
      Value::ArrayOf({1, 2}),                                 // 8
      Value("  pad  "),                                       // 9
      Value(""),                                              // 10
      Value::Date(std::numeric_limits<std::int32_t>::max()),  // 11
  };
}

// Kind and content, so that 2 and 2.0 or "" and NIL are told apart.
::testing::AssertionResult SameValue(const Value& got, const Value& want) {
  if (got.TypeLetter() == want.TypeLetter() && got.IsInteger() == want.IsInteger() && got == want) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "got " << got.TypeLetter() << " '" << (got.IsText() ? got.Text() : "") << "' "
         << got.AsDouble() << " / day " << got.AsDate() << ", want " << want.TypeLetter() << " '"
         << (want.IsText() ? want.Text() : "") << "' " << want.AsDouble() << " / day "
         << want.AsDate();
}

struct ValueCase {
  const char* text;
  Value value;
};

void ExpectValues(const std::vector<ValueCase>& cases) {
  const ValueArray row = SampleRow();
  for (const ValueCase& c : cases) {
    TExpCondition condition;
    ASSERT_TRUE(condition.Compile(c.text)) << c.text << ": " << condition.cError();
    Value result;
    ASSERT_TRUE(condition.Eval(row, result)) << c.text << ": " << condition.cError();
    EXPECT_TRUE(SameValue(result, c.value)) << c.text;
  }
}

TEST_F(ExpCondition, LiteralsAndColumns) {
  ExpectValues({
      {"'abc'", "abc"},
      {"\"it's\"", "it's"},
      {"''", ""},
      {"12", 12},
      {"2.5", 2.5},
      {".5", 0.5},
      {"3.", 3.0},
      {"99999999999999999999", 1e20},
      {".T.", true},
      {".f.", false},
      {"NIL", Value()},
      {"nil", Value()},
      {"v[ 1 ]", "M"},
      {"V[2]", "Jos\xE9 Silva"},
      {"v[ 5 ]", Date(1971, 5, 3)},
      {"v[ 7 ]", Value()},
      // A column beyond the row's end holds no value.
      {"v[ 99 ]", Value()},
  });
  const ValueArray row = SampleRow();
  TExpCondition array;
  ASSERT_TRUE(array.Compile("v[ 8 ]"));
  Value result;
  ASSERT_TRUE(array.Eval(row, result));
  EXPECT_TRUE(result.SameArray(row[7]));
}

TEST_F(ExpCondition, Comparisons) {
  ExpectValues({
      // == is exact; values of different types are never equal; NIL equals only NIL.
      {"v[ 1 ] == 'M'", true},
      {"v[ 2 ] == 'Jos'", false},
      {"v[ 2 ] == 'Jos\xE9 Silva'", true},
      {"'abc' == 'abc '", false},
      {"'' == ''", true},
      {"v[ 3 ] == 42", true},
      {"v[ 3 ] == 42.0", true},
      {"v[ 3 ] == '42'", false},
      {"v[ 1 ] == .T.", false},
      {"v[ 8 ] == v[ 8 ]", true},
      {"v[ 8 ] == 1", false},
      {"v[ 7 ] == NIL", true},
      {"NIL == NIL", true},
      {"v[ 1 ] == NIL", false},
      {"v[ 6 ] == .T.", true},
      {"v[ 5 ] == CTOD('03/05/1971')", true},
      // = on texts: the left text begins with the right one; any text equals "".
      {"v[ 2 ] = 'Jos'", true},
      {"'Jos' = v[ 2 ]", false},
      {"v[ 2 ] = ''", true},
      {"'' = 'a'", false},
      {"v[ 3 ] = 42", true},
      {"v[ 6 ] = .F.", false},
      {"v[ 7 ] = NIL", true},
      {"v[ 1 ] = NIL", false},
      // != <> # negate =.
      {"v[ 2 ] != 'Jos'", false},
      {"v[ 2 ] <> 'Xy'", true},
      {"v[ 2 ] # 'Jos'", false},
      {"v[ 3 ] != 41", true},
      {"v[ 1 ] != NIL", true},
      {"v[ 7 ] != NIL", false},
      {"NIL != NIL", false},
      // Order of texts over the shorter length; a longer left text equals its beginning.
      {"'abc' < 'abd'", true},
      {"'ab' < 'abc'", true},
      {"'abc' < 'ab'", false},
      {"'abc' <= 'ab'", true},
      {"'abc' >= 'ab'", true},
      {"'abc' > 'ab'", false},
      {"'b' > 'abc'", true},
      {"'a' >= 'b'", false},
      {"3 < 4.5", true},
      {"4.5 <= 4", false},
      {"-1 > -2", true},
      {"v[ 5 ] < CTOD('01/01/2000')", true},
      {"v[ 5 ] >= CTOD('03/05/1971')", true},
      {".F. < .T.", true},
      {".T. <= .F.", false},
      // $ : occurs in; the empty text never occurs.
      {"'Silva' $ v[ 2 ]", true},
      {"'silva' $ v[ 2 ]", false},
      {"'' $ 'abc'", false},
      {"'abc' $ 'ab'", false},
      {"v[ 1 ] $ 'LMN'", true},
  });
}

TEST_F(ExpCondition, AccentedTextsCompareByTheirByteCodes) {
  // NOTE: byte order, not dictionary order: "é" (0xE9) sorts after "z", "É" (0xC9)
  // before "é".
  ExpectValues({
      {"'\xE9' > 'z'", true},
      {"'\xC9' < '\xE9'", true},
      {"'Jos\xE9' = 'Jose'", false},
      {"'\xE1gua' < 'agua'", false},
      {"UPPER(v[ 2 ]) == 'JOS\xC9 SILVA'", true},
      {"UPPER(v[ 2 ]) = UPPER('jos\xE9')", true},
  });
}

TEST_F(ExpCondition, ExactSettingGovernsTheNonExactComparisons) {
  Settings().lExact = true;
  ExpectValues({
      {"'abc ' = 'abc'", true},
      {"'abc' = 'ab'", false},
      {"'abc' != 'ab'", true},
      {"'abc' > 'ab'", true},
      {"'abc' == 'abc '", false},
  });
}

TEST_F(ExpCondition, Arithmetic) {
  ExpectValues({
      {"1 + 2", 3},
      {"10 - 2 - 3", 5},
      {"2 * 3 + 4", 10},
      {"2 + 3 * 4", 14},
      {"(2 + 3) * 4", 20},
      {"6 / 3", 2},
      {"7 / 2", 3.5},
      {"7 % 3", 1},
      {"-7 % 3", -1},
      {"7.5 % 2", 1.5},
      {"-v[ 3 ]", -42},
      {"- -3", 3},
      {"+5", 5},
      {"v[ 4 ] * 2", 3001.0},
      {"v[ 3 ] + v[ 4 ]", 1542.5},
      // Integer overflow gives a floating number instead of wrapping.
      {"9223372036854775807 + 1", 9223372036854775808.0},
      {"-9223372036854775807 - 2 * 1", -9223372036854775809.0},
      {"(-9223372036854775807 - 1) / -1", 9223372036854775808.0},
      {"(-9223372036854775807 - 1) % -1", 0},
      {"'ab' + 'cd'", "abcd"},
      {"v[ 1 ] + v[ 10 ] + v[ 1 ]", "MM"},
      {"v[ 5 ] + 1", Date(1971, 5, 4)},
      {"1 + v[ 5 ]", Date(1971, 5, 4)},
      {"v[ 5 ] - 3", Date(1971, 4, 30)},
      {"CTOD('10/05/1971') - v[ 5 ]", 7},
      {"CTOD('31/12/9999') - 0", Date(9999, 12, 31)},
  });
}

TEST_F(ExpCondition, LogicalOperators) {
  ExpectValues({
      {".T. .AND. .F.", false},
      {".T. .and. .T.", true},
      {".T. .OR. .F.", true},
      {".F. .or. .F.", false},
      {".NOT. .T.", false},
      {"!.F.", true},
      {"!v[ 6 ]", false},
      {"v[ 1 ] == 'M' .AND. v[ 3 ] > 40", true},
      // The right side is evaluated only when needed (here it would be an error).
      {".F. .AND. v[ 7 ] > 1", false},
      {".T. .OR. v[ 7 ] > 1", true},
      // Precedence: .OR. below .AND. below .NOT. below the comparisons.
      {".T. .OR. .F. .AND. .F.", true},
      {"(.T. .OR. .F.) .AND. .F.", false},
      {"!v[ 1 ] == 'X'", true},
      {".NOT. 1 > 2 .AND. .T.", true},
      {"v[ 6 ] == !.F.", true},
      {"1 + 2 == 3", true},
  });
}

TEST_F(ExpCondition, Functions) {
  ExpectValues({
      {"LEFT(v[ 2 ], 3)", "Jos"},
      {"left(v[2],1)", "J"},
      {"LEFT(v[ 2 ], 0)", ""},
      {"LEFT(v[ 2 ], -1)", ""},
      {"LEFT('ab', 5)", "ab"},
      {"LEFT('abc', 1.9)", "a"},
      {"RIGHT(v[ 2 ], 5)", "Silva"},
      {"RIGHT('ab', 9)", "ab"},
      {"RIGHT('ab', 0)", ""},
      {"SUBSTR(v[ 2 ], 6)", "Silva"},
      {"SUBSTR(v[ 2 ], 6, 2)", "Si"},
      {"SUBSTR('abc', 0, 2)", "ab"},
      {"SUBSTR('abcdef', -2)", "ef"},
      {"SUBSTR('abc', -9, 1)", "a"},
      {"SUBSTR('abc', 9)", ""},
      {"SUBSTR('abc', 2, 0)", ""},
      {"SUBSTR('abc', 2, 99)", "bc"},
      {"UPPER('a\xE7\xE3o \xFF\x9A\x9C\x9E \xF7\xDF\xB5 z1')",
       "A\xC7\xC3O \x9F\x8A\x8C\x8E \xF7\xDF\xB5 Z1"},
      {"LOWER('\xC0\xDE\xD7 \x9F\x8A\x8C\x8E ABC')", "\xE0\xFE\xD7 \xFF\x9A\x9C\x9E abc"},
      {"UPPER('')", ""},
      {"TRIM(v[ 9 ])", "  pad"},
      {"RTRIM('a  ')", "a"},
      {"LTRIM(v[ 9 ])", "pad  "},
      {"ALLTRIM(v[ 9 ])", "pad"},
      {"ALLTRIM('   ')", ""},
      {"LEN(v[ 2 ])", 10},
      {"LEN(v[ 8 ])", 2},
      {"LEN('')", 0},
      {"CTOD('03/05/1971')", Date(1971, 5, 3)},
      {"CTOD('3/5/71')", Date(1971, 5, 3)},
      {"CTOD('31/02/2013')", Value::Date(0)},
      {"CTOD('')", Value::Date(0)},
      {"DTOC(v[ 5 ])", "03/05/1971"},
      {"DTOC(CTOD(''))", "  /  /    "},
      {"DTOS(v[ 5 ])", "19710503"},
      {"DTOS(CTOD(''))", "        "},
      {"STOD('19710503')", Date(1971, 5, 3)},
      {"STOD('1971')", Value::Date(0)},
      {"STOD('19711332')", Value::Date(0)},
      {"EMPTY(v[ 7 ])", true},
      {"EMPTY('  ')", true},
      {"EMPTY(v[ 10 ])", true},
      {"EMPTY(v[ 1 ])", false},
      {"EMPTY(0)", true},
      {"EMPTY(0.5)", false},
      {"EMPTY(CTOD(''))", true},
      {"EMPTY(v[ 5 ])", false},
      {"EMPTY(.F.)", true},
      {"EMPTY(v[ 8 ])", false},
  });
}

TEST_F(ExpCondition, EvaluationErrors) {
  struct Case {
    const char* text;
    const char* error;
  };
  const std::vector<Case> cases = {
      // None under an ordering or as an operand.
      {"v[ 7 ] < 1", "argument error: U < N (position 8)"},
      {"v[ 1 ] >= v[ 7 ]", "argument error: C >= U"},
      {"v[ 7 ] $ 'abc'", "argument error: U $ C"},
      {"v[ 7 ] + 1", "argument error: U + N"},
      {"LEFT(v[ 7 ], 1)", "argument error: LEFT(U, N) (position 1)"},
      {"UPPER(v[ 7 ])", "argument error: UPPER(U)"},
      // Unmatched types.
      {"'a' + 1", "argument error: C + N"},
      {"v[ 3 ] = 'x'", "argument error: N = C"},
      {"v[ 3 ] != 'x'", "argument error: N != C"},
      {"v[ 3 ] < v[ 5 ]", "argument error: N < D"},
      {"1 $ 'abc'", "argument error: N $ C"},
      {"v[ 8 ] < 1", "argument error: A < N"},
      {"'a' - 'b'", "argument error: C - C"},
      {"v[ 5 ] * 2", "argument error: D * N"},
      {"LEFT(1, 1)", "argument error: LEFT(N, N)"},
      {"LEFT('a', 'b')", "argument error: LEFT(C, C)"},
      {"SUBSTR('abc', 1, 'x')", "argument error: SUBSTR(C, N, C)"},
      {"LEN(5)", "argument error: LEN(N)"},
      {"CTOD(1)", "argument error: CTOD(N)"},
      {"DTOS('x')", "argument error: DTOS(C)"},
      {"-'a'", "argument error: - of C"},
      {".NOT. 1", "argument error: .NOT. of N"},
      {"1 .AND. .T.", "argument error: .AND. of N"},
      {".T. .AND. 1", "argument error: .AND. of N"},
      {".F. .OR. 'x'", "argument error: .OR. of C"},
      {"1 / 0", "zero divisor"},
      {"5 % 0", "zero divisor"},
      {"1.5 / 0", "zero divisor"},
      {"v[ 5 ] - 99999999", "date out of range"},
      {"CTOD('31/12/9999') + 1", "date out of range"},
      {"DTOC(v[ 11 ])", "date out of range"},
  };
  const ValueArray row = SampleRow();
  for (const Case& c : cases) {
    TExpCondition condition;
    ASSERT_TRUE(condition.Compile(c.text)) << c.text << ": " << condition.cError();
    Value result("untouched");
    EXPECT_FALSE(condition.Eval(row, result)) << c.text;
    EXPECT_EQ(result.AsText(), "untouched") << c.text;
    EXPECT_NE(condition.cError().find(c.error), std::string::npos)
        << c.text << ": " << condition.cError();
    EXPECT_EQ(condition.Test(row), RowTest::Failed) << c.text;
  }
}

TEST_F(ExpCondition, SyntaxErrors) {
  struct Case {
    std::string text;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"", "syntax error at position 1: expected a value, found the end of the expression"},
      {"   ", "expected a value"},
      {"v[ 1 ] ==", "position 10: expected a value"},
      {"( v[ 1 ] != NIL .AND. v[ 1 ] ) .AND. ", "expected a value"},
      {"LEFT(v[ 1 ],1", "expected ',' or ')'"},
      {"(v[ 1 ]", "expected ')'"},
      {"v[ 1 ] = 'abc", "position 10: a text literal without its closing quote"},
      {"Letra = 'A'", "syntax error at position 1: unknown name 'Letra'"},
      {"v = 1", "unknown name 'v'"},
      {"FOO(1)", "unknown function 'FOO'"},
      {"LEFT(v[ 1 ])", "too few arguments to LEFT"},
      {"LEFT(v[ 1 ], 1, 2)", "too many arguments to LEFT"},
      {"UPPER()", "too few arguments to UPPER"},
      {"v[ 0 ]", "expected a column number"},
      {"v[ 1.5 ]", "expected a column number"},
      {"v[ x ]", "expected a column number"},
      {"v[ 1 ", "expected ']'"},
      {"v[ 99999999999 ]", "expected a column number"},
      {"1 2", "position 3: expected an operator or the end of the expression, found '2'"},
      {"v[ 1 ] := 1", "unexpected character ':'"},
      {"v[ 1 ] = .X.", "an unknown word '.X.'"},
      {"v[ 1 ] = .AND", "an unknown word '.AND'"},
      {"@", "an unexpected character '@'"},
      {"()", "expected a value, found ')'"},
      {"1 +", "expected a value"},
      {".NOT.", "expected a value"},
      {"! = 1", "expected a value, found '='"},
      // What the none-guards make of .NOT.: it counts as a variable.
      {"( .NOT. != NIL .AND. v[ 1 ] != NIL .AND. .NOT. v[ 1 ] )", "found '!='"},
      {std::string(300, '(') + "1" + std::string(300, ')'), "nested too deeply"},
      {std::string(300, '-') + "1", "nested too deeply"},
  };
  for (const Case& c : cases) {
    TExpCondition condition;
    EXPECT_FALSE(condition.Compile(c.text)) << c.text;
    EXPECT_FALSE(condition.lCompiled()) << c.text;
    EXPECT_NE(condition.cError().find(c.error), std::string::npos)
        << c.text << ": " << condition.cError();
    Value result;
    EXPECT_FALSE(condition.Eval(SampleRow(), result)) << c.text;
    EXPECT_EQ(condition.Test(SampleRow()), RowTest::Failed) << c.text;
  }

  // A long but shallow expression is fine; a very deep tree is refused, not overflowed.
  std::string sum = "v[ 3 ]";
  for (int i = 0; i < 2000; ++i)
    sum += " + v[ 3 ]";
  TExpCondition deep;
  EXPECT_FALSE(deep.Compile(sum));
  EXPECT_NE(deep.cError().find("too complex"), std::string::npos) << deep.cError();
  std::string constants = "1";
  for (int i = 0; i < 2000; ++i)
    constants += " + 1";
  TExpCondition folded;
  ASSERT_TRUE(folded.Compile(constants + " == 2001")) << folded.cError();
  EXPECT_EQ(folded.Test({}), RowTest::Match);

  // A failed compile leaves nothing of an earlier success behind.
  TExpCondition reused;
  ASSERT_TRUE(reused.Compile("v[ 1 ] == 'M'"));
  EXPECT_FALSE(reused.Compile("v[ 1 ] =="));
  EXPECT_EQ(reused.Test(SampleRow()), RowTest::Failed);
}

// A value a comparison is tried on, and the same value written as a constant.
struct Operand {
  Value value;
  std::string literal;
};

// The comparison shape with % replaced by the operand, @ by the operator, & by the constant.
std::string FillShape(std::string text, const std::string& operand, const std::string& op,
                      const std::string& constant) {
  for (std::size_t p; (p = text.find_first_of("%@&")) != std::string::npos;) {
    const char c = text[p];
    text.replace(p, 1, c == '%' ? operand : (c == '@' ? op : constant));
  }
  return text;
}

// A column compared with a constant takes a shortcut; it must answer as the general path
// does for the same comparison written with two constants.
TEST_F(ExpCondition, ShortcutsAgreeWithTheGeneralPath) {
  const std::vector<Operand> operands = {
      {"", "''"},
      {"M", "'M'"},
      {"Maria", "'Maria'"},
      {"Mar", "'Mar'"},
      {"b", "'b'"},
      {"\xE9", "'\xE9'"},
      {"MARIA ", "'MARIA '"},
      {Value(), "NIL"},
      {5, "5"},
      {Date(1971, 5, 3), "CTOD('03/05/1971')"},
  };
  const std::vector<std::string> constants = {"''", "'M'", "'Mar'", "'Maria'", "'MARIA'", "NIL"};
  const char* ops[] = {"==", "=", "!=", "<>", "#", "<", "<=", ">", ">=", "$"};
  // {with the column, with the constant}; % stands for the operand, @ for the operator,
  // & for the constant.
  const std::vector<std::pair<std::string, std::string>> shapes = {
      {"v[ 1 ] @ &", "% @ &"},
      {"& @ v[ 1 ]", "& @ %"},
      {"LEFT(v[ 1 ], 2) @ &", "LEFT(%, 2) @ &"},
      {"LEFT(v[ 1 ], 0) @ &", "LEFT(%, 0) @ &"},
      {"( v[ 1 ] != NIL .AND. LEFT(v[ 1 ],1) @ & )", "( % != NIL .AND. LEFT(%,1) @ & )"},
      {"( v[ 1 ] != NIL .AND. v[ 1 ] @ & )", "( % != NIL .AND. % @ & )"},
      {"LEFT(v[ 1 ], 9) @ &", "LEFT(%, 9) @ &"},
      {"LEFT(v[ 1 ], -1) @ &", "LEFT(%, -1) @ &"},
      // Several comparisons under one connective, which stops at the first that decides.
      {"v[ 1 ] == 'b' .OR. v[ 1 ] @ & .OR. v[ 1 ] = 'Mar'", "% == 'b' .OR. % @ & .OR. % = 'Mar'"},
      {"v[ 1 ] != NIL .AND. v[ 1 ] @ & .AND. LEFT(v[ 1 ], 1) = 'M'",
       "% != NIL .AND. % @ & .AND. LEFT(%, 1) = 'M'"},
      {"( v[ 1 ] != NIL .AND. v[ 1 ] @ & ) .OR. v[ 1 ] == NIL",
       "( % != NIL .AND. % @ & ) .OR. % == NIL"},
  };
  for (const bool exact : {false, true}) {
    Settings().lExact = exact;
    for (const auto& [withColumn, withConstant] : shapes) {
      for (const char* op : ops) {
        for (const std::string& constant : constants) {
          TExpCondition fast;
          ASSERT_TRUE(fast.Compile(FillShape(withColumn, "", op, constant)));
          for (const Operand& operand : operands) {
            const std::string general = FillShape(withConstant, operand.literal, op, constant);
            TExpCondition reference;
            ASSERT_TRUE(reference.Compile(general)) << general;
            EXPECT_EQ(fast.Test(ValueArray{operand.value}), reference.Test({})) << general;
          }
        }
      }
    }
  }
}

// A condition of one comparison answers many rows in one pass (TestEach, MatchEach) and one
// row at a time (Test); both must give what the general evaluator gives for the same row,
// errors included, for every operator, LEFT count and length of the constant, and under the
// exact setting in force when the rows are tested, whatever it was when it was compiled.
TEST_F(ExpCondition, PassesOverRowsAgreeWithTheGeneralPath) {
  const std::vector<Operand> operands = {
      {"", "''"},
      {"M", "'M'"},
      {"Ma", "'Ma'"},
      {"Mar", "'Mar'"},
      {"Mb", "'Mb'"},
      {"Maria", "'Maria'"},
      {"Marta", "'Marta'"},
      {"N", "'N'"},
      {"MARIA ", "'MARIA '"},
      {"\xE9", "'\xE9'"},
      {"Maria Jos\xE9 da Silva", "'Maria Jos\xE9 da Silva'"},
      {Value(), "NIL"},
      {5, "5"},
      {Date(1971, 5, 3), "CTOD('03/05/1971')"},
  };
  // % stands for the column (or the operand), @ for the operator, & for the constant.
  const std::vector<std::string> shapes = {
      "% @ &",
      "& @ %",
      "LEFT(%, 1) @ &",
      "LEFT(%, 3) @ &",
      "LEFT(%, 5) @ &",
      "& @ LEFT(%, 3)",
      "LEFT(%, 0) @ &",
      "( % != NIL .AND. % @ & )",
      "( % != NIL .AND. LEFT(%,3) @ & )",
      "( % != NIL .AND. & @ LEFT(%,1) )",
  };
  const std::vector<std::string> constants = {"''",      "'M'",     "'Ma'", "'Mar'",
                                              "'Maria'", "'MARIA'", "'N'",  "'Maria Jos\xE9'"};
  const char* ops[] = {"==", "=", "!=", "<>", "#", "<", ">=", "$"};
  // Each operand as a row of its own; the last row holds no column at all (NIL).
  std::vector<Value> rows;
  std::vector<std::string> literals;
  for (const Operand& operand : operands) {
    rows.push_back(Value::ArrayOf({operand.value}));
    literals.push_back(operand.literal);
  }
  rows.push_back(Value::NewArray());
  literals.push_back("NIL");

  for (const bool compiledExact : {false, true}) {
    for (const bool testedExact : {false, true}) {
      for (const std::string& shape : shapes) {
        for (const char* op : ops) {
          for (const std::string& constant : constants) {
            const std::string text = FillShape(shape, "v[ 1 ]", op, constant);
            SCOPED_TRACE(text + (compiledExact ? ", compiled exact" : "") +
                         (testedExact ? ", tested exact" : ""));
            Settings().lExact = compiledExact;
            TExpCondition one, many;
            TRowCondition store("filter error");
            ASSERT_TRUE(one.Compile(text));
            ASSERT_TRUE(many.Compile(text));
            ASSERT_TRUE(store.Prepare(text, {}, ExpUse::Filter));
            Settings().lExact = testedExact;
            std::vector<RowTest> want;
            for (const std::string& literal : literals) {
              TExpCondition general;
              ASSERT_TRUE(general.Compile(FillShape(shape, literal, op, constant)));
              want.push_back(general.Test({}));
            }
            const auto failed = std::find(want.begin(), want.end(), RowTest::Failed);
            const auto firstFailed = static_cast<std::size_t>(failed - want.begin());

            bool matched[32] = {};
            ASSERT_LE(rows.size(), std::size(matched));
            EXPECT_EQ(many.TestEach(rows, matched), firstFailed);
            bool stored[32] = {};
            store.MatchEach(rows, stored);
            EXPECT_EQ(store.lFailed(), failed != want.end());
            for (std::size_t k = 0; k < rows.size(); ++k) {
              SCOPED_TRACE(literals[k]);
              EXPECT_EQ(one.Test(rows[k].Elements()), want[k]);
              if (k < firstFailed) {
                EXPECT_EQ(matched[k], want[k] == RowTest::Match);
                EXPECT_EQ(stored[k], want[k] == RowTest::Match);
              } else {
                EXPECT_FALSE(stored[k]);  // from the failed row on, none matches
              }
            }
          }
        }
      }
    }
  }
}

// Texts with a NUL byte in them: the kernel's first-byte test must not take one for the end
// of a text, nor the end of an empty text for a NUL byte.
TEST_F(ExpCondition, TextsWithNulBytesAreComparedByTheirLength) {
  const Value nul(std::string_view("\0", 1));
  const Value nulM(std::string_view("\0M", 2));
  struct Case {
    const char* text;
    Value value;
    RowTest answer;
  };
  const std::vector<Case> cases = {
      {"v[ 1 ] == ''", nul, RowTest::NoMatch},
      {"v[ 1 ] = ''", nul, RowTest::Match},
      {"v[ 1 ] != ''", nul, RowTest::NoMatch},
      {"LEFT(v[ 1 ], 1) == ''", nul, RowTest::NoMatch},
      {"LEFT(v[ 1 ], 0) == ''", nul, RowTest::Match},
      {"v[ 1 ] == 'M'", nulM, RowTest::NoMatch},
      {"v[ 1 ] = 'M'", nulM, RowTest::NoMatch},
      {"LEFT(v[ 1 ], 1) == 'M'", nulM, RowTest::NoMatch},
      {"v[ 1 ] == ''", Value(""), RowTest::Match},
      {"LEFT(v[ 1 ], 1) == ''", Value(""), RowTest::Match},
      {"v[ 1 ] = 'M'", Value(""), RowTest::NoMatch},
  };
  for (const Case& c : cases) {
    TExpCondition condition;
    ASSERT_TRUE(condition.Compile(c.text)) << c.text;
    const std::vector<Value> rows = {Value::ArrayOf({c.value})};
    EXPECT_EQ(condition.Test(rows.front().Elements()), c.answer) << c.text;
    bool matched = false;
    EXPECT_EQ(condition.TestEach(rows, &matched), 1u) << c.text;
    EXPECT_EQ(matched, c.answer == RowTest::Match) << c.text;
  }
}

TEST_F(ExpCondition, AMovedConditionAnswersAndTheOneMovedFromIsNotCompiled) {
  const ValueArray maria = {Value("Maria")};
  const ValueArray jose = {Value("Jos\xE9")};
  for (const char* text : {"LEFT(v[ 1 ],1) == 'M'", "v[ 1 ] = 'Ma' .AND. v[ 1 ] != 'X'"}) {
    TExpCondition first;
    ASSERT_TRUE(first.Compile(text)) << text;
    TExpCondition second(std::move(first));
    EXPECT_EQ(second.Test(maria), RowTest::Match) << text;
    EXPECT_EQ(second.Test(jose), RowTest::NoMatch) << text;
    {
      TExpCondition third;
      third = std::move(second);
      EXPECT_EQ(third.Test(maria), RowTest::Match) << text;
    }
    // Whatever the moved-from conditions held went with the move.
    EXPECT_FALSE(first.lCompiled()) << text;
    EXPECT_EQ(first.Test(maria), RowTest::Failed) << text;
    EXPECT_EQ(second.Test(maria), RowTest::Failed) << text;
    bool matched = true;
    EXPECT_EQ(second.TestEach(std::vector<Value>{Value::ArrayOf({Value("Maria")})}, &matched), 0u);
  }
}

TEST_F(ExpCondition, ConditionsMustBeLogical) {
  const ValueArray row = SampleRow();
  struct Case {
    const char* text;
    RowTest answer;
  };
  const std::vector<Case> cases = {
      {"v[ 1 ] == 'M'", RowTest::Match}, {"v[ 1 ] == 'X'", RowTest::NoMatch},
      {"v[ 1 ]", RowTest::Failed},       {"v[ 7 ]", RowTest::Failed},
      {"v[ 6 ]", RowTest::Match},        {"1", RowTest::Failed},
  };
  for (const Case& c : cases) {
    TExpCondition condition;
    ASSERT_TRUE(condition.Compile(c.text)) << c.text;
    EXPECT_EQ(condition.Test(row), c.answer) << c.text;
  }
  TExpCondition text;
  ASSERT_TRUE(text.Compile("v[ 1 ]"));
  EXPECT_EQ(text.Test(row), RowTest::Failed);
  EXPECT_EQ(text.cError(), "the expression gives C, not a logical value");
}

// The store's two ways through: Locate guards against columns without a value, Filter
// does not, so the same row is a non-match for one and an error for the other.
TEST_F(ExpCondition, GuardsMakeColumnsWithoutValueFalse) {
  const ExpPairs pairs = FieldPairs({"Letra", "Idade"});
  EXPECT_EQ(RewriteExpression("LEFT(Letra,1) == 'M'", pairs, ExpUse::Locate),
            "( v[ 1 ] != NIL .AND. LEFT(v[ 1 ],1) == 'M' )");
  EXPECT_EQ(RewriteExpression("LEFT(Letra,1) == 'M'", pairs, ExpUse::Filter),
            "LEFT(v[ 1 ],1) == 'M'");
  EXPECT_EQ(RewriteExpression("Letra = 'M' .OR. Idade > 1", pairs, ExpUse::Locate),
            "( v[ 1 ] != NIL .AND. v[ 1 ] = 'M' ) .OR. ( v[ 2 ] != NIL .AND. v[ 2 ] > 1 )");

  struct Case {
    const char* expr;
    ValueArray row;
    RowTest locate;
    RowTest filter;
  };
  const std::vector<Case> cases = {
      {"LEFT(Letra,1) == 'M'", {Value("Maria"), Value(3)}, RowTest::Match, RowTest::Match},
      {"LEFT(Letra,1) == 'M'", {Value(), Value(3)}, RowTest::NoMatch, RowTest::Failed},
      {"LEFT(Letra,1) == 'M'", {}, RowTest::NoMatch, RowTest::Failed},
      {"Letra = 'M' .OR. Idade > 1", {Value(), Value(3)}, RowTest::Match, RowTest::Match},
      {"Letra = 'M' .OR. Idade > 1", {Value(), Value()}, RowTest::NoMatch, RowTest::Failed},
      // An equality with NIL needs no guard.
      {"Letra = 'M'", {Value(), Value()}, RowTest::NoMatch, RowTest::NoMatch},
      // The guard of the word NIL itself is never true: such a search finds nothing.
      {"Letra != NIL", {Value("M"), Value()}, RowTest::NoMatch, RowTest::Match},
  };
  for (const Case& c : cases) {
    for (const ExpUse use : {ExpUse::Locate, ExpUse::Filter}) {
      TExpCondition condition;
      ASSERT_TRUE(condition.Compile(RewriteExpression(c.expr, pairs, use))) << c.expr;
      EXPECT_EQ(condition.Test(c.row), use == ExpUse::Locate ? c.locate : c.filter)
          << c.expr << (use == ExpUse::Locate ? " (locate)" : " (filter)");
    }
  }
}

// Captures the debug log.
class DebugLog {
 public:
  DebugLog()
      : hook_(Platform().debugOutput,
              [this](std::string_view line) { lines_.emplace_back(line); }) {}
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
  HookOverride<std::function<void(std::string_view)>> hook_;
};

// The rows of the letter index after it is opened: {"A", 1} ... {"Z", 26}.
std::vector<Value> LetterRows() {
  std::vector<Value> rows;
  for (int i = 0; i < 26; ++i) {
    rows.push_back(Value::ArrayOf({Value(std::string(1, static_cast<char>('A' + i))), i + 1}));
  }
  return rows;
}

// The first row (1-based) the condition matches, 0 for none.
int FirstMatch(TRowCondition& condition, const std::vector<Value>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (condition.Matches(rows[i])) return static_cast<int>(i + 1);
    if (condition.lFailed()) return 0;
  }
  return 0;
}

TEST_F(ExpCondition, LetterIndexLocate) {
  const std::vector<Value> rows = LetterRows();
  const ExpPairs pairs = FieldPairs({"Letra"});
  struct Case {
    std::string letter;
    int row;
  };
  const std::vector<Case> cases = {
      {"M", 13}, {"A", 1}, {"Z", 26}, {"", 0}, {"m", 0}, {"\xC1", 0}, {"1", 0}, {"MA", 0},
  };
  DebugLog log;
  for (const Case& c : cases) {
    TRowCondition condition("Quintor-TMemDataSet: Locate error");
    ASSERT_TRUE(condition.Prepare("LEFT(Letra,1) == '" + c.letter + "'", pairs, ExpUse::Locate));
    EXPECT_EQ(FirstMatch(condition, rows), c.row) << "'" << c.letter << "'";
    EXPECT_FALSE(condition.lFailed());
  }
  EXPECT_TRUE(log.Lines().empty());

  TRowCondition m("Quintor-TMemDataSet: Locate error");
  ASSERT_TRUE(m.Prepare("LEFT(Letra,1) == 'M'", pairs, ExpUse::Locate));
  EXPECT_EQ(m.cText(), "( v[ 1 ] != NIL .AND. LEFT(v[ 1 ],1) == 'M' )");

  TRowCondition notNil("Quintor-TMemDataSet: Locate error");
  ASSERT_TRUE(notNil.Prepare("Letra != NIL", pairs, ExpUse::Locate));
  EXPECT_EQ(FirstMatch(notNil, rows), 0);
}

TEST_F(ExpCondition, LetterIndexFilters) {
  const std::vector<Value> rows = LetterRows();
  const ExpPairs pairs = FieldPairs({"Letra"});
  struct Case {
    const char* filter;
    std::vector<int> kept;
  };
  const std::vector<Case> cases = {
      {"Letra = 'B'", {2}},
      {"'B' = Letra", {2}},
      {"Letra $ 'AEIOU'", {1, 5, 9, 15, 21}},
      {"Letra >= 'X' .OR. Letra < 'B'", {1, 24, 25, 26}},
      // The row-number column after the named ones is reachable too.
      {"v[ 2 ] % 10 == 0", {10, 20}},
  };
  for (const Case& c : cases) {
    TRowCondition condition("Quintor-TMemDataSet: Filter error");
    ASSERT_TRUE(condition.Prepare(c.filter, pairs, ExpUse::Filter)) << c.filter;
    std::vector<int> kept;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (condition.Matches(rows[i])) kept.push_back(static_cast<int>(i + 1));
    }
    EXPECT_EQ(kept, c.kept) << c.filter;
  }
}

// The texts a grid's filter bar writes for each field type, joined to a base filter.
TEST_F(ExpCondition, FilterBarTemplates) {
  const std::vector<Value> rows = {
      Value::ArrayOf({"Jos\xE9 Silva", 42, Date(1971, 5, 3), true, 1}),
      Value::ArrayOf({"Maria Souza", 30, Date(1990, 10, 10), false, 2}),
      Value::ArrayOf({Value(), Value(), Value(), Value(), 3}),
      Value::ArrayOf({"ana silva", 18, Value::Date(0), true, 4}),
  };
  const ExpPairs pairs = FieldPairs({"NOME", "IDADE", "NASC", "ATIVO"});
  struct Case {
    const char* filter;
    std::vector<int> kept;
  };
  const std::vector<Case> cases = {
      {"( NOME != NIL .AND. 'SILVA' $ Upper( NOME ) )", {1, 4}},
      {"( NOME != NIL .AND. Left( Upper( NOME ), 2 ) == 'MA')", {2}},
      {"( NOME != NIL .AND. Right( Upper( NOME ), 5 )  == 'SILVA')", {1, 4}},
      {"( IDADE != NIL .AND. IDADE = 30 )", {2}},
      {"( IDADE != NIL .AND. IDADE >=30 )", {1, 2}},
      // The empty date is smaller than every other.
      {"( NASC != NIL .AND. NASC < Ctod( '01/01/1980' ) )", {1, 4}},
      {"( NASC != NIL .AND. NASC = Ctod( '10/10/1990' ) )", {2}},
      {"( ATIVO != NIL .AND. ATIVO == ( Left( 'S', 1 ) != 'N' ) )", {1, 4}},
      {"( ATIVO != NIL .AND. ATIVO == ( Left( 'N', 1 ) != 'N' ) )", {2}},
      {"( IDADE != NIL .AND. IDADE > 20) .AND. ( NOME != NIL .AND. 'SILVA' $ Upper( NOME ) )", {1}},
  };
  for (const Case& c : cases) {
    TRowCondition condition("Quintor-TMemDataSet: Filter error");
    ASSERT_TRUE(condition.Prepare(c.filter, pairs, ExpUse::Filter))
        << c.filter << ": " << condition.cError();
    std::vector<int> kept;
    for (const Value& row : rows) {
      if (condition.Matches(row)) kept.push_back(static_cast<int>(row[5].AsInteger()));
    }
    EXPECT_FALSE(condition.lFailed()) << c.filter << ": " << condition.cError();
    EXPECT_EQ(kept, c.kept) << c.filter;
  }
}

TEST_F(ExpCondition, FailuresWriteTheStoreLineOnce) {
  const std::vector<Value> rows = LetterRows();
  const ExpPairs pairs = FieldPairs({"Letra"});
  struct Case {
    const char* expr;
    ExpUse use;
    const char* line;
    bool prepared;  // false: rewriting or compiling failed
  };
  const std::vector<Case> cases = {
      {"LEFT(Letra,1 == 'M'", ExpUse::Locate, "Quintor-TMemDataSet: Locate error", false},
      {"Letra = 'M' .AND.", ExpUse::Locate, "Quintor-TMemDataSet: Locate error", false},
      {"Nome = 'M'", ExpUse::Locate, "Quintor-TMemDataSet: Locate error", false},
      {"Letra > 1", ExpUse::Locate, "Quintor-TMemDataSet: Locate error", true},
      {"Letra = 'M", ExpUse::Filter, "Quintor-TMemDataSet: Filter error", false},
      {"Letra + 1 > 0", ExpUse::Filter, "Quintor-TMemDataSet: Filter error", true},
      {"Letra", ExpUse::Filter, "Quintor-TMemDataSet: Filter error", true},
  };
  for (const Case& c : cases) {
    DebugLog log;
    TRowCondition condition(c.line);
    EXPECT_EQ(condition.Prepare(c.expr, pairs, c.use), c.prepared) << c.expr;
    for (const Value& row : rows)
      EXPECT_FALSE(condition.Matches(row)) << c.expr;
    EXPECT_TRUE(condition.lFailed()) << c.expr;
    EXPECT_FALSE(condition.cError().empty()) << c.expr;
    EXPECT_EQ(log.Lines(), std::vector<std::string>{c.line}) << c.expr;
  }
}

TEST_F(ExpCondition, RowsAreEvaluatedWithoutAllocating) {
  std::vector<ValueArray> rows;
  const char* names[] = {"Maria", "jos\xE9", "  Ana  ", "Beatriz Concei\xE7\xE3o", "", "M"};
  for (int i = 0; i < 60; ++i) {
    rows.push_back({Value(names[i % 6]), Value(i), Value::Date(DayNumber(1970, 1, 1) + i),
                    Value(i % 2 == 0), i % 7 == 0 ? Value() : Value(i * 1.5)});
  }
  const char* texts[] = {
      "LEFT(v[ 1 ],1) == 'M'",
      "( v[ 1 ] != NIL .AND. LEFT(v[ 1 ],1) == 'M' )",
      "UPPER(v[ 1 ]) = 'MA' .OR. LOWER(v[ 1 ]) $ 'jos\xE9 maria'",
      "SUBSTR(v[ 1 ], 2, 3) == 'ari' .AND. .NOT. !v[ 4 ]",
      "TRIM(v[ 1 ]) == 'M' .OR. ALLTRIM(v[ 1 ]) = 'An' .OR. RIGHT(v[ 1 ], 2) == 'ia'",
      "v[ 2 ] > 10 .AND. v[ 2 ] * 2 + 1 < 100 .AND. v[ 3 ] >= CTOD('05/01/1970')",
      "v[ 5 ] != NIL .AND. v[ 5 ] > 3",
      "UPPER(LEFT(v[ 1 ], 2)) + 'X' == 'MAX'",
  };
  for (const char* text : texts) {
    TExpCondition condition;
    ASSERT_TRUE(condition.Compile(text)) << text << ": " << condition.cError();
    int matches = 0;
    for (const ValueArray& row : rows)
      matches += condition.Test(row) == RowTest::Match;
    const long before = gAllocations.load();
    int again = 0;
    for (const ValueArray& row : rows)
      again += condition.Test(row) == RowTest::Match;
    EXPECT_EQ(gAllocations.load(), before) << text;
    EXPECT_EQ(again, matches) << text;
    EXPECT_GT(matches, 0) << text;
  }
}

TEST(ExpText, LetterCase) {
  struct Case {
    unsigned char lower;
    unsigned char upper;
  };
  // Every pair, both ways; everything else maps to itself.
  std::vector<Case> pairs = {{0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F}};
  for (int c = 'a'; c <= 'z'; ++c)
    pairs.push_back({static_cast<unsigned char>(c), static_cast<unsigned char>(c - 32)});
  for (int c = 0xE0; c <= 0xFE; ++c) {
    if (c != 0xF7)
      pairs.push_back({static_cast<unsigned char>(c), static_cast<unsigned char>(c - 32)});
  }
  int changed = 0;
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    changed += UpperChar(ch) != ch;
    changed += LowerChar(ch) != ch;
  }
  for (const Case& p : pairs) {
    EXPECT_EQ(UpperChar(static_cast<char>(p.lower)), static_cast<char>(p.upper)) << int(p.lower);
    EXPECT_EQ(LowerChar(static_cast<char>(p.upper)), static_cast<char>(p.lower)) << int(p.upper);
  }
  EXPECT_EQ(changed, static_cast<int>(2 * pairs.size()));
  EXPECT_EQ(UpperText("S\xE3o Jo\xE3o \xF7 \xDF"), "S\xC3O JO\xC3O \xF7 \xDF");
  EXPECT_EQ(LowerText("\xC7\xC3O \xD7"), "\xE7\xE3o \xD7");
  EXPECT_TRUE(SameTextIgnoringCase("Endere\xE7o", "ENDERE\xC7O"));
  EXPECT_FALSE(SameTextIgnoringCase("Letra", "Letras"));
}

}  // namespace
}  // namespace velmor
