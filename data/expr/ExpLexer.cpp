#include "data/expr/ExpLexer.h"

#include <charconv>
#include <limits>
#include <string>
#include <system_error>

#include "data/expr/ExpText.h"

namespace velmor::expr_detail {

std::size_t QuotedLiteralEnd(std::string_view text, std::size_t open) {
  const std::size_t close = text.find(text[open], open + 1);
  return close == std::string_view::npos ? close : close + 1;
}

namespace {

bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}
bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

Token Lexer::Next() {
  while (pos_ < text_.size() &&
         (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' || text_[pos_] == '\n'))
    ++pos_;
  Token t;
  t.position = static_cast<std::uint32_t>(pos_ + 1);
  if (pos_ >= text_.size()) return t;
  const std::size_t start = pos_;
  const char c = text_[pos_];
  auto op = [&](Tok kind, std::size_t len) {
    t.kind = kind;
    pos_ += len;
    t.text = text_.substr(start, len);
    return t;
  };
  const char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
  switch (c) {
    case '\'':
    case '"': {
      const std::size_t end = QuotedLiteralEnd(text_, pos_);
      if (end == std::string_view::npos) {
        t.kind = Tok::Bad;
        t.problem = "a text literal without its closing quote";
        pos_ = text_.size();
        return t;
      }
      t.kind = Tok::Text;
      t.text = text_.substr(pos_ + 1, end - pos_ - 2);
      pos_ = end;
      return t;
    }
    case '=':
      return next == '=' ? op(Tok::ExactEq, 2) : op(Tok::Eq, 1);
    case '!':
      return next == '=' ? op(Tok::Ne, 2) : op(Tok::Bang, 1);
    case '<':
      if (next == '=') return op(Tok::Le, 2);
      if (next == '>') return op(Tok::Ne, 2);
      return op(Tok::Lt, 1);
    case '>':
      return next == '=' ? op(Tok::Ge, 2) : op(Tok::Gt, 1);
    case '#':
      return op(Tok::Ne, 1);
    case '$':
      return op(Tok::In, 1);
    case '+':
      return op(Tok::Plus, 1);
    case '-':
      return op(Tok::Minus, 1);
    case '*':
      return op(Tok::Star, 1);
    case '/':
      return op(Tok::Slash, 1);
    case '%':
      return op(Tok::Percent, 1);
    case '(':
      return op(Tok::LParen, 1);
    case ')':
      return op(Tok::RParen, 1);
    case '[':
      return op(Tok::LBracket, 1);
    case ']':
      return op(Tok::RBracket, 1);
    case ',':
      return op(Tok::Comma, 1);
    default:
      break;
  }
  if (IsDigit(c) || (c == '.' && IsDigit(next))) return ReadNumber(t);
  if (c == '.') return ReadDotWord(t);
  if (IsNameStart(static_cast<unsigned char>(c))) return ReadName(t);
  t.kind = Tok::Bad;
  t.problem = "an unexpected character";
  t.text = text_.substr(start, 1);
  pos_ = text_.size();
  return t;
}

Token Lexer::ReadName(Token& t) {
  const std::size_t start = pos_;
  while (pos_ < text_.size() && IsNameChar(static_cast<unsigned char>(text_[pos_])))
    ++pos_;
  t.text = text_.substr(start, pos_ - start);
  t.kind = SameTextIgnoringCase(t.text, "NIL") ? Tok::Nil : Tok::Name;
  return t;
}

Token Lexer::ReadNumber(Token& t) {
  const std::size_t start = pos_;
  while (pos_ < text_.size() && IsDigit(text_[pos_]))
    ++pos_;
  bool point = false;
  // "1.AND." leaves its point to the connector; "1." and "1.5" are numbers.
  if (pos_ < text_.size() && text_[pos_] == '.' &&
      !(pos_ + 1 < text_.size() && IsNameStart(static_cast<unsigned char>(text_[pos_ + 1])))) {
    point = true;
    ++pos_;
    while (pos_ < text_.size() && IsDigit(text_[pos_]))
      ++pos_;
  }
  t.text = text_.substr(start, pos_ - start);
  t.kind = Tok::Number;
  const char* first = t.text.data();
  const char* last = first + t.text.size();
  if (!point) {
    const auto r = std::from_chars(first, last, t.integer);
    if (r.ec == std::errc() && r.ptr == last) {
      t.isInteger = true;
      t.number = static_cast<double>(t.integer);
      return t;
    }
  }
  // from_chars wants a digit before the point.
  std::string digits;
  if (t.text.front() == '.') digits += '0';
  digits.append(t.text);
  if (digits.back() == '.') digits.pop_back();
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), t.number);
  if (r.ec != std::errc()) t.number = std::numeric_limits<double>::infinity();
  return t;
}

Token Lexer::ReadDotWord(Token& t) {
  const std::size_t start = pos_;
  std::size_t end = pos_ + 1;
  while (end < text_.size() && IsNameChar(static_cast<unsigned char>(text_[end])))
    ++end;
  if (end < text_.size() && text_[end] == '.' && end > start + 1) {
    const std::string_view word = text_.substr(start, end + 1 - start);
    struct Word {
      std::string_view text;
      Tok kind;
    };
    static constexpr Word kWords[] = {{".T.", Tok::True},
                                      {".F.", Tok::False},
                                      {".AND.", Tok::And},
                                      {".OR.", Tok::Or},
                                      {".NOT.", Tok::Not}};
    for (const Word& w : kWords) {
      if (SameTextIgnoringCase(word, w.text)) {
        t.kind = w.kind;
        t.text = word;
        pos_ = end + 1;
        return t;
      }
    }
  }
  t.kind = Tok::Bad;
  t.problem = "an unknown word";
  t.text = text_.substr(start, (end < text_.size() ? end + 1 : end) - start);
  pos_ = text_.size();
  return t;
}

}  // namespace velmor::expr_detail
