#include "data/expr/ExpText.h"

#include <array>

namespace velmor {

namespace {

struct CaseTables {
  std::array<unsigned char, 256> upper{};
  std::array<unsigned char, 256> lower{};
};

constexpr CaseTables MakeTables() {
  CaseTables t;
  for (int i = 0; i < 256; ++i) {
    t.upper[i] = static_cast<unsigned char>(i);
    t.lower[i] = static_cast<unsigned char>(i);
  }
  auto pair = [&t](int lowerCode, int upperCode) {
    t.upper[lowerCode] = static_cast<unsigned char>(upperCode);
    t.lower[upperCode] = static_cast<unsigned char>(lowerCode);
  };
  for (int c = 'a'; c <= 'z'; ++c)
    pair(c, c - 32);
  for (int c = 0xE0; c <= 0xFE; ++c) {
    if (c != 0xF7) pair(c, c - 32);  // 0xF7 ÷ and 0xD7 × are not letters
  }
  pair(0x9A, 0x8A);  // š Š
  pair(0x9C, 0x8C);  // œ Œ
  pair(0x9E, 0x8E);  // ž Ž
  pair(0xFF, 0x9F);  // ÿ Ÿ
  return t;
}

constexpr CaseTables kCase = MakeTables();

}  // namespace

char UpperChar(char c) {
  return static_cast<char>(kCase.upper[static_cast<unsigned char>(c)]);
}

char LowerChar(char c) {
  return static_cast<char>(kCase.lower[static_cast<unsigned char>(c)]);
}

std::string UpperText(std::string_view cText) {
  std::string out(cText);
  for (char& c : out)
    c = UpperChar(c);
  return out;
}

std::string LowerText(std::string_view cText) {
  std::string out(cText);
  for (char& c : out)
    c = LowerChar(c);
  return out;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

}  // namespace velmor
