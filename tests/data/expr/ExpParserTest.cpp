#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/expr/ExpLexer.h"
#include "data/expr/ExpParser.h"

namespace velmor {
namespace {

using Strings = std::vector<std::string>;

// The letter index: one field, Letra, in column 1.
const ExpPairs kLetra = FieldPairs({"Letra"});

TEST(ExpLexer, QuotedLiteralEnd) {
  constexpr std::size_t kOpen = std::string_view::npos;
  struct Case {
    const char* text;
    std::size_t open;
    std::size_t end;
  };
  const std::vector<Case> cases = {
      {"'abc' x", 0, 5},      {"Nome = \"D'Avila\"", 7, 16},
      {"'D\"A' + 'b'", 0, 5}, {"x = ''", 4, 6},
      {"'abc", 0, kOpen},     {"\"", 0, kOpen},
  };
  for (const Case& c : cases)
    EXPECT_EQ(expr_detail::QuotedLiteralEnd(c.text, c.open), c.end) << c.text;
}

TEST(ExpParser, Tokens) {
  struct Case {
    const char* text;
    Strings tokens;
  };
  const std::vector<Case> cases = {
      {"LEFT(Letra,1) == 'X'", {"LEFT(Letra,1)", "Letra", "1", "'X'"}},
      {"A .OR. B", {"A", ".OR.", "B"}},
      {"UPPER(LEFT(Nome,1))='A'", {"UPPER(LEFT(Nome,1))", "LEFT(Nome,1)", "Nome", "1", "'A'"}},
      // Only brackets of the kind the token opened with are counted.
      {"F(a[1]) > 2", {"F(a[1])", "a[1]", "1", "2"}},
      {"SUBSTR(Nome,2,3)$'xy'", {"SUBSTR(Nome,2,3)", "Nome", "2", "3", "'xy'"}},
      {"Nome = 'a b,c' .AND. x", {"Nome", "'a b,c'", ".AND.", "x"}},
      {"Nome = \"D'Avila\"", {"Nome", "\"D'Avila\""}},
      {"F(')') = 1", {"F(')')", "')'", "1"}},
      // A lone colon is dropped; one inside a word stays.
      {"a:b + : - c", {"a:b", "c"}},
      // Unbalanced texts run to the end; a closing bracket alone opens nothing.
      {"LEFT(Nome,1 == 'X'", {"LEFT(Nome,1 == 'X'"}},
      {"Nome = 'abc", {"Nome", "'abc"}},
      {"a) = 1", {"a)", "1"}},
      {"", {}},
      {" ,+-*/%$=<>! ", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TExpParser::GetTokens(c.text), c.tokens) << c.text;

  // The tokens of a second text are appended; without an argument cText is read.
  Strings tokens{"first"};
  TExpParser::GetTokens("a = b", tokens);
  EXPECT_EQ(tokens, (Strings{"first", "a", "b"}));
  EXPECT_EQ(TExpParser("x $ y").GetTokens(), (Strings{"x", "y"}));
}

TEST(ExpParser, Variables) {
  struct Case {
    const char* token;
    bool isVar;
  };
  const std::vector<Case> cases = {
      {"Letra", true},  {"0", true},      {"0.0", true},      {"NIL", true},     {".NOT.", true},
      {"1", false},     {"2.5", false},   {".5", false},      {"007", false},    {"1abc", false},
      {".OR.", false},  {".and.", false}, {".T.", false},     {".f.", false},    {".T.x", false},
      {".TRUE.", true}, {"a:b", false},   {"LEFT(x)", false}, {"a[1]", false},   {"{1}", false},
      {"'X'", false},   {"\"X\"", false}, {".ORX", true},     {"A.AND.B", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TExpParser::IsVar(c.token), c.isVar) << c.token;

  EXPECT_EQ(TExpParser::GetVars("LEFT(Letra,1) == 'X' .AND. Letra != NIL"),
            (Strings{"Letra", "Letra", "NIL"}));
  EXPECT_EQ(TExpParser("1 = 2").GetVars(), Strings{});
}

TEST(ExpParser, Terms) {
  using T = ExpTerm;
  struct Case {
    const char* text;
    ExpTerms terms;
  };
  const std::vector<Case> cases = {
      {"A .OR. B", {{"A", T::kOr}, {"B", T::kNone}}},
      {"A.OR.B", {{"A.OR.B", T::kNone}}},
      {"a .and. b .Or. c", {{"a", T::kAnd}, {"b", T::kOr}, {"c", T::kNone}}},
      // A text ending in a connector: the connector is kept, no term follows.
      {"A .AND.", {{"A", T::kAnd}}},
      {"A .AND.   ", {{"A", T::kAnd}}},
      // Only the blank before the connector goes with it.
      {"  A   .AND.   B  ", {{"A  ", T::kAnd}, {"B  ", T::kNone}}},
      {"A .OR.B", {{"A", T::kOr}, {"B", T::kNone}}},
      {"LEFT(a .AND. b,1) .OR. c", {{"LEFT(a .AND. b,1)", T::kOr}, {"c", T::kNone}}},
      {"(a) .OR. b", {{"(a)", T::kOr}, {"b", T::kNone}}},
      // Depth below zero never comes back to zero; other bracket kinds are not counted.
      {"(a)) .OR. b", {{"(a)) .OR. b", T::kNone}}},
      {"F(x) [ .OR. ] y", {{"F(x) [", T::kOr}, {"] y", T::kNone}}},
      // Connectors inside literals are text; an unclosed literal runs to the end.
      {"x = 'p .OR. q' .AND. y", {{"x = 'p .OR. q'", T::kAnd}, {"y", T::kNone}}},
      {"x = \"it's .OR. q\" .OR. y", {{"x = \"it's .OR. q\"", T::kOr}, {"y", T::kNone}}},
      {"x = 'p .OR. q", {{"x = 'p .OR. q", T::kNone}}},
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TExpParser::GetExpr(c.text), c.terms) << c.text;
  EXPECT_EQ(TExpParser("A .OR. B").GetExpr().size(), 2u);
}

TEST(ExpParser, NoneGuards) {
  struct Case {
    const char* text;
    const char* guarded;
  };
  const std::vector<Case> cases = {
      {"LEFT(Letra,1) == 'X'", "( Letra != NIL .AND. LEFT(Letra,1) == 'X' )"},
      {"Letra != NIL", "( Letra != NIL .AND. NIL != NIL .AND. Letra != NIL )"},
      {"'B' = Letra", "( Letra != NIL .AND. 'B' = Letra )"},
      {"A .OR. B", "( A != NIL .AND. A ) .OR. ( B != NIL .AND. B )"},
      {"A .AND.", "( A != NIL .AND. A ) .AND. "},
      {"Nome = 'Ana' .AND. Idade > 18",
       "( Nome != NIL .AND. Nome = 'Ana' ) .AND. ( Idade != NIL .AND. Idade > 18 )"},
      // Terms without variables stay as they are.
      {".T. .OR. 1 = 1", ".T. .OR. 1 = 1"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TExpParser::AddNoNILToVars(c.text), c.guarded) << c.text;
  EXPECT_EQ(TExpParser("x > 1").AddNoNILToVars(), "( x != NIL .AND. x > 1 )");
}

TEST(ExpParser, NameReplacement) {
  const ExpPairs letraNome = FieldPairs({"Letra", "Nome"});
  struct Case {
    const char* text;
    const ExpPairs* pairs;
    const char* replaced;
  };
  const ExpPairs leftField = FieldPairs({"LEFT"});
  const ExpPairs twice = {{"Nome", "v[ 1 ]"}, {"NOME", "v[ 2 ]"}};
  const ExpPairs none;
  const std::vector<Case> cases = {
      {"( Letra != NIL .AND. LEFT(Letra,1) == 'X' )", &kLetra,
       "( v[ 1 ] != NIL .AND. LEFT(v[ 1 ],1) == 'X' )"},
      {"'B' = Letra", &kLetra, "'B' = v[ 1 ]"},
      {"Letra = 'Letra'", &kLetra, "v[ 1 ] = 'Letra'"},
      {"Letra = \"Letra\"", &kLetra, "v[ 1 ] = \"Letra\""},
      {"letra = 'B' .OR. LETRA = 'C'", &kLetra, "v[ 1 ] = 'B' .OR. v[ 1 ] = 'C'"},
      {"LEFT(Nome,1)$Letra", &letraNome, "LEFT(v[ 2 ],1)$v[ 1 ]"},
      {"{Nome}[Letra]", &letraNome, "{v[ 2 ]}[v[ 1 ]]"},
      // Function names are replaced only when a field has the same name.
      {"LEFT(x,1)", &leftField, "v[ 1 ](x,1)"},
      // Whole words only; "." and ":" belong to the word.
      {"Letras = 1 .AND. xLetra = 2", &kLetra, "Letras = 1 .AND. xLetra = 2"},
      {"Letra.AND.X", &kLetra, "Letra.AND.X"},
      {"a:Letra", &kLetra, "a:Letra"},
      // A quote ends a word; the word never extends across a literal.
      {"Letra'x'", &kLetra, "v[ 1 ]'x'"},
      {"Le'x'tra = 1", &kLetra, "Le'x'tra = 1"},
      // Only the quote that opened a literal closes it.
      {"Nome$\"a'b Nome\"", &letraNome, "v[ 2 ]$\"a'b Nome\""},
      {"Nome = 'Letra", &letraNome, "v[ 2 ] = 'Letra"},
      // The first matching pair wins.
      {"nome", &twice, "v[ 1 ]"},
      {"Letra = 1", &none, "Letra = 1"},
      {"", &kLetra, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TExpParser::ReplaceVars(c.text, *c.pairs), c.replaced) << c.text;
  }
  EXPECT_EQ(TExpParser("Letra").ReplaceVars(kLetra), "v[ 1 ]");
}

TEST(ExpParser, FieldsAreReferredToByTheirDbfName) {
  // The expression uses the cDbfName; the display name with its blank is two words.
  const ExpPairs pairs = FieldPairs({"Nome", "DataNasc"});
  EXPECT_EQ(TExpParser::ReplaceVars("DataNasc >= CTOD('01/01/2000')", pairs),
            "v[ 2 ] >= CTOD('01/01/2000')");
  EXPECT_EQ(TExpParser::ReplaceVars("Data Nasc", pairs), "Data Nasc");
  EXPECT_EQ(ColumnRef(12), "v[ 12 ]");
}

}  // namespace
}  // namespace velmor
