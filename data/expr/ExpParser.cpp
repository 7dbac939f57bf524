#include "data/expr/ExpParser.h"

#include "data/expr/ExpLexer.h"
#include "data/expr/ExpText.h"

namespace velmor {

namespace {

using expr_detail::IsQuote;

constexpr std::string_view kTokenSeparators = " ,+-*/%$=<>!";
constexpr std::string_view kNameDelimiters = " ,+-*/%$=<>!([{)]}";

// The position just past the literal that opens at text[open]; an unclosed literal runs to
// the end of the text.
std::size_t SkipLiteral(std::string_view text, std::size_t open) {
  const std::size_t end = expr_detail::QuotedLiteralEnd(text, open);
  return end == std::string_view::npos ? text.size() : end;
}
bool IsTokenSeparator(char c) {
  return kTokenSeparators.find(c) != std::string_view::npos;
}
bool IsNameDelimiter(char c) {
  return kNameDelimiters.find(c) != std::string_view::npos;
}
bool IsOpening(char c) {
  return c == '(' || c == '[' || c == '{';
}
bool IsClosing(char c) {
  return c == ')' || c == ']' || c == '}';
}

char ClosingOf(char opening) {
  switch (opening) {
    case '(':
      return ')';
    case '[':
      return ']';
    default:
      return '}';
  }
}

char OpeningOf(char closing) {
  switch (closing) {
    case ')':
      return '(';
    case ']':
      return '[';
    default:
      return '{';
  }
}

// The value of the number a text begins with (leading blanks and a sign allowed), 0 when it
// begins with none. Only its sign matters to IsVar, so overflow is no concern.
double LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  double value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9')
    value = value * 10 + (text[i++] - '0');
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10)
      value += (text[i] - '0') * scale;
  }
  return negative ? -value : value;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() &&
         SameTextIgnoringCase(text.substr(text.size() - tail.size()), tail);
}

// Reads one token of text starting at pos (separators already skipped); pos ends after it.
std::string_view ReadToken(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  char opening = 0;
  int depth = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (IsQuote(c)) {
      pos = SkipLiteral(text, pos);
      continue;
    }
    if (opening != 0) {
      ++pos;
      if (c == opening) {
        ++depth;
      } else if (c == ClosingOf(opening) && --depth == 0) {
        break;
      }
      continue;
    }
    if (IsOpening(c)) {
      opening = c;
      depth = 1;
      ++pos;
      continue;
    }
    if (IsTokenSeparator(c)) break;
    ++pos;
  }
  return text.substr(start, pos - start);
}

}  // namespace

std::string ColumnRef(std::size_t nColumn) {
  return "v[ " + std::to_string(nColumn) + " ]";
}

ExpPairs FieldPairs(const std::vector<std::string>& aDbfNames) {
  ExpPairs pairs;
  pairs.reserve(aDbfNames.size());
  for (std::size_t i = 0; i < aDbfNames.size(); ++i)
    pairs.push_back({aDbfNames[i], ColumnRef(i + 1)});
  return pairs;
}

std::vector<std::string> TExpParser::GetTokens(std::string_view text) {
  std::vector<std::string> tokens;
  GetTokens(text, tokens);
  return tokens;
}

void TExpParser::GetTokens(std::string_view text, std::vector<std::string>& aTokens) {
  // The inner texts of bracketed tokens are tokenized depth first; an explicit stack keeps
  // deeply nested input from exhausting the call stack.
  struct Pending {
    std::string_view text;
    std::size_t pos;
  };
  std::vector<Pending> stack{{text, 0}};
  while (!stack.empty()) {
    Pending& top = stack.back();
    while (top.pos < top.text.size() && IsTokenSeparator(top.text[top.pos]))
      ++top.pos;
    if (top.pos >= top.text.size()) {
      stack.pop_back();
      continue;
    }
    const std::string_view token = ReadToken(top.text, top.pos);
    if (token.empty() || token == ":") continue;
    aTokens.emplace_back(token);
    const char last = token.back();
    if (!IsClosing(last)) continue;
    const std::size_t first = token.find(OpeningOf(last));
    // NOTE: a closing bracket that no opening one of its kind precedes ("a)") has no
    // inside to read.
    if (first == std::string_view::npos || first + 1 >= token.size()) continue;
    stack.push_back({token.substr(first + 1, token.size() - first - 2), 0});
  }
}

