#include "exchange/CsvFormat.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "core/Cp1252.h"
#include "core/Messages.h"
#include "core/TextHelpers.h"
#include "data/dataset/ContactTable.h"
#include "exchange/ContactName.h"
#include "exchange/CsvColumns.h"
#include "exchange/ExchangeMessages.h"
#include "exchange/VCardFormat.h"

namespace velmor {

namespace {

// A field longer than this is too long for a name whatever it holds; it is measured, not
// decoded, so a hostile line of a gigabyte costs no more than reading it.
constexpr std::size_t kLongestDecoded = 4096;

struct Record {
  std::int64_t nLine{0};
  std::vector<std::string_view> aRaw;  // each field as it stands in the file
  std::vector<bool> aQuoted;
  int nError{0};  // a message number when the record is malformed
  bool lBlankLine{false};
};

// Reads CSV records one by one. Without a delimiter every line is one field.
class CsvReader {
 public:
  CsvReader(std::string_view text, char delimiter) : text_(text), delimiter_(delimiter) {}

  bool Next(Record* record) {
    if (pos_ >= text_.size()) return false;
    *record = {};
    record->nLine = line_;
    while (true) {
      if (pos_ < text_.size() && text_[pos_] == '"') {
        if (!QuotedField(record)) return true;
      } else {
        const std::size_t begin = pos_;
        while (pos_ < text_.size() && text_[pos_] != '\n' &&
               (delimiter_ == 0 || text_[pos_] != delimiter_))
          ++pos_;
        std::string_view field = text_.substr(begin, pos_ - begin);
        const bool lineEnd = pos_ >= text_.size() || text_[pos_] == '\n';
        if (lineEnd && !field.empty() && field.back() == '\r') field.remove_suffix(1);
        record->aRaw.push_back(field);
        record->aQuoted.push_back(false);
      }
      if (pos_ >= text_.size()) break;
      if (text_[pos_] == '\n') {
        ++pos_;
        ++line_;
        break;
      }
      ++pos_;  // the delimiter
    }
    record->lBlankLine = record->aRaw.size() == 1 && !record->aQuoted[0] &&
                         record->aRaw[0].find_first_not_of(" \t\r") == std::string_view::npos;
    return true;
  }

 private:
  // A quoted field; false when the record ends malformed (the rest of it skipped).
  bool QuotedField(Record* record) {
    ++pos_;
    const std::size_t begin = pos_;
    while (true) {
      const std::size_t quote = text_.find('"', pos_);
      if (quote == std::string_view::npos) {
        record->nError = msg::kUnclosedQuote;
        CountLines(pos_, text_.size());
        pos_ = text_.size();
        return false;
      }
      CountLines(pos_, quote);
      pos_ = quote + 1;
      if (pos_ < text_.size() && text_[pos_] == '"') {
        ++pos_;  // a doubled quote stands for one
        continue;
      }
      break;
    }
    record->aRaw.push_back(text_.substr(begin, pos_ - 1 - begin));
    record->aQuoted.push_back(true);
    std::size_t after = pos_;
    if (after < text_.size() && text_[after] == '\r' &&
        (after + 1 == text_.size() || text_[after + 1] == '\n'))
      ++after;
    if (after >= text_.size() || text_[after] == '\n' ||
        (delimiter_ != 0 && text_[after] == delimiter_)) {
      pos_ = after;
      return true;
    }
    record->nError = msg::kTextAfterQuote;
    const std::size_t eol = text_.find('\n', pos_);
    pos_ = eol == std::string_view::npos ? text_.size() : eol + 1;
    if (eol != std::string_view::npos) ++line_;
    return false;
  }

  void CountLines(std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
      if (text_[i] == '\n') ++line_;
  }

