#pragma once
// Contacts as comma-separated values: a header line CODIGO,NOME (";" read as well),
// fields quoted as usual for CSV (a quote inside doubled), lines ended by CR LF or LF.
// Written as UTF-8 with a byte-order mark, which spreadsheets need to open it correctly.
// A name starting with "=", "+", "-", "@", a tab or a carriage return is written after an
// apostrophe, so that a spreadsheet shows it as text instead of running it as a formula;
// the reader takes that apostrophe away.

#include <cstdint>
#include <string>
#include <string_view>

#include "exchange/ContactFile.h"

namespace velmor {

// Reads the text (UTF-8 when lUtf8, else Windows-1252, without its byte-order mark).
// A file whose first line names no NOME column is one column of names.
void ReadCsv(std::string_view text, bool lUtf8, ContactFileContents* contents);

// The byte-order mark and the header line.
std::string CsvHead();
// Appends one line: the code and the name (Windows-1252, written as UTF-8).
void AppendCsvContact(std::string& out, std::int64_t nCode, std::string_view cName);

// Appends the Windows-1252 text as UTF-8.
void AppendUtf8(std::string& out, std::string_view cText);

}  // namespace velmor
