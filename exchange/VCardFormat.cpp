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

// One property after unfolding: where it began, its group, name and parameters, its value.
struct Property {
  std::int64_t nLine{0};
  std::string cGroup;                   // as written, "" for none
  std::string cName;                    // upper case, without the group
  std::string cWritten;                 // the name as written, without the group
  std::vector<std::string> aParams;     // upper case
  std::vector<std::string> aRawParams;  // as written
  std::string cValue;
  bool lColon{true};
};

bool HasQuotedPrintable(std::string_view head) {
  return UpperAscii(head).find("QUOTED-PRINTABLE") != std::string::npos;
}

// Splits group.name;params:value at the first colon outside a quoted parameter value.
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
  std::string name(Trim(parts[0], kBlankOrTab));
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) {
    p.cGroup = name.substr(0, dot);
    name.erase(0, dot + 1);
  }
  p.cWritten = name;
  p.cName = UpperAscii(name);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    p.aRawParams.push_back(parts[i]);
    p.aParams.push_back(UpperAscii(parts[i]));
  }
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

bool IsTransferParam(const std::string& upper) {
  return upper == "QUOTED-PRINTABLE" || upper == "ENCODING=QUOTED-PRINTABLE" ||
         upper == "ENCODING=QP" || upper.rfind("CHARSET=", 0) == 0;
}

// The value's bytes as UTF-8, decoded as its parameters say and still escaped; none when
// they are to be UTF-8 and are not. lBase64 decodes base64 as well (a name); a kept
// property keeps its base64 as it came.
std::optional<std::string> DecodedUtf8(const Property& p, bool lUtf8, bool lBase64) {
  const std::string encoding = Param(p, "ENCODING");
  std::string bytes = p.cValue;
  bool decoded = false;
  if (encoding == "QUOTED-PRINTABLE" || encoding == "QP") {
    bytes = QuotedPrintable(bytes);
    decoded = true;
  } else if (lBase64 && (encoding == "B" || encoding == "BASE64")) {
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
  if (!utf8) return Cp1252ToUtf8(bytes);
  if (!IsValidUtf8(bytes)) return std::nullopt;
  return bytes;
}

std::optional<QString> DecodedValue(const Property& p, bool lUtf8) {
  const std::optional<std::string> bytes = DecodedUtf8(p, lUtf8, true);
  if (!bytes) return std::nullopt;
  return QString::fromUtf8(bytes->data(), static_cast<qsizetype>(bytes->size()));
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

// The escapes of a text value taken out (UTF-8 both ways).
std::string UnescapedUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      out += next == 'n' || next == 'N' ? '\n' : next;
    } else {
      out += text[i];
    }
  }
  return out;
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

bool IsShownKind(std::string_view cKind) {
  for (const contact::DetailKind& k : contact::kShownKinds)
    if (cKind == k.cProperty) return true;
  return false;
}

// Kinds whose value is one text (escapes taken out when read, put back when written); the
// others (ADR, ORG) are lists of parts and keep their escapes, so that a part holding ";"
// stays one part.
bool IsTextKind(std::string_view cKind) {
  return cKind == "TEL" || cKind == "EMAIL" || cKind == "URL" || cKind == "BDAY" ||
         cKind == "NOTE" || cKind == "TITLE";
}

// The label of a shown property: its TYPE values in lower case ("TYPE=CELL,VOICE" and the
// bare "CELL;VOICE" of 2.1 give "cell,voice").
std::string TypeLabel(const Property& p) {
  std::string label;
  auto add = [&](std::string_view value) {
    std::size_t from = 0;
    while (from <= value.size()) {
      const std::size_t comma = std::min(value.find(',', from), value.size());
      std::string_view v = Trim(value.substr(from, comma - from), kBlankOrTab);
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      if (!v.empty()) {
        if (!label.empty()) label += ',';
        label += LowerAscii(v);
      }
      from = comma + 1;
    }
  };
  for (const std::string& param : p.aParams) {
    const std::size_t eq = param.find('=');
    if (eq == std::string::npos) {
      if (!IsTransferParam(param) && param != "BASE64") add(param);
    } else if (param.compare(0, eq, "TYPE") == 0) {
      add(std::string_view(param).substr(eq + 1));
    }
  }
  return label;
}

// One card being read.
struct Card {
  std::int64_t nLine{0};
  bool lOpen{false};
  int nError{0};
  std::int64_t nErrorLine{0};
  std::vector<Property> aProps;
  std::int64_t nCode{0};
};

