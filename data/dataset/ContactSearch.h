#pragma once
// Finding a contact by what its details hold: a phone number, by its digits alone, or a
// piece of an e-mail address.

#include <string>
#include <string_view>

namespace velmor {

class TDataSource;

// Whether cText (Windows-1252) reads as a phone number: digits, with nothing but "+", "(",
// ")", "-", "." and blanks between them.
bool LooksLikePhone(std::string_view cText);

// The condition on the contact table's rows that finds the contacts holding cText
// (Windows-1252) among their details: a phone number whose digits end with the text's
// digits ("11 3333-4444" finds "(11) 3333-4444" and "+55 11 3333-4444"), or, for a text
// with "@", an e-mail address that contains it (letter case ignored). "" for any other
// text, and when oDS cannot compare that way.
std::string DetailSearchCondition(const TDataSource& oDS, std::string_view cText);

}  // namespace velmor