  std::string_view text_;
  char delimiter_;
  std::size_t pos_{0};
  std::int64_t line_{1};
};

// The field's text: a quoted field's doubled quotes made single.
std::string Unquoted(std::string_view raw, bool lQuoted) {
  if (!lQuoted) return std::string(raw);
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    out += raw[i];
    if (raw[i] == '"' && i + 1 < raw.size() && raw[i + 1] == '"') ++i;
  }
  return out;
}

// The characters of a text too long to decode: UTF-8 counts its lead bytes.
int CharacterCount(std::string_view bytes, bool lUtf8) {
  if (!lUtf8) return static_cast<int>(std::min<std::size_t>(bytes.size(), INT32_MAX));
  std::size_t n = 0;
  for (char c : bytes)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return static_cast<int>(std::min<std::size_t>(n, INT32_MAX));
}

// The delimiter of the first line: the one of "," and ";" that stands more often outside
// quotes (a line with neither: ",").
char GuessDelimiter(std::string_view text) {
  int commas = 0;
  int semicolons = 0;
  bool quoted = false;
  for (char c : text) {
    if (c == '\n' && !quoted) break;
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == ',') ++commas;
    if (c == ';') ++semicolons;
  }
  return semicolons > commas ? ';' : ',';
}

// A spreadsheet runs a cell that starts with one of these as a formula ("=1+2",
// "@SUM(1;2)", "+CMD|..."), or drops the tab or carriage return it starts with.
bool StartsLikeFormula(std::string_view cell) {
  const std::size_t first = cell.find_first_not_of('\'');
  return first != std::string_view::npos &&
         std::string_view("=+-@\t\r").find(cell[first]) != std::string_view::npos;
}

std::int64_t CodeOf(const std::string& text) {
  std::int64_t code = 0;
  std::size_t i = text.find_first_not_of(" \t");
  const std::size_t end = text.find_last_not_of(" \t");
  if (i == std::string::npos) return 0;
  for (; i <= end; ++i) {
    if (text[i] < '0' || text[i] > '9' || code > 100000000000ll) return 0;
    code = code * 10 + (text[i] - '0');
  }
  return code;
}

}  // namespace

