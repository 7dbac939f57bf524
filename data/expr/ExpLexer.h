#pragma once
// The tokens of the compiled language, and the one reading of quoted literals that the
// lexer and the text rewriting (data/expr/ExpParser.h) share.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmor::expr_detail {

// A quote opens a literal that only the same quote character closes, so "D'Ávila" is one
// literal.
inline bool IsQuote(char c) {
  return c == '"' || c == '\'';
}

// The literal whose opening quote is text[open]: the position just past its closing quote,
// or npos when the text ends before the literal does.
std::size_t QuotedLiteralEnd(std::string_view text, std::size_t open);

enum class Tok : std::uint8_t {
  End,
  Number,
  Text,
  True,
  False,
  Nil,
  Name,
  Or,
  And,
  Not,
  Bang,
  ExactEq,
  Eq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge,
  In,
  Plus,
  Minus,
  Star,
  Slash,
  Percent,
  LParen,
  RParen,
  LBracket,
  RBracket,
  Comma,
  Bad,
};

struct Token {
  Tok kind{Tok::End};
  std::string_view text;
  std::uint32_t position{0};
  bool isInteger{false};
  std::int64_t integer{0};
  double number{0};
  std::string_view problem;  // Bad: what is wrong with text
};

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  // The next token; End at the end of the text. A Bad token also ends the reading.
  Token Next();

 private:
  // A name, or NIL in any letter case.
  Token ReadName(Token& t);
  Token ReadNumber(Token& t);
  Token ReadDotWord(Token& t);

  std::string_view text_;
  std::size_t pos_{0};
};

}  // namespace velmor::expr_detail
