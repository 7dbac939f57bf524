#pragma once
// Error.log: the full report of a run-time error, written into the current working
// directory at every reported error (the previous content is lost). Windows-1252 text,
// CR LF line ends.

#include <functional>
#include <string>

#include "errors/Error.h"

namespace velmor {

// What the log says about the program and the machine besides the error itself.
struct ErrorLogFacts {
  std::string cExecutable;  // full path of the program file
  std::string cVersion;     // the program's version, e.g. "0.1.0"
  long long nBuild{0};      // 0: the "Build" line is left out
  std::string cUserName;
  std::string cComputerName;
  std::string cDate;       // today in the run's date format
  std::string cTime;       // hh:mm:ss
  long long nMemoryKB{0};  // available physical memory
  int nArea{1};            // the current table area; this program has only area 1
  std::string cToolkit;    // user-interface toolkit and its version
  std::string cRuntime;    // run-time libraries and their versions
  std::string cCompiler;   // compiler and version that built the program
  std::string cOperatingSystem;
};

// The facts of this process at this moment.
ErrorLogFacts CurrentLogFacts();

// Where LogError takes its facts from; CurrentLogFacts unless replaced (tests put fixed
// facts here with HookOverride so the log can be compared byte for byte).
std::function<ErrorLogFacts()>& LogFactsSource();

// The log's whole text for oError with the given call trace, innermost level first.
std::string ErrorLogText(const TError& oError, const CallTrace& aTrace,
                         const ErrorLogFacts& oFacts);

// Writes "Error.log" for oError. The trace is the one recorded in Cargo when there is one,
// else the raise site's levels from the failing procedure (see FailingLevels) outwards.
// When the file cannot be created nothing is written. Either way the process exit code
// becomes 1. Answers false.
bool LogError(const TError& oError, int nLevel = 0);

// The name of the log file, relative to the current working directory.
inline constexpr const char* kErrorLogName = "Error.log";

}  // namespace velmor
