#include "core/Cp1252.h"

#include <QList>

namespace velmor {

namespace {
// Unicode code points of the bytes 0x80 to 0x9F.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
}  // namespace

char32_t ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
  return byte;
}

QString ToUnicode(std::string_view cText) {
  QString out;
  out.reserve(static_cast<qsizetype>(cText.size()));
  for (char c : cText)
    out.append(QChar(static_cast<char16_t>(ToUnicode(static_cast<unsigned char>(c)))));
  return out;
}

int ToCp1252(char32_t ch) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<int>(ch);
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == ch) return 0x80 + i;
  }
  return -1;
}

bool IsCp1252(const QString& text) {
  for (char32_t ch : text.toUcs4()) {
    if (ToCp1252(ch) < 0) return false;
  }
  return true;
}

std::string FromUnicode(const QString& text, bool* lOk, char cMissing) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  bool ok = true;
  for (char32_t ch : text.toUcs4()) {
    const int b = ToCp1252(ch);
    if (b < 0) {
      ok = false;
      out += cMissing;
    } else {
      out += static_cast<char>(b);
    }
  }
  if (lOk != nullptr) *lOk = ok;
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
  return FromUnicode(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

std::string Cp1252ToUtf8(std::string_view cText) {
  return ToUnicode(cText).toStdString();
}

}  // namespace velmor
