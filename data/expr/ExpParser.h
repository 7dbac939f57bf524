#pragma once
// The text side of filter and locate expressions: splitting into terms and tokens, and
// the rewriting by which field names become references to the columns of the row under
// test ("v[ n ]") and every term is guarded against columns that hold no value.
//
// The parser only rewrites texts and never fails: unbalanced quotes or brackets make a
// term or token run to the end of the text. Whether the result is a valid expression is
// decided when it is compiled (data/expr/ExpCondition.h).
//
// NOTE: a quote opens a literal that only the same quote character closes, so "D'Ávila"
// is one literal. The rewriting and the compiler read literals through one function
// (data/expr/ExpLexer.h); if the two disagreed, a word inside a literal could be taken for
// a field name and rewritten.

#include <string>
#include <string_view>
#include <vector>

namespace velmor {

// One top-level term of an expression and the connector that followed it.
struct ExpTerm {
  static constexpr int kNone = 0;
  static constexpr int kAnd = 1;  // " .AND."
  static constexpr int kOr = 2;   // " .OR."

  std::string cText;
  int nConnector{kNone};

  bool operator==(const ExpTerm&) const = default;
};
using ExpTerms = std::vector<ExpTerm>;

// A name and what replaces it (a field's cDbfName and its column reference).
struct ExpPair {
  std::string cName;
  std::string cReplacement;
};
using ExpPairs = std::vector<ExpPair>;

// The column reference of column n (1-based) in a rewritten text: "v[ n ]".
std::string ColumnRef(std::size_t nColumn);
// One pair per field, in field order: {aDbfNames[i], ColumnRef(i + 1)}.
ExpPairs FieldPairs(const std::vector<std::string>& aDbfNames);

class TExpParser {
 public:
  TExpParser() = default;
  explicit TExpParser(std::string text) : cText(std::move(text)) {}

  // The expression the operations without a text argument work on.
  std::string cText;

  // The tokens of the text. A token ends at a separator (blank , + - * / % $ = < > !)
  // unless it has opened a bracket, in which case it runs through the matching closing
  // bracket; a token that ends with a bracket is followed by the tokens of what the
  // brackets hold. "LEFT(Letra,1) == 'X'" gives LEFT(Letra,1), Letra, 1, 'X'.
  std::vector<std::string> GetTokens() const { return GetTokens(cText); }
  static std::vector<std::string> GetTokens(std::string_view text);
  // Appends the tokens of text to aTokens.
  static void GetTokens(std::string_view text, std::vector<std::string>& aTokens);

  // The tokens that are variables, in token order, duplicates kept.
  std::vector<std::string> GetVars() const { return GetVars(cText); }
  static std::vector<std::string> GetVars(std::string_view text);

  // The top-level terms, split at " .AND." and " .OR." (any letter case, a blank before
  // the connector, outside quotes and brackets). Empty terms are dropped; a text that ends
  // with a connector gives a last term that carries it.
  ExpTerms GetExpr() const { return GetExpr(cText); }
  static ExpTerms GetExpr(std::string_view text);

  // False for numbers above 0, .AND./.OR., words beginning with .T./.F., and tokens
  // holding a colon, a bracket or a quote. NIL, 0 and .NOT. are variables.
  static bool IsVar(std::string_view cToken);

  // Each term that names variables becomes "( " + "var != NIL .AND. " for each variable +
  // the term + " )"; terms are joined again with " .AND. " / " .OR. ".
  std::string AddNoNILToVars() const { return AddNoNILToVars(cText); }
  static std::string AddNoNILToVars(std::string_view text);

  // Every word outside quotes that equals, ignoring letter case, the name of a pair is
  // replaced by that pair's replacement (the first matching pair wins). A word is a run of
  // characters other than the name delimiters (the separators and the brackets) and
  // quotes.
  std::string ReplaceVars(const ExpPairs& aPairs) const { return ReplaceVars(cText, aPairs); }
  static std::string ReplaceVars(std::string_view text, const ExpPairs& aPairs);
};

}  // namespace velmor
