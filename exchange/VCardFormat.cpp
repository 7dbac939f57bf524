#include "exchange/VCardFormat.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/Cp1252.h"
#include "core/Messages.h"
#include "core/TextHelpers.h"
#include "exchange/ContactName.h"
#include "exchange/CsvFormat.h"
#include "exchange/ExchangeMessages.h"

namespace velmor {

namespace {

// Longer values are too long for a name whatever they hold; they are not decoded.
constexpr std::size_t kLongestDecoded = 16384;

// One property after unfolding: where it began, its name and parameters, its value.
struct Property {
  std::int64_t nLine{0};
  std::string cName;  // upper case, without a group
  std::vector<std::string> aParams;
  std::string cValue;
  bool lColon{true};
};

bool HasQuotedPrintable(std::string_view head) {
  return UpperAscii(head).find("QUOTED-PRINTABLE") != std::string::npos;
}

// Splits name;params:value at the first colon outside a quoted parameter value.
Property Parse(std::int64_t nLine, const std::string& line) {
  Property p;
  p.nLine = nLine;
  bool quoted = false;
  std::size_t colon = std::string::npos;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (!quoted && line[i] == ':') {
      colon = i;
      break;
    }
  }
  if (colon == std::string::npos) {
    p.lColon = false;
    return p;
  }
  const std::string head = line.substr(0, colon);
  p.cValue = line.substr(colon + 1);
  std::size_t start = 0;
  quoted = false;
  std::vector<std::string> parts;
  for (std::size_t i = 0; i <= head.size(); ++i) {
    if (i < head.size() && head[i] == '"') quoted = !quoted;
    if (i == head.size() || (!quoted && head[i] == ';')) {
      parts.push_back(head.substr(start, i - start));
      start = i + 1;
    }
  }
  std::string name = UpperAscii(std::string(Trim(parts[0], kBlankOrTab)));
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(0, dot + 1);
  p.cName = name;
  for (std::size_t i = 1; i < parts.size(); ++i)
    p.aParams.push_back(UpperAscii(parts[i]));
  return p;
}

// The parameter's value ("CHARSET=UTF-8" gives "UTF-8"); a bare 2.1 parameter stands for
// its value ("QUOTED-PRINTABLE").
std::string Param(const Property& p, std::string_view key) {
  for (const std::string& param : p.aParams) {
    const std::size_t eq = param.find('=');
    if (eq == std::string::npos) {
      if (key == "ENCODING" && (param == "QUOTED-PRINTABLE" || param == "BASE64")) return param;
      continue;
    }
    if (std::string_view(param).substr(0, eq) == key) {
      std::string value = param.substr(eq + 1);
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      return value;
    }
  }
  return {};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string QuotedPrintable(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '=' && i + 2 < value.size() && HexDigit(value[i + 1]) >= 0 &&
        HexDigit(value[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(value[i + 1]) * 16 + HexDigit(value[i + 2]));
      i += 2;
    } else if (value[i] == '=' && i + 1 == value.size()) {
      // a soft line break left at the end
    } else {
      out += value[i];
    }
  }
  return out;
}

// The value's bytes decoded as its parameters say, as text still escaped; none when they
// are to be UTF-8 and are not.
std::optional<QString> DecodedValue(const Property& p, bool lUtf8) {
  const std::string encoding = Param(p, "ENCODING");
  std::string bytes = p.cValue;
  bool decoded = false;
  if (encoding == "QUOTED-PRINTABLE" || encoding == "QP") {
    bytes = QuotedPrintable(bytes);
    decoded = true;
  } else if (encoding == "B" || encoding == "BASE64") {
    const QByteArray raw = QByteArray::fromBase64(QByteArray::fromStdString(bytes));
    bytes = raw.toStdString();
    decoded = true;
  }
  const std::string charset = Param(p, "CHARSET");
  bool utf8 = lUtf8;
  if (charset == "UTF-8" || charset == "UTF8") {
    utf8 = true;
  } else if (!charset.empty()) {
    utf8 = false;  // ISO-8859-1, WINDOWS-1252 and their relatives
  } else if (decoded) {
    utf8 = IsValidUtf8(bytes);
  }
  if (!utf8) return ToUnicode(bytes);
  if (!IsValidUtf8(bytes)) return std::nullopt;
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Splits at every unescaped separator, then takes the escapes out of each part.
QStringList SplitUnescaped(const QString& text, QChar separator) {
  QStringList parts;
  QString part;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\\' && i + 1 < text.size()) {
      const QChar next = text[++i];
      part += next == u'n' || next == u'N' ? QChar(u'\n') : next;
    } else if (c == separator) {
      parts << part;
      part.clear();
    } else {
      part += c;
    }
  }
  parts << part;
  return parts;
}

QString Unescaped(const QString& text) {
  return SplitUnescaped(text, QChar(0)).join(QString());
}

// N is family;given;additional;prefixes;suffixes, each possibly a comma list: written as
// a person says it.
QString NameFromN(const QString& value) {
  const QStringList parts = SplitUnescaped(value, u';');
  static constexpr int kOrder[] = {3, 1, 2, 0, 4};
  QStringList words;
  for (int index : kOrder) {
    if (index >= parts.size()) continue;
    for (const QString& word : parts[index].split(u','))
      if (!word.trimmed().isEmpty()) words << word.trimmed();
  }
  return words.join(u' ');
}

std::int64_t CodeFromUid(std::string_view value) {
  constexpr std::string_view kPrefix = "urn:velmor:";
  if (value.substr(0, kPrefix.size()) != kPrefix) return 0;
  const std::size_t colon = value.rfind(':');
  std::int64_t code = 0;
  for (char c : value.substr(colon + 1)) {
    if (c < '0' || c > '9' || code > 100000000000ll) return 0;
    code = code * 10 + (c - '0');
  }
  return code;
}

