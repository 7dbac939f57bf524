#include "app/CommandLine.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ConfigLocation.h"
#include "app/Startup.h"
#include "app/TIni.h"
#include "core/Cp1252.h"
#include "core/Messages.h"
#include "core/Platform.h"
#include "data/dataset/ContactDetails.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "exchange/ContactExport.h"
#include "exchange/ContactFile.h"
#include "exchange/ContactImport.h"
#include "exchange/CsvColumns.h"
#include "exchange/ExchangeMessages.h"
#include "platform/Application.h"

namespace velmor {

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadUse = 2;

// Messages are Windows-1252; the terminal reads UTF-8.
void Out(std::FILE* stream, std::string_view cText) {
  const std::string text = Cp1252ToUtf8(cText) + "\n";
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

struct Command {
  std::string cImport;
  std::string cExport;
  std::string cFormat;
  std::string cMap;  // "Nome=Full Name,Telefone=Phone"; UTF-8
  bool lMap{false};
  std::optional<TextEncoding> encoding;  // none: detected
  bool lSkipExisting{false};
  bool lSkipBad{false};
  bool lUpdateCodes{false};
  bool lHelp{false};
  bool lVersion{false};
  std::string cError;  // bad use
};

Command Parse(const std::vector<std::string>& args) {
  Command c;
  for (std::size_t i = 0; i < args.size() && c.cError.empty(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string* target) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        c.cError = MsgText(msg::kCliMissingFile, {a});
      } else {
        *target = args[++i];
      }
    };
    if (a == "--help" || a == "-h") {
      c.lHelp = true;
    } else if (a == "--version") {
      c.lVersion = true;
    } else if (a == "--import") {
      value(&c.cImport);
    } else if (a == "--export") {
      value(&c.cExport);
    } else if (a == "--format") {
      value(&c.cFormat);
    } else if (a == "--encoding") {
      std::string name;
      value(&name);
      if (c.cError.empty()) {
        c.encoding = EncodingFromName(name);
        if (!c.encoding) c.cError = MsgText(msg::kCliUnknownEncoding, {Utf8ToCp1252(name)});
      }
    } else if (a == "--map") {
      value(&c.cMap);
      c.lMap = true;
    } else if (a == "--skip-existing") {
      c.lSkipExisting = true;
    } else if (a == "--skip-bad") {
      c.lSkipBad = true;
    } else if (a == "--update-codes") {
      c.lUpdateCodes = true;
    } else {
      c.cError = MsgText(msg::kCliUnknownOption, {Utf8ToCp1252(a)});
    }
  }
  if (!c.cError.empty() || c.lHelp || c.lVersion) return c;
  if (c.cImport.empty() == c.cExport.empty()) {
    c.cError = MsgText(msg::kCliOneCommand);
  } else if (c.cImport.empty() &&
             (c.lSkipExisting || c.lSkipBad || c.lUpdateCodes || c.encoding || c.lMap)) {
    c.cError = MsgText(msg::kCliWithoutImport, {c.lSkipExisting  ? "--skip-existing"
                                                : c.lSkipBad     ? "--skip-bad"
                                                : c.lUpdateCodes ? "--update-codes"
                                                : c.lMap         ? "--map"
                                                                 : "--encoding"});
  }
  return c;
}

// Ctrl+C while contacts are written cancels: the import rolls back, the export leaves no
// file. A global, as only a global is safe to set from the signal handler.
volatile std::sig_atomic_t gInterrupted = 0;
class InterruptScope {
 public:
  InterruptScope() {
    struct sigaction action {};
    action.sa_handler = [](int) { gInterrupted = 1; };
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &saved_);
  }
  ~InterruptScope() { ::sigaction(SIGINT, &saved_, nullptr); }
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  struct sigaction saved_ {};
};

// A progress line on a terminal, nothing when the output goes elsewhere.
class ProgressLine {
 public:
  ProgressLine() : terminal_(::isatty(STDERR_FILENO) == 1) {}
  ~ProgressLine() {
    if (shown_) std::fputs("\n", stderr);
  }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  void Show(long long nDone, long long nTotal) {
    if (!terminal_) return;
    if (nTotal > 0) {
      std::fprintf(stderr, "\r%lld / %lld (%lld%%)", nDone, nTotal, nDone * 100 / nTotal);
    } else {
      std::fprintf(stderr, "\r%lld", nDone);
    }
    std::fflush(stderr);
    shown_ = true;
  }

