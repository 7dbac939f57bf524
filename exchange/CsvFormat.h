#pragma once
// Contacts as comma-separated values: a header line CODIGO,NOME (";" read as well),
// fields quoted as usual for CSV (a quote inside doubled), lines ended by CR LF or LF.
// Written as UTF-8 with a byte-order mark, which spreadsheets need to open it correctly.
// A name starting with "=", "+", "-", "@", a tab or a carriage return is written after an
// apostrophe, so that a spreadsheet shows it as text instead of running it as a formula;
// the reader takes that apostrophe away.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/ContactFile.h"

namespace velmor {

// Reads the text (UTF-8 when lUtf8, else Windows-1252, without its byte-order mark). The
// columns are taken as their titles say (see CsvColumns.h) or as aMapping says. A file
// whose first line is one field that names nothing is one column of names; a first line
// of several fields that gives no name leaves contents->lNeedsMapping set and no contact.
void ReadCsv(std::string_view text, bool lUtf8, ContactFileContents* contents,
             const std::vector<ColumnUse>* aMapping = nullptr);

// The columns after CODIGO and NOME: one per detail kind and position ("Telefone 1",
// "Telefone 2", ..., a kept kind by its property name), each followed by a label column
// when a detail of its kind has a label.
struct CsvLayout {
  struct Column {
    std::string cKind;
    int nPosition{0};
    bool lLabel{false};
  };
  std::vector<Column> aColumns;
};
// Of one kind: the most details one contact has, and whether any has a label.
struct KindCount {
  int nMost{0};
  bool lLabels{false};
};
CsvLayout CsvLayoutOf(const std::map<std::string, KindCount>& aKinds);
// The byte-order mark and the header line of that layout.
std::string CsvHead(const CsvLayout& layout);
// Appends one line of that layout: the code, the name (Windows-1252) and its details.
void AppendCsvContact(std::string& out, const CsvLayout& layout, std::int64_t nCode,
                      std::string_view cName, const std::vector<contact::Detail>& aDetails);

// The byte-order mark and the header line.
std::string CsvHead();
// Appends one line: the code and the name (Windows-1252, written as UTF-8).
void AppendCsvContact(std::string& out, std::int64_t nCode, std::string_view cName);

// Appends the Windows-1252 text as UTF-8.
void AppendUtf8(std::string& out, std::string_view cText);

}  // namespace velmor