// One card being read.
struct Card {
  std::int64_t nLine{0};
  bool lOpen{false};
  int nError{0};
  std::int64_t nErrorLine{0};
  std::optional<Property> fn;
  std::optional<Property> n;
  std::int64_t nCode{0};
};

void Finish(const Card& card, bool lUtf8, ContactFileContents* contents) {
  if (card.nError != 0) {
    contents->aProblems.push_back({card.nErrorLine, MsgText(card.nError)});
    return;
  }
  const Property* source = card.fn ? &*card.fn : card.n ? &*card.n : nullptr;
  std::string name;
  NameProblem problem;
  bool ok = false;
  if (source == nullptr) {
    problem.nKind = NameProblem::kEmpty;
  } else if (source->cValue.size() > kLongestDecoded) {
    problem = {NameProblem::kTooLong, 0, static_cast<int>(source->cValue.size())};
  } else {
    const std::optional<QString> value = DecodedValue(*source, lUtf8);
    std::optional<QString> text;
    if (value) text = card.fn ? Unescaped(*value) : NameFromN(*value);
    // A card whose FN is blank still has a name in N.
    if (text && card.fn && text->trimmed().isEmpty() && card.n) {
      const std::optional<QString> n = DecodedValue(*card.n, lUtf8);
      text = n ? std::optional<QString>(NameFromN(*n)) : std::nullopt;
    }
    if (text) {
      ok = NormaliseName(*text, &name, &problem);
    } else {
      problem.nKind = NameProblem::kNotUtf8;
    }
  }
  if (ok) {
    contents->aContacts.push_back({card.nLine, name, card.nCode});
  } else {
    contents->aProblems.push_back({card.nLine, NameProblemText(problem)});
  }
}

}  // namespace

void ReadVCard(std::string_view text, bool lUtf8, ContactFileContents* contents) {
  // Physical lines first; a line that begins with a blank continues the one before, and a
  // quoted-printable value ending in "=" goes on in the next line.
  std::vector<std::pair<std::int64_t, std::string>> lines;
  std::int64_t number = 0;
  bool softBreak = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t eol = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
    pos = eol == std::string_view::npos ? text.size() : eol + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!lines.empty() && softBreak) {
      lines.back().second.pop_back();
      lines.back().second += line;
    } else if (!lines.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      lines.back().second += line.substr(1);
    } else {
      lines.emplace_back(number, std::string(line));
    }
    const std::string& last = lines.back().second;
    softBreak =
        !last.empty() && last.back() == '=' && HasQuotedPrintable(last.substr(0, last.find(':')));
  }

  Card card;
  for (const auto& [line, content] : lines) {
    if (IsBlankText(content)) continue;
    Property p = Parse(line, content);
    const std::string value = UpperAscii(std::string(Trim(p.cValue, kBlankOrTab)));
    if (p.lColon && p.cName == "BEGIN" && value == "VCARD") {
      if (card.lOpen) {
        card.nError = msg::kCardNotEnded;
        card.nErrorLine = card.nLine;
        Finish(card, lUtf8, contents);
      }
      card = {};
      card.lOpen = true;
      card.nLine = line;
      continue;
    }
    if (!card.lOpen) {
      contents->aProblems.push_back({line, MsgText(msg::kLineOutsideCard)});
      continue;
    }
    if (p.lColon && p.cName == "END" && value == "VCARD") {
      Finish(card, lUtf8, contents);
      card = {};
      continue;
    }
    if (!p.lColon) {
      if (card.nError == 0) {
        card.nError = msg::kLineWithoutColon;
        card.nErrorLine = line;
      }
      continue;
    }
    if (p.cName == "FN" && !card.fn)
      card.fn = std::move(p);
    else if (p.cName == "N" && !card.n)
      card.n = std::move(p);
    else if (p.cName == "UID")
      card.nCode = CodeFromUid(Trim(p.cValue, kBlankOrTab));
  }
  if (card.lOpen) {
    card.nError = msg::kCardNotEnded;
    card.nErrorLine = card.nLine;
    Finish(card, lUtf8, contents);
  }
}

namespace {
// Escapes the text for a vCard value.
std::string Escaped(std::string_view cName) {
  std::string out;
  out.reserve(cName.size() + 4);
  for (char c : cName) {
    if (c == '\\' || c == ',' || c == ';') out += '\\';
    out += c;
  }
  return out;
}

// Appends "name:value" folded at 75 bytes, never inside a UTF-8 sequence.
void AppendFolded(std::string& out, std::string_view name, std::string_view cValue) {
  std::string line(name);
  line += ':';
  AppendUtf8(line, cValue);
  std::size_t start = 0;
  std::size_t limit = 75;
  while (line.size() - start > limit) {
    std::size_t cut = start + limit;
    while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
      --cut;
    out.append(line, start, cut - start);
    out += "\r\n ";
    start = cut;
    limit = 74;  // the blank that begins a continued line counts
  }
  out.append(line, start, std::string::npos);
  out += "\r\n";
}
}  // namespace

void AppendVCardContact(std::string& out, std::string_view cDatabase, std::int64_t nCode,
                        std::string_view cName) {
  out += "BEGIN:VCARD\r\nVERSION:4.0\r\n";
  const std::string escaped = Escaped(cName);
  AppendFolded(out, "FN", escaped);
  AppendFolded(out, "N", escaped + ";;;;");
  std::string uid = "urn:velmor:";
  uid += cDatabase;
  uid += ':';
  uid += std::to_string(nCode);
  AppendFolded(out, "UID", uid);
  out += "END:VCARD\r\n";
}

}  // namespace velmor