 private:
  bool terminal_;
  bool shown_{false};
};

std::optional<ContactFormat> FormatOf(const Command& c, const std::string& cPath) {
  return c.cFormat.empty() ? FormatFromFileName(cPath) : FormatFromName(c.cFormat);
}

// The data source configured from velmor.INI and connected; false after saying why.
bool ConnectAsTheWindowDoes(TMariaDBDataSource& ds) {
  const std::string cIni = LocateConfiguration(ConfigurationPlaces()).cPath;
  std::error_code ec;
  if (!std::filesystem::exists(cIni, ec)) {
    Out(stderr, MsgText(msg::kCliNoConfiguration, {Utf8ToCp1252(cIni)}));
    return false;
  }
  TIni ini(cIni);
  ds.cHost = ini.GetEntry("BANCO", "cServidor").Text();
  ds.cUser = ini.GetEntry("BANCO", "cUsuario").Text();
  ds.cPassword = ini.GetEntry("BANCO", "cSenha").Text();
  static_cast<void>(ds.SetDatabase(ini.GetEntry("BANCO", "cBanco").Text()));
  ds.lDisplayErrors = false;
  ds.lAllowProcessMessages = false;
  if (!ds.Connect()) {
    Out(stderr,
        MsgText(msg::kCliCannotConnect, {ds.cLastError.empty() ? ds.cHost : ds.cLastError}));
    return false;
  }
  return true;
}

int Import(const Command& c) {
  const std::optional<ContactFormat> format = FormatOf(c, c.cImport);
  if (!format) {
    Out(stderr, MsgText(msg::kUnknownFormat, {Utf8ToCp1252(c.cImport)}));
    return kBadUse;
  }
  ContactFileContents contents;
  std::string error;
  std::string bytes;
  if (!ReadContactBytes(c.cImport, &bytes, &error)) {
    Out(stderr, error);
    return kFailed;
  }
  const TextEncoding encoding = c.encoding.value_or(TextEncoding::kDetect);
  contents = ReadContacts(bytes, *format, encoding);
  if (*format == ContactFormat::kCsv && c.lMap) {
    std::vector<ColumnUse> uses;
    if (!ApplyMap(c.cMap, contents.oHeader, &uses, &error)) {
      Out(stderr, MsgText(msg::kCliBadUse, {error}));
      return kBadUse;
    }
    contents = ReadContacts(bytes, *format, encoding, &uses);
  }
  bytes = std::string();
  std::string titles;
  for (const std::string& t : contents.oHeader.aTitles)
    titles += (titles.empty() ? "" : ", ") + t;
  if (contents.lNeedsMapping) {
    Out(stderr, MsgText(msg::kCliNeedsMap, {Utf8ToCp1252(c.cImport), Utf8ToCp1252(titles)}));
    return kFailed;
  }
  if (!c.lMap) {
    // Columns no title explains are left out; the user is told which.
    std::string unknown;
    for (std::size_t i = 0; i < contents.oHeader.aUnknown.size(); ++i)
      if (contents.oHeader.aUnknown[i])
        unknown += (unknown.empty() ? "" : ", ") + contents.oHeader.aTitles[i];
    if (!unknown.empty()) Out(stderr, MsgText(msg::kColumnsIgnored, {Utf8ToCp1252(unknown)}));
  }
  // Taking such a file as Windows-1252 would garble its UTF-8 lines without a word; the
  // user says which reading is meant.
  if (contents.nUtf8Line > 0) {
    Out(stderr, MsgText(msg::kMixedEncoding,
                        {Utf8ToCp1252(c.cImport), std::to_string(contents.nUtf8Line)}));
    Out(stderr, MsgText(msg::kCliGiveEncoding));
    return kFailed;
  }
  Out(stdout,
      MsgText(msg::kFileSummary, {Utf8ToCp1252(c.cImport),
                                  std::to_string(contents.aContacts.size()), contents.cEncoding}));
  for (const FileProblem& p : contents.aProblems)
    Out(stderr, MsgText(msg::kLineProblem, {std::to_string(p.nLine), p.cReason}));
  if (!contents.aProblems.empty() && !c.lSkipBad) {
    Out(stderr, MsgText(msg::kNothingImported, {std::to_string(contents.aProblems.size())}));
    return kFailed;
  }
  if (contents.aContacts.empty()) {
    Out(stderr, MsgText(msg::kNothingToImport));
    return kFailed;
  }
  TMariaDBDataSource ds;
  if (!ConnectAsTheWindowDoes(ds)) return kFailed;
  // A database made before contacts had details gets their table, as the window's start
  // makes it; without the right to make it the contacts still go in (the answer says
  // how many details were not kept).
  if (std::any_of(contents.aContacts.begin(), contents.aContacts.end(),
                  [](const FileContact& f) { return !f.aDetails.empty(); })) {
    std::string why;
    static_cast<void>(EnsureDetailsTable(ds, &why));
  }
  std::vector<bool> exists;
  if (!FindExistingNames(ds, contents.aContacts, &exists, &error)) {
    Out(stderr, error);
    return kFailed;
  }
  const auto existing = std::count(exists.begin(), exists.end(), true);
  if (existing > 0) Out(stdout, MsgText(msg::kExistingNames, {std::to_string(existing)}));

  InterruptScope interrupt;
  ProgressLine line;
  ImportOptions options;
  options.lSkipExisting = c.lSkipExisting;
  options.lUpdateByCode = c.lUpdateCodes;
  options.bProgress = [&](std::int64_t nDone, std::int64_t nTotal) {
    line.Show(nDone, nTotal);
    return gInterrupted == 0;
  };
  const ImportResult result = ImportContacts(ds, contents.aContacts, exists, options);
  switch (result.nStatus) {
    case ImportResult::kDone:
      Out(stdout, MsgText(msg::kImported,
                          {std::to_string(result.nInserted), std::to_string(result.nUpdated),
                           std::to_string(result.nSkipped)}));
      if (result.nDetailsNotKept > 0)
        Out(stderr, MsgText(msg::kDetailsNotKept, {std::to_string(result.nDetailsNotKept)}));
      return kDone;
    case ImportResult::kCanceled:
      Out(stderr, MsgText(msg::kCanceled));
      return kFailed;
    case ImportResult::kFailed:
    case ImportResult::kAnswerLost:
      break;
  }
  Out(stderr, result.cError);
  return kFailed;
}

