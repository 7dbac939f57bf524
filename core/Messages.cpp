#include "core/Messages.h"

#include <QFile>
#include <QLocale>
#include <map>
#include <utility>
#include <vector>

#include "core/Cp1252.h"

namespace velmor {

namespace {
// Key: language code and message number.
using Table = std::map<std::pair<std::string, int>, std::string, std::less<>>;

// The table file holds one message per line, "number<TAB>language<TAB>text", in UTF-8.
// In the text, "\r", "\n", "\t" and "\\" stand for CR, LF, TAB and a backslash. Lines
// that are empty or begin with "#" are skipped.
std::string Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

Table Load() {
  Table table;
  QFile file(QStringLiteral(":/velmor/messages.tsv"));
  if (!file.open(QIODevice::ReadOnly)) return table;
  const QByteArray all = file.readAll();
  std::string_view rest(all.constData(), static_cast<std::size_t>(all.size()));
  while (!rest.empty()) {
    const auto eol = rest.find('\n');
    std::string_view line = rest.substr(0, eol);
    rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const auto t1 = line.find('\t');
    const auto t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
    if (t2 == std::string_view::npos) continue;
    const int number = std::atoi(std::string(line.substr(0, t1)).c_str());
    std::string lang(line.substr(t1 + 1, t2 - t1 - 1));
    table[{std::move(lang), number}] = Utf8ToCp1252(Unescape(line.substr(t2 + 1)));
  }
  return table;
}

const Table& TheTable() {
  static const Table table = Load();
  return table;
}

std::string& ForcedLanguage() {
  static std::string lang;
  return lang;
}
}  // namespace

std::string MessageLanguage() {
  if (!ForcedLanguage().empty()) return ForcedLanguage();
  return QLocale::languageToCode(QLocale::system().language()).toStdString();
}

std::string MessageTableLanguage() {
  const std::string language = MessageLanguage();
  for (const auto& entry : TheTable()) {
    if (entry.first.first == language) return language;
  }
  return "en";
}

void SetMessageLanguage(std::string_view cLanguage) {
  ForcedLanguage() = std::string(cLanguage);
}

std::string MsgTextIn(std::string_view cLanguage, int nNumber) {
  const auto it = TheTable().find(std::make_pair(std::string(cLanguage), nNumber));
  return it == TheTable().end() ? std::string() : it->second;
}

std::string FillPlaceholders(std::string_view cText,
                             std::initializer_list<std::string_view> aArgs) {
  const std::vector<std::string_view> args(aArgs);
  std::string out;
  out.reserve(cText.size());
  for (std::size_t i = 0; i < cText.size(); ++i) {
    if (cText[i] == '%' && i + 1 < cText.size() && cText[i + 1] >= '1' && cText[i + 1] <= '9') {
      const auto n = static_cast<std::size_t>(cText[i + 1] - '1');
      if (n < args.size()) {
        out += args[n];
        ++i;
        continue;
      }
    }
    out += cText[i];
  }
  return out;
}

std::string MsgText(int nNumber, std::initializer_list<std::string_view> aArgs) {
  std::string text = MsgTextIn(MessageLanguage(), nNumber);
  if (text.empty()) text = MsgTextIn("en", nNumber);
  return FillPlaceholders(text, aArgs);
}

}  // namespace velmor
