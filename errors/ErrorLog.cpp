#include "errors/ErrorLog.h"

#include <gnu/libc-version.h>
#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <QtGlobal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <vector>

#include "core/Cp1252.h"
#include "core/Dates.h"
#include "core/Messages.h"
#include "core/Quit.h"
#include "core/ToString.h"
#include "errors/ErrorSys.h"

#ifndef VELMOR_VERSION
#define VELMOR_VERSION "0"
#endif
#ifndef VELMOR_BUILD
#define VELMOR_BUILD 0
#endif

#define VELMOR_STRINGIFY2(x) #x
#define VELMOR_STRINGIFY(x) VELMOR_STRINGIFY2(x)

namespace velmor {

namespace {

constexpr std::size_t kLineWidth = 79;

// The text centred in a line of 79 characters; the odd filler goes to the right.
std::string Centered(const std::string& cText, char cFill) {
  if (cText.size() >= kLineWidth) return cText;
  const std::size_t fill = kLineWidth - cText.size();
  return std::string(fill / 2, cFill) + cText + std::string(fill - fill / 2, cFill);
}

// A value as the log writes it: numbers without leading blanks, no value as nothing.
std::string LogValue(const Value& xValue) {
  if (xValue.IsNumber()) return AllTrim(TOSTRING(xValue));
  return TOSTRING(xValue, "");
}

std::string ExecutablePath() {
  if (QCoreApplication::instance() != nullptr) {
    return FromUnicode(QCoreApplication::applicationFilePath());
  }
  std::vector<char> buf(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  return FromUnicode(QFile::decodeName(QByteArray(buf.data(), static_cast<qsizetype>(n))));
}

std::string UserName() {
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr) {
    return FromUnicode(QString::fromLocal8Bit(found->pw_name));
  }
  return std::to_string(::geteuid());
}

long long AvailableMemoryKB() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  long long value = 0;
  std::string unit;
  while (meminfo >> key >> value >> unit) {
    if (key == "MemAvailable:") return value;
  }
  return 0;
}

std::string TimeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return buf;
}

}  // namespace

ErrorLogFacts CurrentLogFacts() {
  ErrorLogFacts f;
  f.cExecutable = ExecutablePath();
  f.cVersion = VELMOR_VERSION;
  f.nBuild = VELMOR_BUILD;
  f.cUserName = UserName();
  f.cComputerName = FromUnicode(QSysInfo::machineHostName());
  f.cDate = DToC(Today());
  f.cTime = TimeOfDay();
  f.nMemoryKB = AvailableMemoryKB();
  f.nArea = 1;
  f.cToolkit = std::string("Qt ") + qVersion();
  f.cRuntime = std::string("GNU C Library ") + gnu_get_libc_version() + ", GNU libstdc++ " +
               VELMOR_STRINGIFY(_GLIBCXX_RELEASE) + " (" + VELMOR_STRINGIFY(__GLIBCXX__) + ")";
  f.cCompiler = "GCC " __VERSION__;
  f.cOperatingSystem = FromUnicode(QSysInfo::prettyProductName() + " (" + QSysInfo::kernelType() +
                                   " " + QSysInfo::kernelVersion() + ")");
  return f;
}

std::function<ErrorLogFacts()>& LogFactsSource() {
  static std::function<ErrorLogFacts()> source = &CurrentLogFacts;
  return source;
}

std::string ErrorLogText(const TError& oError, const CallTrace& aTrace,
                         const ErrorLogFacts& oFacts) {
  std::string log;
  const auto line = [&log](const std::string& cLine) {
    log += cLine;
    log += "\r\n";
  };
  const auto blanks = [](std::size_t n) { return std::string(n, ' '); };

  line(Centered(MsgText(32807), '*'));
  line("");
  line(blanks(13) + "Exe: " + oFacts.cExecutable);
  line(blanks(9) + "Version: " + oFacts.cVersion);
  if (oFacts.nBuild != 0) line(blanks(11) + "Build: " + std::to_string(oFacts.nBuild));
  line(blanks(7) + "User name: " + oFacts.cUserName);
  line(blanks(3) + "Computer name: " + oFacts.cComputerName);
  line(MsgText(32808, {oFacts.cDate, oFacts.cTime, std::to_string(oFacts.nMemoryKB),
                       std::to_string(oFacts.nArea)}));
  line("");

  line(Centered(MsgText(32809), '-'));
  line("");
  // The run-time library's text is followed by a blank in this line.
  line(MsgText(
      32810, {oFacts.cToolkit, oFacts.cRuntime + " ", oFacts.cCompiler, oFacts.cOperatingSystem}));
  line("");

  line(Centered(MsgText(32811), '-'));
  line("");
  line(MsgText(32812,
               {LogValue(oError.SubSystem), LogValue(oError.SubCode),
                oError.CanDefault ? ".T." : ".F.", LogValue(oError.Description), oError.Operation,
                Arguments(oError), oError.FileName, std::to_string(oError.OsCode)}));
  for (const TraceLevel& level : aTrace) {
    line("  " + level.cProcedure + " (" + std::to_string(level.nLine) + ")");
  }
  line("");
  return log;
}

bool LogError(const TError& oError, int nLevel) {
  // NOTE: the exit code is 1 after any reported error, also when the log could not be
  // written: a run that ended in an error must not look like a clean one.
  SetErrorLevel(1);
  const CallTrace trace = ReportedTrace(oError, nLevel);
  const ErrorLogFacts facts = LogFactsSource() ? LogFactsSource()() : CurrentLogFacts();
  const std::string text = ErrorLogText(oError, trace, facts);
  std::FILE* file = std::fopen(kErrorLogName, "wb");
  if (file == nullptr) return false;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  return false;
}

}  // namespace velmor
