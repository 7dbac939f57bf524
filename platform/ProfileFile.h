#pragma once
// The program's own reader and writer of initialization files: section lines "[name]" and
// entry lines "name=value". Section and entry names are compared without regard to ASCII
// case, and blanks (spaces, tabs) around names and around "=" do not count. Values are
// bytes (Windows-1252); nothing is converted. Lines read may end with CR LF, LF or a lone
// CR; the file is always written with CR LF.
//
// Lines that are neither a section nor an entry (comments starting with ";", blank lines,
// lines without "=", garbage) are never matched and are written back unchanged. Entries
// before the first section line belong to no section. When a section or an entry occurs
// more than once, the first occurrence counts, for reading and for writing alike.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace velmor {

// The value of cEntry in cSection of the file, at most nSize - 1 characters (nSize 0 gives
// ""). A value enclosed in a matching pair of double or single quotes comes back without
// them; an entry with an empty value gives "". cDefault (cut the same way) when the file,
// the section or the entry is missing, or the file cannot be read. Never fails, never
// throws.
std::string GetPrivateProfileString(std::string_view cSection, std::string_view cEntry,
                                    std::string_view cDefault, std::size_t nSize,
                                    const std::string& cFileName);

// Sets cEntry in cSection to cValue: replaces the value of the entry in place, or adds the
// entry after the last entry of its section, or adds the section at the end of the file,
// or creates the file (owner-only permissions; an existing file keeps its own). Every other
// line keeps its bytes. CR and LF in cValue are written as blanks so that a value cannot
// make lines of its own.
//
// The file is replaced atomically (a temporary file in the same directory, synced, then
// renamed over it), so it is never left half written. False, with the file untouched, when
// it could not be read or written, or when a name cannot be written safely: an empty name,
// a name with CR, LF or NUL, a section name with "]", an entry name with "=" or starting
// with "[" or ";". Nothing is thrown.
[[nodiscard]] bool WritePrivateProfileString(std::string_view cSection, std::string_view cEntry,
                                             std::string_view cValue, const std::string& cFileName);

// Several entries of one section at once, each as WritePrivateProfileString would set it, in
// their order, with one atomic replacement of the file: either all of them are written or
// the file is untouched (false, for the same reasons).
using ProfileEntry = std::pair<std::string_view, std::string_view>;
[[nodiscard]] bool WritePrivateProfileStrings(std::string_view cSection,
                                              std::span<const ProfileEntry> aEntries,
                                              const std::string& cFileName);

}  // namespace velmor
