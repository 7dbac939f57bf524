#include "platform/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "core/TextHelpers.h"
#include "platform/files/RegularFile.h"

namespace velmor {
namespace {

enum class LineKind { kOther, kSection, kEntry };

struct Line {
  std::string_view raw;  // the line without its line end
  LineKind kind{LineKind::kOther};
  std::string_view name;   // section or entry name, blanks removed
  std::string_view value;  // entry value, blanks removed, quotes still on
};

Line Classify(std::string_view raw) {
  Line line;
  line.raw = raw;
  const std::string_view t = Trim(raw, kBlankOrTab);
  if (t.empty() || t.front() == ';') return line;
  if (t.front() == '[') {
    // A "[" line without "]" is no section; it is not an entry either, since an entry
    // name can never start with "[".
    const std::size_t close = t.find(']');
    if (close != std::string_view::npos) {
      line.kind = LineKind::kSection;
      line.name = Trim(t.substr(1, close - 1), kBlankOrTab);
    }
    return line;
  }
  const std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return line;
  line.kind = LineKind::kEntry;
  line.name = Trim(t.substr(0, eq), kBlankOrTab);
  line.value = Trim(t.substr(eq + 1), kBlankOrTab);
  return line;
}

// CR LF, LF and a lone CR each end a line; a last line without a line end still counts.
std::vector<Line> SplitLines(std::string_view content) {
  std::vector<Line> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < content.size(); ++i) {
    const char c = content[i];
    if (c != '\n' && c != '\r') continue;
    lines.push_back(Classify(content.substr(start, i - start)));
    if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < content.size()) lines.push_back(Classify(content.substr(start)));
  return lines;
}

struct Place {
  std::optional<std::size_t> entry;    // line of the entry, when it exists
  std::optional<std::size_t> section;  // line of the first section of that name
  std::size_t lastOfSection{0};        // the first such section's last entry (or its header)
};

// NOTE: names match with only the ASCII letters folded. Accented Windows-1252 letters are
// compared as bytes, so the answer never depends on the user's locale.
Place Locate(const std::vector<Line>& lines, std::string_view cSection, std::string_view cEntry) {
  Place place;
  bool inSection = false;  // inside a section of the wanted name
  bool inFirst = false;    // inside the first of them
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (line.kind == LineKind::kSection) {
      inSection = SameAsciiIgnoringCase(line.name, cSection);
      inFirst = inSection && !place.section;
      if (inFirst) {
        place.section = i;
        place.lastOfSection = i;
      }
    } else if (line.kind == LineKind::kEntry && inSection) {
      if (inFirst) place.lastOfSection = i;
      if (SameAsciiIgnoringCase(line.name, cEntry)) {
        place.entry = i;
        return place;
      }
    }
  }
  return place;
}

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

enum class ReadResult { kOk, kMissing, kFailed };

// Reads the whole file. Anything but a regular file (a directory, a device, a pipe that
// would block) counts as unreadable.
ReadResult ReadWholeFile(const std::string& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kFailed;
  struct stat st {};
  ReadResult result = ReadResult::kFailed;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    out.clear();
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      if (n == 0) {
        result = ReadResult::kOk;
        break;
      }
      out.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return result;
}

bool HasLineBreakOrNul(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool ValidSection(std::string_view name) {
  return !name.empty() && !HasLineBreakOrNul(name) && name.find(']') == std::string_view::npos;
}

bool ValidEntry(std::string_view name) {
  return !name.empty() && !HasLineBreakOrNul(name) && name.find('=') == std::string_view::npos &&
         name.front() != '[' && name.front() != ';';
}

// A link to the file is kept: the file it points to is the one rewritten.
std::string ResolveTarget(const std::string& cFileName) {
  char* resolved = ::realpath(cFileName.c_str(), nullptr);
  if (!resolved) return cFileName;
  std::string path(resolved);
  std::free(resolved);
  return path;
}

std::string Rewritten(std::string_view old, std::string_view cSection, std::string_view cEntry,
                      std::string_view cValue) {
  const std::vector<Line> lines = SplitLines(old);
  const Place place = Locate(lines, cSection, cEntry);
  std::string out;
  out.reserve(old.size() + lines.size() + cSection.size() + cEntry.size() + cValue.size() + 8);
  auto addEntry = [&] {
    out.append(cEntry);
    out.push_back('=');
    out.append(cValue);
    out.append("\r\n");
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view raw = lines[i].raw;
    if (place.entry == i) {
      // The line keeps its name and spacing up to where the value starts; only the value
      // changes.
      const std::string_view value = lines[i].value;
      const std::size_t keep =
          value.empty() ? raw.find('=') + 1 : static_cast<std::size_t>(value.data() - raw.data());
      out.append(raw.substr(0, keep));
      out.append(cValue);
      out.append("\r\n");
      continue;
    }
    out.append(raw);
    out.append("\r\n");
    if (!place.entry && place.section && place.lastOfSection == i) addEntry();
  }
  if (!place.section) {
    out.push_back('[');
    out.append(cSection);
    out.append("]\r\n");
    addEntry();
  }
  return out;
}

}  // namespace

std::string GetPrivateProfileString(std::string_view cSection, std::string_view cEntry,
                                    std::string_view cDefault, std::size_t nSize,
                                    const std::string& cFileName) {
  try {
    if (nSize == 0) return std::string();
    std::string_view answer = cDefault;
    std::string content;
    if (!cFileName.empty() && ReadWholeFile(cFileName, content) == ReadResult::kOk) {
      const std::vector<Line> lines = SplitLines(content);
      const Place place = Locate(lines, Trim(cSection, kBlankOrTab), Trim(cEntry, kBlankOrTab));
      if (place.entry) answer = Unquote(lines[*place.entry].value);
    }
    return std::string(answer.substr(0, nSize - 1));
  } catch (...) {
    // Out of memory on an enormous file: the caller still gets its default.
    try {
      return std::string(cDefault.substr(0, nSize > 0 ? nSize - 1 : 0));
    } catch (...) {
      return std::string();
    }
  }
}

bool WritePrivateProfileString(std::string_view cSection, std::string_view cEntry,
                               std::string_view cValue, const std::string& cFileName) {
  const ProfileEntry entry{cEntry, cValue};
  return WritePrivateProfileStrings(cSection, std::span<const ProfileEntry>(&entry, 1), cFileName);
}

bool WritePrivateProfileStrings(std::string_view cSection, std::span<const ProfileEntry> aEntries,
                                const std::string& cFileName) {
  try {
    cSection = Trim(cSection, kBlankOrTab);
    if (cFileName.empty() || !ValidSection(cSection)) return false;
    for (const ProfileEntry& entry : aEntries) {
      if (!ValidEntry(Trim(entry.first, kBlankOrTab))) return false;
    }
    const std::string target = ResolveTarget(cFileName);
    std::string content;
    if (ReadWholeFile(target, content) == ReadResult::kFailed) return false;
    for (const ProfileEntry& entry : aEntries) {
      // A line break in the value would start a line of its own (a forged entry or section).
      std::string value(entry.second);
      for (char& c : value) {
        if (c == '\r' || c == '\n') c = ' ';
      }
      content = Rewritten(content, cSection, Trim(entry.first, kBlankOrTab), value);
    }
    // The file holds a password: a new one is the owner's alone. One this process may not
    // write is left alone, as an in-place write would have to.
    ReplacementFile file(target, /*lOwnerOnly=*/true);
    FileRefusal why;
    return file.Open(&why) && file.Write(content, &why) && file.Commit(&why);
  } catch (...) {
    return false;
  }
}

}  // namespace velmor
