#pragma once
// Contacts as vCards: versions 2.1, 3.0 and 4.0 read (folded lines, escapes, the CHARSET
// and QUOTED-PRINTABLE of 2.1), 4.0 written in UTF-8 with FN, N and a UID naming the
// database and the code. Every property of a card is kept: TEL, EMAIL, ADR, ORG, TITLE,
// BDAY, URL and NOTE as details with their TYPE (or their group's X-ABLabel) as label;
// any other with its group and name as written, its parameters as the label and its value
// as it stood, so that it is written back as it came.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/dataset/ContactTable.h"

#include "exchange/ContactFile.h"

namespace velmor {

// Reads the text; lUtf8 tells how bytes without a CHARSET of their own are read.
void ReadVCard(std::string_view text, bool lUtf8, ContactFileContents* contents);

// The label of a kept property whose parameters were too long for the label column: they
// begin its value, as ";params:value".
inline constexpr std::string_view kParamsInValue = ";";

// Appends one card: FN (the written name when the contact has one, else cName in
// Windows-1252), N (the contact's own, else built from the name), every detail in its
// order, and "UID:urn:velmor:<database>:<code>" unless the contact kept a UID of its own.
void AppendVCardContact(std::string& out, std::string_view cDatabase, std::int64_t nCode,
                        std::string_view cName, const std::vector<contact::Detail>& aDetails = {});

// A UTF-8 text escaped for a vCard value or one part of a list value (ADR): a backslash,
// comma or semicolon gets a backslash before it, a line break becomes "\n".
std::string VCardEscaped(std::string_view text);

}  // namespace velmor
