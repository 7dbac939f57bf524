#pragma once
// Letter case of Windows-1252 text, as the expression language's UPPER and LOWER and its
// case-blind name matching see it.
//
// Besides a-z/A-Z the accented letters pair up: 0xE0-0xFE with 0xC0-0xDE (except the
// division and multiplication signs), and the four letters that Windows-1252 keeps in
// 0x80-0x9F: š/Š, œ/Œ, ž/Ž, ÿ/Ÿ. Letters without a single-byte partner (ß, µ) stay as
// they are.

#include <string>
#include <string_view>

namespace velmor {

char UpperChar(char c);
char LowerChar(char c);

std::string UpperText(std::string_view cText);
std::string LowerText(std::string_view cText);

// True when the texts are equal letter for letter, ignoring letter case.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

}  // namespace velmor
