#include "data/dataset/FieldNameTable.h"

#include "core/TextHelpers.h"

namespace velmor {

namespace {
// Only a–z fold; bytes of the upper half are left alone on purpose.
constexpr unsigned char Fold(char c) {
  return static_cast<unsigned char>(UpperAscii(c));
}
}  // namespace

std::string DbfName(std::string_view cName) {
  std::string name;
  for (const char c : cName) {
    if (std::string_view(" :,.$!%&?*-;{}").find(c) == std::string_view::npos) name += c;
  }
  return name;
}

std::string_view FieldNameTable::Significant(std::string_view cName) {
  std::size_t n = 0;
  while (n < cName.size()) {
    const auto u = static_cast<unsigned char>(cName[n]);
    if (u <= ' ' || u == 0x7F) break;
    ++n;
  }
  return cName.substr(0, n);
}

std::size_t FieldNameTable::Hash::operator()(std::string_view cName) const {
  // FNV-1a over the folded significant bytes.
  std::size_t h = 14695981039346656037ull;
  for (char c : Significant(cName)) {
    h ^= Fold(c);
    h *= 1099511628211ull;
  }
  return h;
}

bool FieldNameTable::Equal::operator()(std::string_view a, std::string_view b) const {
  a = Significant(a);
  b = Significant(b);
  return SameAsciiIgnoringCase(a, b);
}

void FieldNameTable::Add(std::string_view cName, int nPos) {
  const std::string_view key = Significant(cName);
  if (key.empty()) return;
  auto it = map_.find(key);
  if (it != map_.end()) {
    it->second = nPos;
  } else {
    map_.emplace(std::string(key), nPos);
  }
}

int FieldNameTable::Find(std::string_view cName) const {
  const auto it = map_.find(cName);
  return it == map_.end() ? 0 : it->second;
}

}  // namespace velmor
