#include "errors/ErrorSys.h"

#include <string>
#include <vector>

#include "core/MessageBox.h"
#include "core/Messages.h"
#include "core/Quit.h"
#include "errors/ErrorLog.h"

namespace velmor {

namespace {

ShowErrorFn& ShowErrorHook() {
  static ShowErrorFn show;
  return show;
}

ErrorHandler& HandlerSlot() {
  static ErrorHandler handler;
  return handler;
}

// NOTE: one flag for the process: the handler sets it for whichever code raised, and that
// code asks after the raise, with no object in between to hold it.
bool gNetErr = false;

// Levels that belong to raising itself rather than to the code that failed.
bool IsMachinery(const std::string& cProcedure) {
  return cProcedure.rfind("velmor::RaiseError", 0) == 0 ||
         cProcedure.rfind("velmor::TCallStack", 0) == 0 || cProcedure.rfind("std::", 0) == 0;
}

// "name(line) " and a line break: the first line of the dialog's message.
std::string LocationLine(const TError& oError, int nLevel) {
  const CallTrace levels = ReportedTrace(oError, nLevel);
  if (levels.empty()) return {};
  return levels.front().cProcedure + "(" + std::to_string(levels.front().nLine) + ") \r\n";
}

// Installed while the standard handler works: an error there cannot be handled by the
// handler itself, so it is announced in a plain box and the program ends.
ErrorAnswer ErrorWhileHandling(TError& oError, int nLevel) {
  if (IsQuitting()) throw ErrorBreak(oError);
  const CallTrace levels = ReportedTrace(oError, nLevel);
  const int line = levels.empty() ? 0 : levels.front().nLine;
  MSGINFO(Value(MsgText(32797, {ErrorMessage(oError), std::to_string(line)})), Value("Error"));
  // NOTE: the exit code says that an error ended the program even when the error came
  // before the log could set it.
  SetErrorLevel(1);
  QUIT();
}

enum class Choice { Terminate, Retry, Ignore };

}  // namespace

void SetShowErrorHook(ShowErrorFn fnShow) {
  ShowErrorHook() = std::move(fnShow);
}

RaiseSite::~RaiseSite() = default;

ErrorAnswer RaiseError(TError& oError, int nLevel, const RaiseSite&) {
  oError.aRaiseStack = TCallStack::Capture();
  // A copy: the handler may replace itself while it runs.
  const ErrorHandler handler = HandlerSlot();
  if (!handler) throw ErrorBreak(oError);
  return handler(oError, nLevel);
}

ErrorHandler SetErrorHandler(ErrorHandler hHandler) {
  ErrorHandler previous = std::move(HandlerSlot());
  HandlerSlot() = std::move(hHandler);
  return previous;
}

void ErrorSys() {
  SetErrorHandler(&StandardErrorHandler);
}

bool NetErr() {
  return gNetErr;
}
void SetNetErr(bool lNetErr) {
  gNetErr = lNetErr;
}

CallTrace FailingLevels(const TError& oError, int nLevel) {
  const CallTrace& all = oError.aRaiseStack.Levels();
  std::size_t first = 0;
  const auto skipMachinery = [&] {
    while (first < all.size() && IsMachinery(all[first].cProcedure)) {
      ++first;
    }
  };
  skipMachinery();
  first += nLevel > 0 ? static_cast<std::size_t>(nLevel) : 0;
  skipMachinery();
  if (first >= all.size()) return {};
  return CallTrace(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
}

CallTrace ReportedTrace(const TError& oError, int nLevel) {
  return HasCargoTrace(oError) ? CargoTrace(oError) : FailingLevels(oError, nLevel);
}

ErrorAnswer StandardErrorHandler(TError& oError, int nLevel) {
  // The exit step: errors of the final clean-up are neither shown nor logged.
  if (IsQuitting()) throw ErrorBreak(oError);

  if (oError.GenCode == gencode::kZeroDivision) return ErrorAnswer::Default;
  if ((oError.GenCode == gencode::kOpen && oError.OsCode == kSharingViolation &&
       oError.CanDefault) ||
      (oError.GenCode == gencode::kAppendLock && oError.CanDefault)) {
    SetNetErr(true);
    return ErrorAnswer::Default;
  }

  std::vector<std::string> options{MsgText(32800)};
  std::vector<Choice> choices{Choice::Terminate};
  if (oError.CanRetry) {
    options.push_back(MsgText(32801));
    choices.push_back(Choice::Retry);
  }
  if (oError.CanDefault) {
    options.push_back(MsgText(32802));
    choices.push_back(Choice::Ignore);
  }

  int button = 1;
  {
    // Put back when the block ends, also when something below throws.
    ErrorHandlerOverride inner(&ErrorWhileHandling);
    std::string message = LocationLine(oError, nLevel);
    message += ErrorMessage(oError);
    message += "\r\n";
    message += MsgText(32798, {Arguments(oError)});
    if (oError.OsCode != 0) {
      message += "\r\n";
      message += MsgText(32799, {std::to_string(oError.OsCode)});
    }
    (void)LogError(oError, nLevel);
    button = ShowErrorHook() ? ShowErrorHook()(message, options) : 1;
  }

  const Choice choice = button >= 1 && static_cast<std::size_t>(button) <= choices.size()
                            ? choices[static_cast<std::size_t>(button) - 1]
                            : Choice::Terminate;
  switch (choice) {
    case Choice::Retry:
      return ErrorAnswer::Retry;
    case Choice::Ignore:
      return ErrorAnswer::Default;
    case Choice::Terminate:
      break;
  }
  throw ErrorBreak(oError, /*lReported=*/true);
}

ErrorAnswer QN_BREAK(TError& oError, int nLevel) {
  if (oError.GenCode == gencode::kZeroDivision) return ErrorAnswer::Default;
  const Value& cargo = oError.Cargo;
  const bool empty = cargo.IsNil() || ((cargo.IsText() || cargo.IsArray()) && cargo.Len() == 0);
  if (empty) {
    Value trace = Value::ArrayOf({Value(kTraceMarker)});
    for (const TraceLevel& level : FailingLevels(oError, nLevel)) {
      trace.Append(Value::ArrayOf({Value(level.cProcedure), Value(level.nLine)}));
    }
    oError.Cargo = trace;
  }
  throw ErrorBreak(oError);
}

}  // namespace velmor
