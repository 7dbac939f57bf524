#include "exchange/ContactName.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <QList>
#include <cstdio>
#include <memory>

#include "core/Cp1252.h"
#include "core/Messages.h"
#include "exchange/ExchangeMessages.h"

namespace velmor {

namespace {
bool IsBlank(char32_t ch) {
  return ch == U' ' || ch == U'\t';
}
bool IsControl(char32_t ch) {
  return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F);
}
std::string CodePoint(char32_t ch) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(ch));
  return text;
}
}  // namespace

bool NormaliseName(const QString& text, std::string* cName, NameProblem* problem) {
  const QList<uint> chars = text.toUcs4();
  qsizetype first = 0;
  qsizetype last = chars.size();
  while (first < last && IsBlank(static_cast<char32_t>(chars[first])))
    ++first;
  while (last > first && IsBlank(static_cast<char32_t>(chars[last - 1])))
    --last;
  *problem = {};
  cName->clear();
  if (first == last) {
    problem->nKind = NameProblem::kEmpty;
    return false;
  }
  cName->reserve(static_cast<std::size_t>(last - first));
  for (qsizetype i = first; i < last; ++i) {
    const auto ch = static_cast<char32_t>(chars[i]);
    if (IsControl(ch)) {
      *problem = {NameProblem::kControl, ch, 0};
      return false;
    }
    if (ToCp1252(ch) < 0) {
      *problem = {NameProblem::kNotCp1252, ch, 0};
      return false;
    }
    // As the editor does: a letter whose capital Windows-1252 lacks stays as it is.
    const char32_t upper = QChar::toUpper(ch);
    const int byte = ToCp1252(upper);
    cName->push_back(static_cast<char>(byte >= 0 ? byte : ToCp1252(ch)));
  }
  if (cName->size() > static_cast<std::size_t>(kNameLength)) {
    *problem = {NameProblem::kTooLong, 0, static_cast<int>(cName->size())};
    cName->clear();
    return false;
  }
  return true;
}

bool StoredName(const QString& text, std::string* cName, std::string* cWritten,
                NameProblem* problem) {
  cWritten->clear();
  if (NormaliseName(text, cName, problem)) return true;
  if (problem->nKind != NameProblem::kNotCp1252) return false;
  const NameProblem original = *problem;
  // The transliteration would blank a control character out; the written name keeps it.
  for (const uint ch : text.toUcs4()) {
    if (IsControl(static_cast<char32_t>(ch))) {
      *problem = {NameProblem::kControl, static_cast<char32_t>(ch), 0};
      return false;
    }
  }
  const QString latin = LatinTransliteration(text);
  if (latin.isEmpty()) return false;
  if (!NormaliseName(latin, cName, problem)) {
    // The transliteration's own fault (too long) says more than the letter it replaced.
    if (problem->nKind == NameProblem::kEmpty) *problem = original;
    return false;
  }
  *cWritten = text.trimmed().toStdString();
  return true;
}

std::string NameProblemText(const NameProblem& problem) {
  switch (problem.nKind) {
    case NameProblem::kEmpty:
      return MsgText(msg::kEmptyName);
    case NameProblem::kTooLong:
      return MsgText(msg::kNameTooLong,
                     {std::to_string(problem.nLength), std::to_string(kNameLength)});
    case NameProblem::kNotCp1252:
      return MsgText(msg::kNotCp1252, {CodePoint(problem.nChar)});
    case NameProblem::kControl:
      return MsgText(msg::kControlChar, {CodePoint(problem.nChar)});
    case NameProblem::kNotUtf8:
      return MsgText(msg::kNotUtf8);
    case NameProblem::kNone:
      break;
  }
  return {};
}

QString LatinTransliteration(const QString& text) {
  // NOTE: made once: building the rules costs far more than using them.
  static const std::unique_ptr<icu::Transliterator> latin = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
        icu::UnicodeString::fromUTF8("Any-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
    return U_SUCCESS(status) ? std::move(made) : nullptr;
  }();
  if (latin == nullptr) return {};
  const QByteArray utf8 = text.toUtf8();
  icu::UnicodeString s =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.constData(), utf8.size()));
  latin->transliterate(s);
  std::string out;
  s.toUTF8String(out);
  return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size())).simplified();
}

}  // namespace velmor
