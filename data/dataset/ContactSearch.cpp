#include "data/dataset/ContactSearch.h"

#include "core/Cp1252.h"
#include "data/dataset/ContactTable.h"
#include "data/dataset/DataSource.h"

namespace velmor {

namespace {

std::string Trimmed(std::string_view t) {
  while (!t.empty() && t.front() == ' ')
    t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ')
    t.remove_suffix(1);
  return std::string(t);
}

// The contact table's codes that hold a detail of kind cKind matching cCondition.
std::string CodesWhere(std::string_view cKind, const std::string& cCondition) {
  const std::string details = contact::kDetailsTable;
  return std::string(contact::kCode.cName) + " IN (SELECT " + details + "." +
         contact::kDetailCode.cName + " FROM " + details + " WHERE " + details + "." +
         contact::kDetailKind.cName + " = '" + std::string(cKind) + "' AND " + cCondition + ")";
}

}  // namespace

bool LooksLikePhone(std::string_view cText) {
  bool digit = false;
  for (const char c : cText) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c != '+' && c != '(' && c != ')' && c != '-' && c != '.' && c != ' ') {
      return false;
    }
  }
  return digit;
}

std::string DetailSearchCondition(const TDataSource& oDS, std::string_view cText) {
  const std::string text = Trimmed(cText);
  const std::string value = std::string(contact::kDetailsTable) + "." + contact::kDetailValue.cName;
  if (LooksLikePhone(text)) {
    const std::string digitsOfValue = oDS.DigitsOnly(value);
    if (digitsOfValue.empty()) return {};
    std::string digits;
    for (const char c : text) {
      if (c >= '0' && c <= '9') digits += c;
    }
    // Only digits reach the literal: nothing typed can act in the statement.
    return CodesWhere(contact::kPhone, digitsOfValue + " LIKE '%" + digits + "'");
  }
  if (text.find('@') == std::string::npos) return {};
  // NOTE: LIKE's own characters in the text stand for themselves; the literal is written
  // as hexadecimal UTF-8 bytes, so no quote or backslash in the text can end it.
  std::string pattern = "%";
  for (const char c : Cp1252ToUtf8(text)) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  pattern += '%';
  const std::string literal = oDS.Utf8Literal(pattern);
  if (literal.empty()) return {};
  return CodesWhere(contact::kEmail, value + " LIKE " + literal);
}

}  // namespace velmor
