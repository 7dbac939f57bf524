#pragma once
// Reading a file of contacts (CSV or vCard) into the names it holds and the lines that
// cannot be taken, before anything is written anywhere. The file is only read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/dataset/ContactTable.h"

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
  // Everything else the file says of it, in the file's order: phones, e-mails, ..., any
  // other vCard property as it came, and the name as written when cName had to be its
  // Latin transliteration.
  std::vector<contact::Detail> aDetails{};
};

// What a column of a CSV file gives a contact.
struct ColumnUse {
  enum Role {
    kIgnore,
    kName,       // the whole name; several such columns are joined with a blank
    kFirstName,  // the parts a name is built of when no column holds it whole
    kMiddleName,
    kLastName,
    kCode,
    kDetail,      // a detail of kind cKind (label cLabel), or the value of group nGroup
    kLabel,       // the label of group nGroup
    kAddressPart  // part nPart of the address of group nGroup
  };
  Role nRole{kIgnore};
  std::string cKind;   // kDetail, kAddressPart: TEL, EMAIL, ADR, ...
  std::string cLabel;  // kDetail: the label every value of the column gets
  int nGroup{0};       // columns that together make one detail share a group above 0
  int nPart{0};        // kAddressPart: the position in the ADR value (0 post box ... 6 country)
  // kDetail, kLabel: the cells hold values as velmor stores them (its own export); else an
  // address is one text, and labels are the exporting program's words.
  bool lAsStored{false};
  bool operator==(const ColumnUse&) const = default;
};

// The first line of a CSV file: its titles (UTF-8) and what each column is taken for.
struct CsvHeader {
  std::vector<std::string> aTitles;
  std::vector<ColumnUse> aUses;
  // The titles that match nothing known, by column.
  std::vector<bool> aUnknown;
  // A file that is one column of names, without a header.
  bool lNamesOnly{false};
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
  // CSV: the header as read, and whether the user must say what its columns hold before
  // any contact is taken (aContacts and aProblems are then empty).
  CsvHeader oHeader;
  bool lNeedsMapping{false};
};

bool IsValidUtf8(std::string_view bytes);

// Reads the whole file. It must be a regular file: a FIFO or a device is refused at once
// (never waited on), as is anything larger than kMaxContactFileBytes. False with the
// reason in *cError (Windows-1252).
[[nodiscard]] bool ReadContactBytes(const std::string& cPath, std::string* bytes,
                                    std::string* cError);
// aMapping, when given, says what each CSV column holds instead of its title.
// Reads and checks the file. False (with the reason in *cError, Windows-1252) when it
// cannot be read at all, as ReadContactBytes says.
[[nodiscard]] bool ReadContactFile(const std::string& cPath, ContactFormat format,
                                   ContactFileContents* contents, std::string* cError,
                                   TextEncoding encoding = TextEncoding::kDetect,
                                   const std::vector<ColumnUse>* aMapping = nullptr);
// The same from bytes already in memory (a byte-order mark is dropped).
ContactFileContents ReadContacts(std::string_view bytes, ContactFormat format,
                                 TextEncoding encoding = TextEncoding::kDetect,
                                 const std::vector<ColumnUse>* aMapping = nullptr);

}  // namespace velmor