std::size_t Utf8Length(std::string_view text) {
  std::size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// The card's details in its order (the name's own FN, the VERSION and velmor's UID left
// out); false with the reason in *cReason when one cannot be kept.
bool CardDetails(const Card& card, bool lUtf8, const Property* fn, const std::string& cWritten,
                 std::vector<contact::Detail>* aDetails, std::string* cReason,
                 std::int64_t* nLine) {
  // A group of one shown property and its X-ABLabel is that property with the label; the
  // label is written back the same way.
  std::vector<std::string> groups;
  std::vector<int> shownCount, otherCount;
  std::vector<std::string> groupLabel;
  auto groupIndex = [&](const std::string& g) {
    const std::string lower = LowerAscii(g);
    for (std::size_t i = 0; i < groups.size(); ++i)
      if (groups[i] == lower) return i;
    groups.push_back(lower);
    shownCount.push_back(0);
    otherCount.push_back(0);
    groupLabel.emplace_back();
    return groups.size() - 1;
  };
  for (const Property& p : card.aProps) {
    if (p.cGroup.empty()) continue;
    const std::size_t g = groupIndex(p.cGroup);
    if (p.cName == "X-ABLABEL") {
      const std::optional<std::string> v = DecodedUtf8(p, lUtf8, false);
      groupLabel[g] = v ? UnescapedUtf8(*v) : std::string();
    } else if (IsShownKind(p.cName)) {
      ++shownCount[g];
    } else {
      ++otherCount[g];
    }
  }
  auto merged = [&](const Property& p) {
    if (p.cGroup.empty()) return false;
    const std::size_t g = groupIndex(p.cGroup);
    return shownCount[g] == 1 && otherCount[g] == 0 && !groupLabel[g].empty();
  };
  auto keep = [&](const Property& p, contact::Detail d) {
    const std::size_t longest = contact::kDetailValue.nLength;
    if (Utf8Length(d.cKind) > static_cast<std::size_t>(contact::kDetailKind.nLength) ||
        d.cValue.size() > longest) {
      *cReason =
          MsgText(msg::kDetailTooLong, {Utf8ToCp1252(d.cKind.substr(0, 64)),
                                        std::to_string(d.cValue.size()), std::to_string(longest)});
      *nLine = p.nLine;
      return false;
    }
    aDetails->push_back(std::move(d));
    return true;
  };
  if (fn == nullptr && !cWritten.empty())
    aDetails->push_back({contact::kWrittenName, "", cWritten});
  for (const Property& p : card.aProps) {
    if (p.cGroup.empty() && p.cName == "VERSION") continue;
    if (p.cName == "UID" && CodeFromUid(Trim(p.cValue, kBlankOrTab)) > 0) continue;
    if (&p == fn) {
      if (!cWritten.empty()) aDetails->push_back({contact::kWrittenName, "", cWritten});
      continue;
    }
    if (p.cName == "X-ABLABEL" && !p.cGroup.empty()) {
      const std::size_t g = groupIndex(p.cGroup);
      if (shownCount[g] == 1 && otherCount[g] == 0) continue;
    }
    const std::optional<std::string> value = DecodedUtf8(p, lUtf8, false);
    if (!value) {
      *cReason = MsgText(msg::kNotUtf8);
      *nLine = p.nLine;
      return false;
    }
    contact::Detail d;
    if (IsShownKind(p.cName) && (p.cGroup.empty() || merged(p))) {
      d.cKind = p.cName;
      d.cLabel = merged(p) ? groupLabel[groupIndex(p.cGroup)] : TypeLabel(p);
      d.cValue = IsTextKind(p.cName) ? UnescapedUtf8(*value) : *value;
      // A quoted-printable line break is CR LF; the escaped one of later versions is LF.
      for (std::size_t at = d.cValue.find("\r\n"); at != std::string::npos;
           at = d.cValue.find("\r\n", at))
        d.cValue.erase(at, 1);
      if (Utf8Length(d.cLabel) > static_cast<std::size_t>(contact::kDetailLabel.nLength))
        d.cLabel.clear();
    } else {
      // Kept as it came: its group and name as written, its parameters (less the
      // character set and quoted-printable, which are undone) in the label, the value with
      // its escapes.
      d.cKind = p.cGroup.empty() ? p.cWritten : p.cGroup + "." + p.cWritten;
      std::string params;
      for (std::size_t i = 0; i < p.aRawParams.size(); ++i) {
        if (IsTransferParam(p.aParams[i])) continue;
        if (!params.empty()) params += ';';
        params += p.aRawParams[i];
      }
      d.cValue = *value;
      // A line break a quoted-printable value held stays one in the value's own escape.
      for (std::size_t at = d.cValue.find('\n'); at != std::string::npos;
           at = d.cValue.find('\n', at)) {
        const bool cr = at > 0 && d.cValue[at - 1] == '\r';
        d.cValue.replace(cr ? at - 1 : at, cr ? 2 : 1, "\\n");
        at += cr ? 1 : 2;
      }
      if (Utf8Length(params) <= static_cast<std::size_t>(contact::kDetailLabel.nLength)) {
        d.cLabel = params;
      } else {
        // Too long for the label: they go before the value, as the line holds them.
        d.cLabel = kParamsInValue;
        d.cValue = ";" + params + ":" + d.cValue;
      }
    }
    if (!keep(p, std::move(d))) return false;
  }
  return true;
}

void Finish(const Card& card, bool lUtf8, ContactFileContents* contents) {
  if (card.nError != 0) {
    contents->aProblems.push_back({card.nErrorLine, MsgText(card.nError)});
    return;
  }
  const Property* fn = nullptr;
  const Property* n = nullptr;
  for (const Property& p : card.aProps) {
    if (p.cName == "FN" && fn == nullptr) fn = &p;
    if (p.cName == "N" && n == nullptr) n = &p;
  }
  const Property* source = fn != nullptr ? fn : n;
  std::string name;
  std::string written;
  NameProblem problem;
  bool ok = false;
  if (source == nullptr) {
    problem.nKind = NameProblem::kEmpty;
  } else if (source->cValue.size() > kLongestDecoded) {
    problem = {NameProblem::kTooLong, 0, static_cast<int>(source->cValue.size())};
  } else {
    const std::optional<QString> value = DecodedValue(*source, lUtf8);
    std::optional<QString> text;
    if (value) text = fn != nullptr ? Unescaped(*value) : NameFromN(*value);
    // A card whose FN is blank still has a name in N.
    if (text && fn != nullptr && text->trimmed().isEmpty() && n != nullptr) {
      const std::optional<QString> nv = DecodedValue(*n, lUtf8);
      text = nv ? std::optional<QString>(NameFromN(*nv)) : std::nullopt;
    }
    if (text) {
      ok = StoredName(*text, &name, &written, &problem);
    } else {
      problem.nKind = NameProblem::kNotUtf8;
    }
  }
  if (!ok) {
    contents->aProblems.push_back({card.nLine, NameProblemText(problem)});
    return;
  }
  FileContact contact{card.nLine, name, card.nCode, {}};
  std::string reason;
  std::int64_t line = card.nLine;
  if (!CardDetails(card, lUtf8, fn, written, &contact.aDetails, &reason, &line)) {
    contents->aProblems.push_back({line, reason});
    return;
  }
  contents->aContacts.push_back(std::move(contact));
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
    if (p.cName == "UID" && card.nCode == 0) card.nCode = CodeFromUid(Trim(p.cValue, kBlankOrTab));
    card.aProps.push_back(std::move(p));
  }
  if (card.lOpen) {
    card.nError = msg::kCardNotEnded;
    card.nErrorLine = card.nLine;
    Finish(card, lUtf8, contents);
  }
}

