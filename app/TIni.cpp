#include "app/TIni.h"

#include <charconv>
#include <string_view>

#include "core/Dates.h"
#include "core/TextHelpers.h"
#include "core/ToString.h"
#include "platform/ProfileFile.h"

namespace velmor {
namespace {

// The numeric value of a text: leading blanks, an optional sign, digits with an optional
// point and decimals; whatever follows the number is ignored, and a text that does not
// start with a number gives 0. Without decimals the answer is an integer; with them a
// floating number carrying that many decimals.
Value NumberOfText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t digitsStart = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9')
    ++i;
  const std::size_t intDigits = i - digitsStart;
  std::size_t decimals = 0;
  if (i < text.size() && text[i] == '.') {
    std::size_t j = i + 1;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9')
      ++j;
    decimals = j - i - 1;
    if (decimals > 0) i = j;
  }
  if (intDigits == 0 && decimals == 0) return Value(0);
  // from_chars and strtod take no "+".
  std::string number(text.substr(start, i - start));
  if (number.front() == '+') number.erase(0, 1);
  if (decimals == 0) {
    long long n = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
    if (ec == std::errc() && end == number.data() + number.size()) return Value(n);
    // Too many digits for an integer: the nearest floating number instead of a wrapped one.
  }
  // NOTE: from_chars, not strtod: the file's numbers have a point whatever the locale.
  double d = 0;
  std::from_chars(number.data(), number.data() + number.size(), d);
  return Value::Number(d, 0, static_cast<int>(decimals));
}

// True when the upper-cased text occurs within ".T." ("T", ".T.", "." and "" do).
bool LogicalOfText(std::string_view text) {
  const std::string upper = UpperAscii(text);
  return std::string_view(".T.").find(upper) != std::string_view::npos;
}

}  // namespace

Value TIni::GetEntry(const std::string& cSection, const std::string& cEntry,
                     const Value& xDefault) const {
  const Value def = xDefault.IsNil() ? Value("") : xDefault;
  // The reader is given a buffer one shorter than nBuffer and keeps one place of it for
  // the terminator, so at most nBuffer - 2 characters come back.
  const std::size_t nSize = nBuffer > 1 ? static_cast<std::size_t>(nBuffer - 1) : 0;
  const std::string text =
      GetPrivateProfileString(cSection, cEntry, TOSTRING(def), nSize, cFileName);
  switch (def.Kind()) {
    case ValueKind::Integer:
    case ValueKind::Double:
      return NumberOfText(text);
    case ValueKind::Date:
      return Value::Date(CToD(text));
    case ValueKind::Logical:
      return Value(LogicalOfText(text));
    default:
      return Value(text);
  }
}

void TIni::SetEntry(const std::string& cSection, const std::string& cEntry,
                    const Value& xValue) const {
  // NOTE: a failed write is deliberately not reported. The first-run bootstrap goes on
  // regardless, and the missing file makes the next start run it again.
  static_cast<void>(
      WritePrivateProfileString(cSection, cEntry, AllTrim(TOSTRING(xValue)), cFileName));
}

bool TIni::SetEntries(const std::string& cSection,
                      const std::vector<std::pair<std::string, Value>>& aEntries) const {
  std::vector<std::string> texts;
  texts.reserve(aEntries.size());
  for (const auto& entry : aEntries)
    texts.push_back(AllTrim(TOSTRING(entry.second)));
  std::vector<ProfileEntry> entries;
  entries.reserve(aEntries.size());
  for (std::size_t i = 0; i < aEntries.size(); ++i)
    entries.emplace_back(aEntries[i].first, texts[i]);
  return WritePrivateProfileStrings(cSection, entries, cFileName);
}

Value TIni::GetString(const std::string& s, const std::string& e) const {
  return GetEntry(s, e, "");
}
Value TIni::GetNumeric(const std::string& s, const std::string& e) const {
  return GetEntry(s, e, 0);
}
Value TIni::GetDate(const std::string& s, const std::string& e) const {
  return GetEntry(s, e, Value::Date(Today()));
}
Value TIni::GetLogical(const std::string& s, const std::string& e) const {
  return GetEntry(s, e, false);
}

}  // namespace velmor
