#include "platform/Launcher.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <algorithm>

#include "core/AppTitle.h"
#include "core/Cp1252.h"
#include "core/Messages.h"
#include "core/TextHelpers.h"

namespace velmor {

namespace {
constexpr int kMsgNotFound = 33001;    // no candidate program exists
constexpr int kMsgNotStarted = 33002;  // a program exists but would not start

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The last component of a path written with either kind of separator.
std::string_view BaseName(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool EndsWithExe(std::string_view name) {
  return name.size() > 4 && LowerAscii(name.substr(name.size() - 4)) == ".exe";
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return parts;
}

LauncherMap LoadDesktopMap() {
  QFile file(QStringLiteral(":/velmor/launcher.tsv"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray all = file.readAll();
  return ParseLauncherMap(std::string_view(all.constData(), static_cast<std::size_t>(all.size())));
}

QString FindProgram(std::string_view cName) {
  return cName.empty() ? QString() : QStandardPaths::findExecutable(ToUnicode(cName));
}

bool Start(const QString& program, const QStringList& arguments, const std::string& cDirectory) {
  return QProcess::startDetached(program, arguments,
                                 cDirectory.empty() ? QString() : ToUnicode(cDirectory));
}

// The box the shell shows when it could not start what it was asked for: none of the
// programs looked for exists, or (lFound) those found would not start. cName and the
// program names are Windows-1252.
std::intptr_t NotStarted(const ShellRequest& request, std::string_view cName,
                         const std::vector<std::string>& aLookedFor, bool lFound = false) {
  std::string list;
  for (const std::string& name : aLookedFor) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  MessageBoxRequest box;
  box.hOwner = request.hOwner;
  box.cCaption = AppTitle();
  box.cText = MsgText(lFound ? kMsgNotStarted : kMsgNotFound, {cName, list});
  box.nFlags = mb::kOk | mb::kIconStop;
  if (Platform().messageBox) Platform().messageBox(box);
  return shellresult::kFileNotFound;
}

std::intptr_t StartCandidate(const ShellRequest& request, const std::string& cName,
                             const std::vector<LaunchCandidate>& aCandidates) {
  std::vector<std::string> lookedFor;
  std::vector<std::string> failed;
  for (const LaunchCandidate& candidate : aCandidates) {
    const std::string name = Utf8ToCp1252(candidate.cProgram);
    if (std::find(lookedFor.begin(), lookedFor.end(), name) == lookedFor.end()) {
      lookedFor.push_back(name);
    }
    const QString program =
        QStandardPaths::findExecutable(QString::fromStdString(candidate.cProgram));
    if (program.isEmpty()) continue;
    QStringList arguments;
    for (const std::string& argument : candidate.aArguments) {
      arguments << QString::fromStdString(argument);
    }
    if (Start(program, arguments, request.cDirectory)) {
      return shellresult::kStarted;
    }
    if (std::find(failed.begin(), failed.end(), name) == failed.end()) failed.push_back(name);
  }
  return failed.empty() ? NotStarted(request, cName, lookedFor)
                        : NotStarted(request, cName, failed, true);
}

std::intptr_t OpenOrStart(const ShellRequest& request) {
  const std::string& cFile = request.cFile;
  if (Trim(cFile, kBlankOrTab).empty()) return shellresult::kFileNotFound;

  std::vector<std::string> lookedFor{cFile};
  QString program = FindProgram(cFile);
  if (program.isEmpty() && EndsWithExe(cFile)) {
    const std::string bare = cFile.substr(0, cFile.size() - 4);
    lookedFor.push_back(bare);
    program = FindProgram(bare);
  }
  if (!program.isEmpty()) {
    QStringList arguments;
    for (const std::string& argument : SplitArguments(request.cParameters)) {
      arguments << ToUnicode(argument);
    }
    if (Start(program, arguments, request.cDirectory)) {
      return shellresult::kStarted;
    }
    return NotStarted(request, cFile, {FromUnicode(program)}, true);
  }

  QString path = ToUnicode(cFile);
  if (QFileInfo(path).isRelative() && !request.cDirectory.empty()) {
    path = QDir(ToUnicode(request.cDirectory)).filePath(path);
  }
  if (QFileInfo::exists(path)) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()))
               ? shellresult::kStarted
               : shellresult::kNoAssociation;
  }
  // A one-letter scheme is a drive letter ("C:\..."), not a URL.
  const QUrl url(ToUnicode(cFile), QUrl::StrictMode);
  if (url.isValid() && url.scheme().size() > 1) {
    return QDesktopServices::openUrl(url) ? shellresult::kStarted : shellresult::kNoAssociation;
  }
  return NotStarted(request, cFile, lookedFor);
}
}  // namespace

const LauncherMap& DesktopLauncherMap() {
  static const LauncherMap map = LoadDesktopMap();
  return map;
}

LauncherMap ParseLauncherMap(std::string_view cText) {
  LauncherMap map;
  for (std::string_view line : Split(cText, '\n')) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (Trim(line, kBlankOrTab).empty() || Trim(line, kBlankOrTab).front() == '#') continue;
    std::vector<std::string_view> fields;
    for (std::string_view field : Split(line, '\t')) {
      field = Trim(field, " ");
      if (!field.empty()) fields.push_back(field);
    }
    if (fields.size() < 2) continue;
    LaunchCandidate candidate;
    candidate.cProgram = std::string(fields[1]);
    for (std::size_t i = 2; i < fields.size(); ++i)
      candidate.aArguments.emplace_back(fields[i]);
    map[LowerAscii(fields[0])].push_back(std::move(candidate));
  }
  return map;
}

