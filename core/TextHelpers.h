#pragma once
// Letter case and trimming of names, keywords and settings.
//
// NOTE: only the ASCII letters a-z and A-Z fold here, whatever the locale, so that SQL
// keywords, column names, profile entries and process names compare the same on every
// machine. The expression language's UPPER and LOWER also fold the accented Windows-1252
// letters; that is a rule of the language and lives with it (data/expr/ExpText.h).

#include <algorithm>
#include <string>
#include <string_view>

namespace velmor {

// What a trim removes.
inline constexpr std::string_view kBlank = " ";
inline constexpr std::string_view kBlankOrTab = " \t";
inline constexpr std::string_view kWhiteSpace = " \t\r\n";

constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}
constexpr char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

inline std::string UpperAscii(std::string_view cText) {
  std::string out(cText);
  for (char& c : out)
    c = UpperAscii(c);
  return out;
}
inline std::string LowerAscii(std::string_view cText) {
  std::string out(cText);
  for (char& c : out)
    c = LowerAscii(c);
  return out;
}

// True when the texts are equal but for the case of the letters a-z.
constexpr bool SameAsciiIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return UpperAscii(x) == UpperAscii(y);
         });
}

// The text without the leading, trailing or both kinds of the characters in chars.
constexpr std::string_view TrimLeft(std::string_view cText, std::string_view chars = kBlank) {
  const std::size_t first = cText.find_first_not_of(chars);
  return first == std::string_view::npos ? std::string_view() : cText.substr(first);
}
constexpr std::string_view TrimRight(std::string_view cText, std::string_view chars = kBlank) {
  const std::size_t last = cText.find_last_not_of(chars);
  return last == std::string_view::npos ? std::string_view() : cText.substr(0, last + 1);
}
constexpr std::string_view Trim(std::string_view cText, std::string_view chars = kBlank) {
  return TrimRight(TrimLeft(cText, chars), chars);
}

// True when the text holds nothing but the characters in chars.
constexpr bool IsBlankText(std::string_view cText, std::string_view chars = kWhiteSpace) {
  return cText.find_first_not_of(chars) == std::string_view::npos;
}

}  // namespace velmor