namespace {
// Escapes a Windows-1252 name for a vCard value.
std::string Escaped(std::string_view cName) {
  std::string out;
  out.reserve(cName.size() + 4);
  for (char c : cName) {
    if (c == '\\' || c == ',' || c == ';') out += '\\';
    out += c;
  }
  return out;
}

// Appends a UTF-8 line folded at 75 bytes, never inside a UTF-8 sequence.
void AppendFoldedLine(std::string& out, const std::string& line) {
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

// Appends "name:value", the value in Windows-1252.
void AppendFolded(std::string& out, std::string_view name, std::string_view cValue) {
  std::string line(name);
  line += ':';
  AppendUtf8(line, cValue);
  AppendFoldedLine(out, line);
}

// A label that TYPE can carry as it is: words of small letters, digits and "-", separated by
// commas (TYPE values are read in small letters, so "Profile" goes as a label of its own).
bool IsTypeLabel(std::string_view label) {
  if (label.empty() || label.front() == ',' || label.back() == ',') return false;
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char c = label[i];
    const bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!word && !(c == ',' && label[i + 1] != ',')) return false;
  }
  return true;
}

// N from a name as a person says it: the last word the family name, the first the given
// name, those between additional names.
std::string NameToN(const QString& name) {
  const QStringList words = name.simplified().split(u' ', Qt::SkipEmptyParts);
  auto escaped = [](const QString& w) { return VCardEscaped(w.toStdString()); };
  if (words.isEmpty()) return ";;;;";
  if (words.size() == 1) return ";" + escaped(words[0]) + ";;;";
  std::string additional;
  for (qsizetype i = 1; i + 1 < words.size(); ++i) {
    if (!additional.empty()) additional += ',';
    additional += escaped(words[i]);
  }
  return escaped(words.back()) + ";" + escaped(words.front()) + ";" + additional + ";;";
}

