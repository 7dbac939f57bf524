#pragma once
// Reading a file of contacts (CSV or vCard) into the names it holds and the lines that
// cannot be taken, before anything is written anywhere. The file is only read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

enum class ContactFormat { kCsv, kVCard };

// ".csv" / ".txt" is CSV, ".vcf" / ".vcard" vCard, whatever the letter case; else none.
std::optional<ContactFormat> FormatFromFileName(std::string_view cPath);
// "csv" or "vcard" (any case); else none.
std::optional<ContactFormat> FormatFromName(std::string_view cName);

// The largest file read: a contact file this size holds millions of contacts already.
inline constexpr std::int64_t kMaxContactFileBytes = 256ll * 1024 * 1024;

// One contact found in the file.
struct FileContact {
  std::int64_t nLine{0};  // where it begins, from 1
  std::string cName;      // as it will be stored (Windows-1252)
  std::int64_t nCode{0};  // the code the file gives it; 0 when none
};

// One line (a record or a card) that cannot be taken, and why (Windows-1252).
struct FileProblem {
  std::int64_t nLine{0};
  std::string cReason;
};

struct ContactFileContents {
  std::vector<FileContact> aContacts;
  std::vector<FileProblem> aProblems;
  // How the text was read: "UTF-8" or "Windows-1252".
  std::string cEncoding;
};

// The text encoding of the bytes: UTF-8 when they are valid UTF-8 (a byte-order mark is
// dropped from *bytes), else Windows-1252.
bool IsValidUtf8(std::string_view bytes);

// Reads and checks the file. False (with the reason in *cError, Windows-1252) when it
// cannot be read at all: missing, unreadable, a folder, larger than kMaxContactFileBytes.
[[nodiscard]] bool ReadContactFile(const std::string& cPath, ContactFormat format,
                                   ContactFileContents* contents, std::string* cError);
// The same from bytes already in memory.
ContactFileContents ReadContacts(std::string_view bytes, ContactFormat format);

}  // namespace velmor
