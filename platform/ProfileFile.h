#pragma once
// The program's own reader and writer of initialization files (section lines in square
// brackets, "name=value" entries). Names are compared without regard to case; values are
// Windows-1252 text; lines end with CR LF.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmor {

// The value of cEntry in cSection of the file, at most nSize - 1 characters; cDefault
// when the file, the section or the entry is missing. Never fails.
std::string GetPrivateProfileString(std::string_view cSection, std::string_view cEntry,
                                    std::string_view cDefault, std::size_t nSize,
                                    const std::string& cFileName);

// Sets cEntry in cSection to cValue: replaces the value in place, or adds the entry at
// the end of its section, or adds the section at the end of the file, or creates the
// file (owner-only permissions). The file is replaced atomically. False when it could
// not be written; nothing is thrown.
bool WritePrivateProfileString(std::string_view cSection, std::string_view cEntry,
                               std::string_view cValue, const std::string& cFileName);

}  // namespace velmor