const contact::Detail* FindKind(const std::vector<contact::Detail>& aDetails,
                                std::string_view cKind) {
  for (const contact::Detail& d : aDetails)
    if (d.cKind == cKind) return &d;
  return nullptr;
}

bool SameKind(std::string_view a, std::string_view b) {
  return a.size() == b.size() && UpperAscii(a) == UpperAscii(b);
}
}  // namespace

std::string VCardEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 4);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\n' || c == '\r') {
      out += "\\n";
      continue;
    }
    if (c == '\\' || c == ',' || c == ';') out += '\\';
    out += c;
  }
  return out;
}

void AppendVCardContact(std::string& out, std::string_view cDatabase, std::int64_t nCode,
                        std::string_view cName, const std::vector<contact::Detail>& aDetails) {
  out += "BEGIN:VCARD\r\nVERSION:4.0\r\n";
  const contact::Detail* written = FindKind(aDetails, contact::kWrittenName);
  if (written != nullptr) {
    AppendFoldedLine(out, "FN:" + VCardEscaped(written->cValue));
  } else {
    AppendFolded(out, "FN", Escaped(cName));
  }
  bool hasN = false;
  bool hasUid = false;
  // Groups the kept properties use: a labelled detail is given one of its own.
  std::vector<std::string> used;
  for (const contact::Detail& d : aDetails) {
    const std::size_t dot = d.cKind.rfind('.');
    const std::string name = dot == std::string::npos ? d.cKind : d.cKind.substr(dot + 1);
    if (dot != std::string::npos) used.push_back(LowerAscii(d.cKind.substr(0, dot)));
    if (SameKind(name, "N")) hasN = true;
    if (SameKind(name, "UID")) hasUid = true;
  }
  if (!hasN) {
    const QString name =
        written != nullptr ? QString::fromStdString(written->cValue) : ToUnicode(cName);
    AppendFoldedLine(out, "N:" + NameToN(name));
  }
  int nextGroup = 1;
  bool writtenSeen = false;
  for (const contact::Detail& d : aDetails) {
    if (&d == written && !writtenSeen) {
      writtenSeen = true;
      continue;
    }
    if (IsShownKind(d.cKind)) {
      const std::string value = IsTextKind(d.cKind) ? VCardEscaped(d.cValue) : d.cValue;
      if (d.cLabel.empty() || IsTypeLabel(d.cLabel)) {
        AppendFoldedLine(out,
                         d.cKind + (d.cLabel.empty() ? "" : ";TYPE=" + d.cLabel) + ":" + value);
        continue;
      }
      std::string group;
      do {
        group = "item" + std::to_string(nextGroup++);
      } while (std::find(used.begin(), used.end(), group) != used.end());
      AppendFoldedLine(out, group + "." + d.cKind + ":" + value);
      AppendFoldedLine(out, group + ".X-ABLabel:" + VCardEscaped(d.cLabel));
      continue;
    }
    if (d.cLabel == kParamsInValue) {
      AppendFoldedLine(out, d.cKind + d.cValue);
    } else {
      AppendFoldedLine(out, d.cKind + (d.cLabel.empty() ? "" : ";" + d.cLabel) + ":" + d.cValue);
    }
  }
  if (!hasUid) {
    std::string uid = "urn:velmor:";
    uid += cDatabase;
    uid += ':';
    uid += std::to_string(nCode);
    AppendFolded(out, "UID", uid);
  }
  out += "END:VCARD\r\n";
}

}  // namespace velmor