namespace {

// One contact's details being gathered from a record's columns.
struct GroupCells {
  int nGroup{0};
  std::string cKind;
  std::string cFixedLabel;
  std::vector<std::string> aValues;  // " ::: " separates several values in one cell
  std::vector<std::string> aLabels;
  std::string aParts[7];
  bool lParts{false};
  bool lAsStored{false};
};

std::vector<std::string> SplitValues(const std::string& cell, bool lSeveral) {
  std::vector<std::string> out;
  if (!lSeveral) {
    out.push_back(cell);
    return out;
  }
  std::size_t from = 0;
  constexpr std::string_view kSeparator = " ::: ";
  while (true) {
    const std::size_t at = cell.find(kSeparator, from);
    out.push_back(cell.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + kSeparator.size();
  }
  return out;
}

// The web exports' labels in the words vCard uses ("* Mobile" gives "cell").
std::string LabelOf(std::string label) {
  if (label.rfind("* ", 0) == 0) label.erase(0, 2);
  const std::string lower = LowerAscii(label);
  if (lower == "mobile") return "cell";
  if (lower == "home" || lower == "work" || lower == "other" || lower == "main" || lower == "pager")
    return lower;
  if (lower == "home fax") return "home,fax";
  if (lower == "work fax") return "work,fax";
  return label;
}

}  // namespace

void ReadCsv(std::string_view text, bool lUtf8, ContactFileContents* contents,
             const std::vector<ColumnUse>* aMapping) {
  using Role = ColumnUse::Role;
  const char delimiter = GuessDelimiter(text);
  Record record;
  CsvHeader& header = contents->oHeader;
  {
    CsvReader first(text, delimiter);
    if (first.Next(&record) && record.nError == 0) {
      std::vector<std::string> titles;
      for (std::size_t i = 0; i < record.aRaw.size(); ++i) {
        const std::string cell = Unquoted(record.aRaw[i], record.aQuoted[i]);
        titles.push_back(lUtf8 ? cell : Cp1252ToUtf8(cell));
      }
      header = HeaderOf(titles);
    }
  }
  std::vector<ColumnUse> uses = aMapping != nullptr ? *aMapping : header.aUses;
  uses.resize(header.aTitles.size());
  // Only a first line of one field that names nothing is a name: the file is then one
  // column of names, and a comma or a semicolon is part of the name. A line of several
  // fields is a header, whatever it holds.
  header.lNamesOnly = header.aTitles.size() <= 1 && !GivesName(uses) && aMapping == nullptr;
  if (header.lNamesOnly) {
    uses.assign(1, ColumnUse{Role::kName, "", "", 0, 0, false});
  } else if (!GivesName(uses)) {
    contents->lNeedsMapping = true;
    return;
  }
  int nameColumns = 0;
  for (const ColumnUse& u : uses)
    if (u.nRole == Role::kName) ++nameColumns;
  CsvReader reader(text, header.lNamesOnly ? '\0' : delimiter);
  if (!header.lNamesOnly) static_cast<void>(reader.Next(&record));
  std::size_t lastNeeded = 0;
  for (std::size_t i = 0; i < uses.size(); ++i)
    if (uses[i].nRole == Role::kName) lastNeeded = i;
  std::string name;
  std::string written;
  NameProblem problem;
  std::vector<GroupCells> groups;
  while (reader.Next(&record)) {
    if (record.nError != 0) {
      contents->aProblems.push_back({record.nLine, MsgText(record.nError)});
      continue;
    }
    if (record.lBlankLine) continue;
    if (nameColumns > 0 && lastNeeded >= record.aRaw.size()) {
      contents->aProblems.push_back({record.nLine, MsgText(msg::kNoNameColumn)});
      continue;
    }
    if (lUtf8 && !std::all_of(record.aRaw.begin(), record.aRaw.end(), IsValidUtf8)) {
      contents->aProblems.push_back({record.nLine, MsgText(msg::kNotUtf8)});
      continue;
    }
    // The cells as UTF-8, the apostrophe that kept a cell from being a formula taken away.
    auto cellOf = [&](std::size_t i) {
      std::string cell = Unquoted(record.aRaw[i], record.aQuoted[i]);
      if (!cell.empty() && cell.front() == '\'' && StartsLikeFormula(cell)) cell.erase(0, 1);
      return lUtf8 ? cell : Cp1252ToUtf8(cell);
    };
    QString full;
    QString parts[3];
    bool tooLong = false;
    std::size_t longest = 0;
    std::int64_t code = 0;
    for (std::size_t i = 0; i < uses.size() && i < record.aRaw.size(); ++i) {
      const Role r = uses[i].nRole;
      if (r == Role::kCode) {
        code = CodeOf(Unquoted(record.aRaw[i], record.aQuoted[i]));
        continue;
      }
      if (r != Role::kName && r != Role::kFirstName && r != Role::kMiddleName &&
          r != Role::kLastName)
        continue;
      if (record.aRaw[i].size() > kLongestDecoded) {
        tooLong = true;
        longest =
            std::max(longest, static_cast<std::size_t>(CharacterCount(record.aRaw[i], lUtf8)));
        continue;
      }
      const QString cell = QString::fromStdString(cellOf(i));
      QString& into = r == Role::kName         ? full
                      : r == Role::kFirstName  ? parts[0]
                      : r == Role::kMiddleName ? parts[1]
                                               : parts[2];
      if (cell.trimmed().isEmpty() && r != Role::kName) continue;
      if (!into.isEmpty() && !cell.trimmed().isEmpty()) into += u' ';
      into += r == Role::kName && nameColumns > 1 ? cell.trimmed() : cell;
    }
    if (full.trimmed().isEmpty()) {
      QStringList words;
      for (const QString& p : parts)
        if (!p.trimmed().isEmpty()) words << p.trimmed();
      if (!words.isEmpty()) full = words.join(u' ');
    }
    bool ok = false;
    if (tooLong) {
      problem = {NameProblem::kTooLong, 0,
                 static_cast<int>(std::min<std::size_t>(longest, INT32_MAX))};
    } else {
      ok = StoredName(full, &name, &written, &problem);
    }
    if (!ok) {
      contents->aProblems.push_back({record.nLine, NameProblemText(problem)});
      continue;
    }
    FileContact contact{record.nLine, name, code, {}};
    if (!written.empty()) contact.aDetails.push_back({contact::kWrittenName, "", written});
    // The details, in the order of their first columns.
    groups.clear();
    for (std::size_t i = 0; i < uses.size() && i < record.aRaw.size(); ++i) {
      const ColumnUse& u = uses[i];
      if (u.nRole != Role::kDetail && u.nRole != Role::kLabel && u.nRole != Role::kAddressPart)
        continue;
      const std::string cell = cellOf(i);
      GroupCells* g = nullptr;
      if (u.nGroup > 0) {
        for (GroupCells& existing : groups)
          if (existing.nGroup == u.nGroup) g = &existing;
      }
      if (g == nullptr) {
        groups.emplace_back();
        g = &groups.back();
        g->nGroup = u.nGroup;
        g->cKind = u.cKind;
      }
      if (!u.cLabel.empty()) g->cFixedLabel = u.cLabel;
      const bool several = u.nGroup > 0 && !u.lAsStored;
      if (u.nRole == Role::kDetail) {
        g->cKind = u.cKind;
        g->lAsStored = u.lAsStored;
        if (!cell.empty()) g->aValues = SplitValues(cell, several);
      } else if (u.nRole == Role::kLabel) {
        if (!cell.empty()) g->aLabels = SplitValues(cell, several);
      } else if (u.nPart >= 0 && u.nPart < 7 && !cell.empty()) {
        std::string& part = g->aParts[u.nPart];
        if (!part.empty()) part += ' ';
        part += cell;
        g->lParts = true;
      }
    }
    std::string reason;
    for (GroupCells& g : groups) {
      std::vector<std::string> values = g.aValues;
      if (g.cKind == "ADR" && g.lParts) {
        // The parts say more than the formatted address written from them.
        std::string adr;
        for (int k = 0; k < 7; ++k) {
          if (k > 0) adr += ';';
          adr += VCardEscaped(g.aParts[k]);
        }
        values.assign(1, adr);
      } else if (g.cKind == "ADR" && !g.lAsStored) {
        for (std::string& v : values)
          v = ";;" + VCardEscaped(v) + ";;;;";
      }
      for (std::size_t k = 0; k < values.size(); ++k) {
        if (Trim(values[k], " \t").empty()) continue;
        std::string label = k < g.aLabels.size() ? g.aLabels[k]
                            : g.aLabels.empty()  ? g.cFixedLabel
                                                 : g.aLabels.back();
        if (!g.lAsStored) label = LabelOf(label);
        if (g.cKind == contact::kWrittenName &&
            std::any_of(contact.aDetails.begin(), contact.aDetails.end(),
                        [](const contact::Detail& d) { return d.cKind == contact::kWrittenName; }))
          continue;
        if (values[k].size() > static_cast<std::size_t>(contact::kDetailValue.nLength)) {
          reason =
              MsgText(msg::kDetailTooLong, {Utf8ToCp1252(g.cKind), std::to_string(values[k].size()),
                                            std::to_string(contact::kDetailValue.nLength)});
          break;
        }
        contact.aDetails.push_back({g.cKind, label, values[k]});
      }
      if (!reason.empty()) break;
    }
    if (!reason.empty()) {
      contents->aProblems.push_back({record.nLine, reason});
      continue;
    }
    contents->aContacts.push_back(std::move(contact));
  }
}

std::string CsvHead() {
  return std::string("\xEF\xBB\xBF") + contact::kCode.cName + "," + contact::kName.cName + "\r\n";
}

void AppendUtf8(std::string& out, std::string_view cText) {
  for (char c : cText) {
    const char32_t ch = ToUnicode(static_cast<unsigned char>(c));
    if (ch < 0x80) {
      out += static_cast<char>(ch);
    } else if (ch < 0x800) {
      out += static_cast<char>(0xC0 | (ch >> 6));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (ch >> 12));
      out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    }
  }
}

