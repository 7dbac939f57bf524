#pragma once
// A name read from a file becomes the name the contact editor would have stored: letters
// in capitals, blanks trimmed at both ends, every character one Windows-1252 byte. A name
// that cannot be stored as it is gets a reason instead; it is never cut or changed.

#include <QString>
#include <string>

#include "data/dataset/ContactTable.h"
namespace velmor {

// The most characters a name holds (the NOME column).
inline constexpr int kNameLength = contact::kName.nLength;

// The reason a name is refused, with what the reason names.
struct NameProblem {
  enum Kind { kNone, kEmpty, kTooLong, kNotCp1252, kControl, kNotUtf8 };
  Kind nKind{kNone};
  char32_t nChar{0};  // kNotCp1252, kControl: the character
  int nLength{0};     // kTooLong: the characters after trimming
};

// The stored form of the name in *cName (Windows-1252); false with the reason in *problem.
[[nodiscard]] bool NormaliseName(const QString& text, std::string* cName, NameProblem* problem);

// As NormaliseName, but a name Windows-1252 cannot hold is not refused: *cName gets its
// Latin transliteration in capitals and *cWritten the name as written (UTF-8, trimmed),
// which the contact keeps as its written-name detail. *cWritten is empty otherwise.
[[nodiscard]] bool StoredName(const QString& text, std::string* cName, std::string* cWritten,
                              NameProblem* problem);

// The reason in the user's language (Windows-1252).
std::string NameProblemText(const NameProblem& problem);

// The name's Latin transliteration in plain letters ("Łukasz Żółć" gives "Lukasz Zolc",
// "李小龍" gives "li xiao long"), for a name Windows-1252 cannot hold: the contact table keeps
// that (NormaliseName it), the name as written is kept beside it as a detail. "" when
// nothing of it can be written in Latin letters.
QString LatinTransliteration(const QString& text);

}  // namespace velmor
