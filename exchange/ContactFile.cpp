#include "exchange/ContactFile.h"

#include <algorithm>

#include "core/Cp1252.h"
#include "core/Messages.h"
#include "core/TextHelpers.h"
#include "exchange/CsvFormat.h"
#include "exchange/ExchangeMessages.h"
#include "exchange/VCardFormat.h"
#include "platform/files/RegularFile.h"

namespace velmor {

std::optional<ContactFormat> FormatFromFileName(std::string_view cPath) {
  const std::size_t slash = cPath.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? cPath : cPath.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string ext = LowerAscii(base.substr(dot + 1));
  if (ext == "csv" || ext == "txt") return ContactFormat::kCsv;
  if (ext == "vcf" || ext == "vcard") return ContactFormat::kVCard;
  return std::nullopt;
}

std::optional<ContactFormat> FormatFromName(std::string_view cName) {
  const std::string name = LowerAscii(cName);
  if (name == "csv") return ContactFormat::kCsv;
  if (name == "vcard" || name == "vcf") return ContactFormat::kVCard;
  return std::nullopt;
}

bool IsValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    char32_t min = 0;
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      min = 0x10000;
    } else {
      return false;
    }
    if (i + len > n) return false;
    char32_t ch = c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      ch = (ch << 6) | (p[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
    if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

std::optional<TextEncoding> EncodingFromName(std::string_view cName) {
  const std::string name = LowerAscii(cName);
  if (name == "utf8" || name == "utf-8") return TextEncoding::kUtf8;
  if (name == "cp1252" || name == "windows-1252") return TextEncoding::kCp1252;
  return std::nullopt;
}

namespace {
// The first line (from 1) that is valid UTF-8 and holds a byte beyond ASCII; 0 for none.
std::int64_t FirstUtf8Line(std::string_view bytes) {
  std::int64_t line = 1;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view text = bytes.substr(0, end);
    const bool beyondAscii = std::any_of(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (beyondAscii && IsValidUtf8(text)) return line;
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
    ++line;
  }
  return 0;
}
}  // namespace

ContactFileContents ReadContacts(std::string_view bytes, ContactFormat format,
                                 TextEncoding encoding, const std::vector<ColumnUse>* aMapping) {
  ContactFileContents contents;
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  const bool bom = bytes.substr(0, kBom.size()) == kBom;
  if (bom) bytes.remove_prefix(kBom.size());
  bool utf8 = encoding == TextEncoding::kUtf8;
  if (encoding == TextEncoding::kDetect) {
    utf8 = bom || IsValidUtf8(bytes);
    // Windows-1252 bytes seldom form UTF-8 by chance: a line that does was written as
    // UTF-8, and reading it as Windows-1252 would turn "É" into "Ã‰" without a word.
    if (!utf8) contents.nUtf8Line = FirstUtf8Line(bytes);
  }
  contents.cEncoding = utf8 ? "UTF-8" : "Windows-1252";
  if (format == ContactFormat::kCsv) {
    ReadCsv(bytes, utf8, &contents, aMapping);
  } else {
    ReadVCard(bytes, utf8, &contents);
  }
  return contents;
}

bool ReadContactBytes(const std::string& cPath, std::string* bytes, std::string* cError) {
  // NOTE: opened for reading only, and never written or renamed: the user's file stays
  // exactly as it was.
  std::int64_t size = 0;
  FileRefusal why;
  switch (ReadRegularFile(cPath, kMaxContactFileBytes, bytes, &size, &why)) {
    case ReadOutcome::kRead:
      return true;
    case ReadOutcome::kTooLarge:
      *cError = MsgText(msg::kFileTooLarge, {Utf8ToCp1252(cPath), std::to_string(size >> 20),
                                             std::to_string(kMaxContactFileBytes >> 20)});
      return false;
    case ReadOutcome::kRefused:
      break;
  }
  *cError = MsgText(msg::kCannotOpen, {Utf8ToCp1252(cPath), FileRefusalText(why)});
  return false;
}

bool ReadContactFile(const std::string& cPath, ContactFormat format, ContactFileContents* contents,
                     std::string* cError, TextEncoding encoding,
                     const std::vector<ColumnUse>* aMapping) {
  std::string bytes;
  if (!ReadContactBytes(cPath, &bytes, cError)) return false;
  *contents = ReadContacts(bytes, format, encoding, aMapping);
  return true;
}

}  // namespace velmor