namespace {
// Appends a UTF-8 cell, quoted when it must be, after an apostrophe when a spreadsheet
// would run it as a formula.
void AppendCsvCell(std::string& out, std::string_view cell) {
  const std::string_view guard = StartsLikeFormula(cell) ? "'" : "";
  if (cell.find_first_of(",\"\r\n;") == std::string_view::npos) {
    out += guard;
    out += cell;
    return;
  }
  out += '"';
  out += guard;
  for (const char c : cell) {
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
}

std::string ColumnTitle(const std::string& cKind) {
  for (const contact::DetailKind& k : contact::kShownKinds)
    if (cKind == k.cProperty) return k.cTitle;
  return cKind;
}
}  // namespace

CsvLayout CsvLayoutOf(const std::map<std::string, KindCount>& aKinds) {
  CsvLayout layout;
  auto add = [&](const std::string& kind, const KindCount& count) {
    for (int n = 1; n <= count.nMost; ++n) {
      layout.aColumns.push_back({kind, n, false});
      if (count.lLabels) layout.aColumns.push_back({kind, n, true});
    }
  };
  for (const contact::DetailKind& k : contact::kShownKinds)
    if (auto it = aKinds.find(k.cProperty); it != aKinds.end()) add(it->first, it->second);
  for (const auto& [kind, count] : aKinds) {
    bool shown = false;
    for (const contact::DetailKind& k : contact::kShownKinds)
      shown = shown || kind == k.cProperty;
    if (!shown) add(kind, count);
  }
  return layout;
}

std::string CsvHead(const CsvLayout& layout) {
  std::string out = "\xEF\xBB\xBF";
  out += contact::kCode.cName;
  out += ',';
  out += contact::kName.cName;
  for (const CsvLayout::Column& c : layout.aColumns) {
    out += ',';
    std::string title = ColumnTitle(c.cKind) + " " + std::to_string(c.nPosition);
    if (c.lLabel) title += kLabelSuffix;
    AppendCsvCell(out, title);
  }
  out += "\r\n";
  return out;
}

void AppendCsvContact(std::string& out, const CsvLayout& layout, std::int64_t nCode,
                      std::string_view cName, const std::vector<contact::Detail>& aDetails) {
  AppendCsvContact(out, nCode, cName);
  if (layout.aColumns.empty()) return;
  out.resize(out.size() - 2);  // the line end, put back after the details
  std::size_t column = 0;
  while (column < layout.aColumns.size()) {
    const std::string& kind = layout.aColumns[column].cKind;
    std::vector<const contact::Detail*> mine;
    for (const contact::Detail& d : aDetails)
      if (d.cKind == kind) mine.push_back(&d);
    for (; column < layout.aColumns.size() && layout.aColumns[column].cKind == kind; ++column) {
      const CsvLayout::Column& c = layout.aColumns[column];
      out += ',';
      const std::size_t index = static_cast<std::size_t>(c.nPosition - 1);
      if (index < mine.size())
        AppendCsvCell(out, c.lLabel ? mine[index]->cLabel : mine[index]->cValue);
    }
  }
  out += "\r\n";
}

void AppendCsvContact(std::string& out, std::int64_t nCode, std::string_view cName) {
  out += std::to_string(nCode);
  out += ',';
  // A name a spreadsheet would run as a formula is written as text: after an apostrophe,
  // which spreadsheets hide and the reader takes away again. A name that itself starts
  // with apostrophes before such a character gets one more, so it reads back unchanged.
  const std::string_view guard = StartsLikeFormula(cName) ? "'" : "";
  if (cName.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += guard;
    AppendUtf8(out, cName);
  } else {
    out += '"';
    out += guard;
    std::size_t from = 0;
    for (std::size_t q = cName.find('"'); q != std::string_view::npos; q = cName.find('"', from)) {
      AppendUtf8(out, cName.substr(from, q + 1 - from));
      out += '"';
      from = q + 1;
    }
    AppendUtf8(out, cName.substr(from));
    out += '"';
  }
  out += "\r\n";
}

}  // namespace velmor
