#pragma once
// Windows-1252 is the program's text encoding inside and on the wire; it is converted to
// and from Unicode only where text meets Qt.

#include <QString>
#include <string>
#include <string_view>

namespace velmor {

// Every byte has a character: the five bytes Windows-1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to the control characters of the same number, so any byte
// sequence survives a round trip.
QString ToUnicode(std::string_view cText);
char32_t ToUnicode(unsigned char byte);

// True when every character of the text has a Windows-1252 byte.
bool IsCp1252(const QString& text);
// The Windows-1252 bytes of the text. A character without a byte is written as cMissing
// and, when lOk is given, makes *lOk false.
std::string FromUnicode(const QString& text, bool* lOk = nullptr, char cMissing = '?');
// The Windows-1252 byte of one character; -1 when there is none.
int ToCp1252(char32_t ch);

// UTF-8 to Windows-1252 and back, for texts kept in UTF-8 files (the message table).
std::string Utf8ToCp1252(std::string_view utf8);
std::string Cp1252ToUtf8(std::string_view cText);

}  // namespace velmor
