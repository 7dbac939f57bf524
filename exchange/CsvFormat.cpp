#include "exchange/CsvFormat.h"

#include <QString>
#include <algorithm>
#include <vector>

#include "core/Cp1252.h"
#include "core/Messages.h"
#include "data/dataset/ContactTable.h"
#include "exchange/ContactName.h"
#include "exchange/ExchangeMessages.h"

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

QString Decode(std::string_view bytes, bool lUtf8) {
  return lUtf8 ? QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
               : ToUnicode(bytes);
}

// The characters of a text too long to decode: UTF-8 counts its lead bytes.
int CharacterCount(std::string_view bytes, bool lUtf8) {
  if (!lUtf8) return static_cast<int>(std::min<std::size_t>(bytes.size(), INT32_MAX));
  std::size_t n = 0;
  for (char c : bytes)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return static_cast<int>(std::min<std::size_t>(n, INT32_MAX));
}

QString HeaderWord(std::string_view raw, bool lQuoted, bool lUtf8) {
  return Decode(Unquoted(raw, lQuoted), lUtf8).trimmed().toUpper();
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

void ReadCsv(std::string_view text, bool lUtf8, ContactFileContents* contents) {
  const char delimiter = GuessDelimiter(text);
  int nameColumn = -1;
  int codeColumn = -1;
  Record record;
  {
    CsvReader first(text, delimiter);
    if (first.Next(&record) && record.nError == 0) {
      for (std::size_t i = 0; i < record.aRaw.size(); ++i) {
        const QString word = HeaderWord(record.aRaw[i], record.aQuoted[i], lUtf8);
        if (nameColumn < 0 && (word == QLatin1String(contact::kName.cName) || word == u"NAME"))
          nameColumn = static_cast<int>(i);
        if (codeColumn < 0 &&
            (word == QLatin1String(contact::kCode.cName) || word == u"CÓDIGO" || word == u"CODE"))
          codeColumn = static_cast<int>(i);
      }
    }
  }
  // Without a header naming the column, the file is one column of names: a comma or a
  // semicolon is then part of the name.
  const bool header = nameColumn >= 0;
  if (!header) {
    nameColumn = 0;
    codeColumn = -1;
  }
  CsvReader reader(text, header ? delimiter : '\0');
  if (header) static_cast<void>(reader.Next(&record));
  std::string name;
  NameProblem problem;
  while (reader.Next(&record)) {
    if (record.nError != 0) {
      contents->aProblems.push_back({record.nLine, MsgText(record.nError)});
      continue;
    }
    if (record.lBlankLine) continue;
    if (nameColumn >= static_cast<int>(record.aRaw.size())) {
      contents->aProblems.push_back({record.nLine, MsgText(msg::kNoNameColumn)});
      continue;
    }
    const std::string_view raw = record.aRaw[static_cast<std::size_t>(nameColumn)];
    bool ok = false;
    if (lUtf8 && !std::all_of(record.aRaw.begin(), record.aRaw.end(), IsValidUtf8)) {
      problem = {NameProblem::kNotUtf8, 0, 0};
    } else if (raw.size() > kLongestDecoded) {
      problem = {NameProblem::kTooLong, 0, CharacterCount(raw, lUtf8)};
    } else {
      std::string cell = Unquoted(raw, record.aQuoted[static_cast<std::size_t>(nameColumn)]);
      // The apostrophe that kept the cell from being a formula is not part of the name.
      if (!cell.empty() && cell.front() == '\'' && StartsLikeFormula(cell)) cell.erase(0, 1);
      ok = NormaliseName(Decode(cell, lUtf8), &name, &problem);
    }
    if (!ok) {
      contents->aProblems.push_back({record.nLine, NameProblemText(problem)});
      continue;
    }
    std::int64_t code = 0;
    if (codeColumn >= 0 && codeColumn < static_cast<int>(record.aRaw.size()))
      code = CodeOf(Unquoted(record.aRaw[static_cast<std::size_t>(codeColumn)],
                             record.aQuoted[static_cast<std::size_t>(codeColumn)]));
    contents->aContacts.push_back({record.nLine, name, code});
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