bool TExpParser::IsVar(std::string_view cToken) {
  const std::string token = UpperText(cToken);
  if (LeadingNumber(token) > 0) return false;
  if (token == ".OR." || token == ".AND.") return false;
  if (token.starts_with(".T.") || token.starts_with(".F.")) return false;
  return token.find_first_of(":([{)]}\"'") == std::string::npos;
}

std::vector<std::string> TExpParser::GetVars(std::string_view text) {
  std::vector<std::string> vars;
  for (std::string& token : GetTokens(text)) {
    if (IsVar(token)) vars.push_back(std::move(token));
  }
  return vars;
}

ExpTerms TExpParser::GetExpr(std::string_view text) {
  ExpTerms terms;
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == ' ')
      ++pos;
    const std::size_t start = pos;
    char opening = 0;
    int depth = 0;
    int connector = ExpTerm::kNone;
    std::size_t end = text.size();
    while (pos < text.size()) {
      if (IsQuote(text[pos])) {
        // NOTE: a connector inside a literal is part of the literal; an unclosed quote
        // runs the term to the end of the text.
        pos = SkipLiteral(text, pos);
        continue;
      }
      const char c = text[pos++];
      if (opening == 0 && IsOpening(c)) {
        opening = c;
        depth = 1;
      } else if (opening != 0 && c == opening) {
        ++depth;
      } else if (opening != 0 && c == ClosingOf(opening)) {
        --depth;
      }
      if (depth != 0) continue;
      const std::string_view sofar = text.substr(start, pos - start);
      if (EndsWithIgnoringCase(sofar, " .OR.")) {
        connector = ExpTerm::kOr;
        end = pos - 5;
        break;
      }
      if (EndsWithIgnoringCase(sofar, " .AND.")) {
        connector = ExpTerm::kAnd;
        end = pos - 6;
        break;
      }
    }
    if (connector == ExpTerm::kNone) end = pos;
    if (end > start) terms.push_back({std::string(text.substr(start, end - start)), connector});
  }
  return terms;
}

std::string TExpParser::AddNoNILToVars(std::string_view text) {
  std::string out;
  for (const ExpTerm& term : GetExpr(text)) {
    const std::vector<std::string> vars = GetVars(term.cText);
    if (vars.empty()) {
      out += term.cText;
    } else {
      out += "( ";
      for (const std::string& var : vars) {
        out += var;
        out += " != NIL .AND. ";
      }
      out += term.cText;
      out += " )";
    }
    if (term.nConnector == ExpTerm::kAnd) out += " .AND. ";
    if (term.nConnector == ExpTerm::kOr) out += " .OR. ";
  }
  return out;
}

std::string TExpParser::ReplaceVars(std::string_view text, const ExpPairs& aPairs) {
  std::string out;
  out.reserve(text.size());
  std::size_t wordStart = 0;  // where the current word begins in out
  bool inWord = false;
  auto endWord = [&] {
    if (!inWord) return;
    inWord = false;
    const std::string_view word = std::string_view(out).substr(wordStart);
    for (const ExpPair& pair : aPairs) {
      if (SameTextIgnoringCase(word, pair.cName)) {
        out.replace(wordStart, std::string::npos, pair.cReplacement);
        return;
      }
    }
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsQuote(c)) {
      // NOTE: a quote ends the word as a delimiter does, so a word is always the very last
      // characters of out when it is replaced.
      endWord();
      const std::size_t end = SkipLiteral(text, i);
      out.append(text.substr(i, end - i));
      i = end - 1;
      continue;
    }
    if (IsNameDelimiter(c)) {
      endWord();
      out += c;
      continue;
    }
    if (!inWord) {
      inWord = true;
      wordStart = out.size();
    }
    out += c;
  }
  endWord();
  return out;
}

}  // namespace velmor
