#pragma once
// Contacts as vCards: versions 2.1, 3.0 and 4.0 read (folded lines, escapes, the CHARSET
// and QUOTED-PRINTABLE of 2.1), 4.0 written in UTF-8 with FN, N and a UID naming the
// database and the code.

#include <cstdint>
#include <string>
#include <string_view>

#include "exchange/ContactFile.h"

namespace velmor {

// Reads the text; lUtf8 tells how bytes without a CHARSET of their own are read.
void ReadVCard(std::string_view text, bool lUtf8, ContactFileContents* contents);

// Appends one card: the name (Windows-1252) and "UID:urn:velmor:<database>:<code>".
void AppendVCardContact(std::string& out, std::string_view cDatabase, std::int64_t nCode,
                        std::string_view cName);

}  // namespace velmor
