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

// How the file's text is read. kDetect: UTF-8 when a byte-order mark says so or all of it is
// valid UTF-8, else Windows-1252. kUtf8: a line that is not valid UTF-8 cannot be taken.
enum class TextEncoding { kDetect, kUtf8, kCp1252 };

// "utf8"/"utf-8" or "cp1252"/"windows-1252" (any case); else none.
std::optional<TextEncoding> EncodingFromName(std::string_view cName);

struct ContactFileContents {
  std::vector<FileContact> aContacts;
  std::vector<FileProblem> aProblems;
  // How the text was read: "UTF-8" or "Windows-1252".
  std::string cEncoding;
  // Detected as Windows-1252 although this line (from 1) is valid UTF-8 with characters
  // beyond ASCII: the file mixes the two, and that line's accented letters came out
  // garbled. 0 when there is no such line. Whoever reads the file must ask before taking it.
  std::int64_t nUtf8Line{0};
};

bool IsValidUtf8(std::string_view bytes);

// Reads the whole file. It must be a regular file: a FIFO or a device is refused at once
// (never waited on), as is anything larger than kMaxContactFileBytes. False with the
// reason in *cError (Windows-1252).
[[nodiscard]] bool ReadContactBytes(const std::string& cPath, std::string* bytes,
                                    std::string* cError);
// Reads and checks the file. False (with the reason in *cError, Windows-1252) when it
// cannot be read at all, as ReadContactBytes says.
[[nodiscard]] bool ReadContactFile(const std::string& cPath, ContactFormat format,
                                   ContactFileContents* contents, std::string* cError,
                                   TextEncoding encoding = TextEncoding::kDetect);
// The same from bytes already in memory (a byte-order mark is dropped).
ContactFileContents ReadContacts(std::string_view bytes, ContactFormat format,
                                 TextEncoding encoding = TextEncoding::kDetect);

}  // namespace velmor