std::vector<std::string> SplitArguments(std::string_view s) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (true) {
    while (i < s.size() && IsBlank(s[i]))
      ++i;
    if (i >= s.size()) break;
    std::string argument;
    bool quoted = false;
    while (i < s.size()) {
      const char c = s[i];
      if (c == '\\') {
        std::size_t n = 0;
        while (i < s.size() && s[i] == '\\')
          ++n, ++i;
        if (i < s.size() && s[i] == '"') {
          argument.append(n / 2, '\\');
          if (n % 2 == 1) {
            argument += '"';
            ++i;
          }
        } else {
          argument.append(n, '\\');
        }
      } else if (c == '"') {
        if (quoted && i + 1 < s.size() && s[i + 1] == '"') {
          argument += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else if (IsBlank(c) && !quoted) {
        break;
      } else {
        argument += c;
        ++i;
      }
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::string ControlPanelFile(std::string_view cParameters) {
  const std::string lower = LowerAscii(cParameters);
  constexpr std::string_view kEntry = "control_rundll";
  const auto at = lower.find(kEntry);
  if (at == std::string::npos) return {};
  // Before the entry point: the library, with or without its directory and extension.
  const std::string library =
      std::string(BaseName(Trim(Trim(std::string_view(lower).substr(0, at), " \t,"), "\"")));
  if (library != "shell32.dll" && library != "shell32") return {};
  std::string_view rest = std::string_view(cParameters).substr(at + kEntry.size());
  if (!rest.empty() && !IsBlank(rest.front()) && rest.front() != ',') return {};
  rest = Trim(rest, " \t,");
  std::string_view file;
  if (!rest.empty() && rest.front() == '"') {
    rest.remove_prefix(1);
    file = rest.substr(0, rest.find('"'));
  } else {
    file = rest.substr(0, rest.find_first_of(" \t,@"));
  }
  return LowerAscii(BaseName(Trim(file, kBlankOrTab)));
}

std::intptr_t ShellExecuteOnDesktop(const ShellRequest& request) {
  const std::string verb = LowerAscii(Trim(request.cVerb, kBlankOrTab));
  if (!verb.empty() && verb != "open" && verb != "explore") return shellresult::kNoAssociation;

  const std::string name = LowerAscii(BaseName(Trim(request.cFile, kBlankOrTab)));
  if (name == "rundll32.exe" || name == "rundll32") {
    const std::string applet = ControlPanelFile(request.cParameters);
    if (!applet.empty()) {
      const auto it = DesktopLauncherMap().find(applet);
      if (it == DesktopLauncherMap().end()) return NotStarted(request, applet, {applet});
      return StartCandidate(request, applet, it->second);
    }
  }
  const auto it = DesktopLauncherMap().find(name);
  if (it != DesktopLauncherMap().end()) return StartCandidate(request, name, it->second);
  return OpenOrStart(request);
}

}  // namespace velmor
