#pragma once
// The numbered message table of the data, printing and error-reporting components.
// A number is looked up in the language of the user interface and, when that language
// lacks it, in English. Texts are Windows-1252.

#include <initializer_list>
#include <string>
#include <string_view>

namespace velmor {

// The text of message nNumber with "%1" ... "%9" replaced by the arguments in order
// (a placeholder without an argument is left as it stands). "" for an unknown number.
std::string MsgText(int nNumber, std::initializer_list<std::string_view> aArgs = {});

// The text of message nNumber in the given language ("pt", "en", ...), "" when that
// language lacks it. No fallback.
std::string MsgTextIn(std::string_view cLanguage, int nNumber);

// The two-letter language the table is read in: the one set by SetMessageLanguage, else
// the primary language of the user interface's locale.
std::string MessageLanguage();
// The language the table's texts come in: MessageLanguage() when the table holds that
// language, else English (where every number falls back to).
std::string MessageTableLanguage();
// Forces the language of the table ("" goes back to the locale's).
void SetMessageLanguage(std::string_view cLanguage);

// Replaces "%1" ... "%9" in cText by the arguments.
std::string FillPlaceholders(std::string_view cText, std::initializer_list<std::string_view> aArgs);

}  // namespace velmor