int Export(const Command& c) {
  const std::optional<ContactFormat> format = FormatOf(c, c.cExport);
  if (!format) {
    Out(stderr, MsgText(msg::kUnknownFormat, {Utf8ToCp1252(c.cExport)}));
    return kBadUse;
  }
  TMariaDBDataSource ds;
  if (!ConnectAsTheWindowDoes(ds)) return kFailed;
  InterruptScope interrupt;
  ProgressLine line;
  const ExportResult result =
      ExportTable(ds, c.cExport, *format, ds.cDatabase(), [&](std::int64_t nDone) {
        line.Show(nDone, 0);
        return gInterrupted == 0;
      });
  if (result.lOk) {
    Out(stdout,
        MsgText(msg::kExported, {std::to_string(result.nWritten), Utf8ToCp1252(c.cExport)}));
    return kDone;
  }
  Out(stderr, result.lCanceled ? MsgText(msg::kCanceled) : result.cError);
  return kFailed;
}

}  // namespace

std::optional<int> RunCommandLine(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool command = std::any_of(args.begin(), args.end(), [](const std::string& a) {
    return a.rfind("--", 0) == 0 || a == "-h";
  });
  if (!command) return std::nullopt;

  QCoreApplication app(argc, argv);
  Application().SetTitle("velmor");
  Application().Init();
  // The data source's own reports would repeat, as debugger lines, what is said below.
  Platform().debugOutput = [](std::string_view) {};
  const Command c = Parse(args);
  if (!c.cError.empty()) {
    Out(stderr, MsgText(msg::kCliBadUse, {c.cError}));
    return kBadUse;
  }
  if (c.lHelp) {
    Out(stdout, MsgText(msg::kCliHelp));
    return kDone;
  }
  if (c.lVersion) {
    Out(stdout, "velmor " VELMOR_VERSION);
    return kDone;
  }
  return c.cImport.empty() ? Export(c) : Import(c);
}

}  // namespace velmor
