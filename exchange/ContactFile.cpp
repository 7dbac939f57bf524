#include "exchange/ContactFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/Cp1252.h"
#include "core/Messages.h"
#include "core/TextHelpers.h"
#include "exchange/CsvFormat.h"
#include "exchange/ExchangeMessages.h"
#include "exchange/VCardFormat.h"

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

ContactFileContents ReadContacts(std::string_view bytes, ContactFormat format) {
  ContactFileContents contents;
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  bool utf8 = true;
  if (bytes.substr(0, kBom.size()) == kBom) {
    bytes.remove_prefix(kBom.size());
  } else {
    utf8 = IsValidUtf8(bytes);
  }
  contents.cEncoding = utf8 ? "UTF-8" : "Windows-1252";
  if (format == ContactFormat::kCsv) {
    ReadCsv(bytes, utf8, &contents);
  } else {
    ReadVCard(bytes, utf8, &contents);
  }
  return contents;
}

bool ReadContactFile(const std::string& cPath, ContactFormat format, ContactFileContents* contents,
                     std::string* cError) {
  const std::string shown = Utf8ToCp1252(cPath);
  // NOTE: opened for reading only, and never written or renamed: the user's file stays
  // exactly as it was.
  const int fd = ::open(cPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *cError = MsgText(msg::kCannotOpen, {shown, std::strerror(errno)});
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *cError =
        MsgText(msg::kCannotOpen, {shown, std::strerror(S_ISDIR(st.st_mode) ? EISDIR : EINVAL)});
    return false;
  }
  if (st.st_size > kMaxContactFileBytes) {
    ::close(fd);
    *cError = MsgText(msg::kFileTooLarge, {shown, std::to_string(st.st_size >> 20),
                                           std::to_string(kMaxContactFileBytes >> 20)});
    return false;
  }
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (true) {
    if (done == bytes.size()) bytes.resize(bytes.size() + 65536);  // a file still growing
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int err = errno;
      ::close(fd);
      *cError = MsgText(msg::kCannotOpen, {shown, std::strerror(err)});
      return false;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
    if (done > static_cast<std::size_t>(kMaxContactFileBytes)) {
      ::close(fd);
      *cError = MsgText(msg::kFileTooLarge, {shown, std::to_string(done >> 20),
                                             std::to_string(kMaxContactFileBytes >> 20)});
      return false;
    }
  }
  ::close(fd);
  bytes.resize(done);
  *contents = ReadContacts(bytes, format);
  return true;
}

}  // namespace velmor
