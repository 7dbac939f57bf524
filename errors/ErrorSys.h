#pragma once
// Raising run-time errors and handling them.
//
// Code that fails in a way nothing on its path handles builds a TError and raises it:
//
//   for (;;) {
//     if (TryTheOperation()) return true;
//     TError e;  // ... fill it, CanRetry / CanDefault as the operation allows
//     if (RaiseError(e) == ErrorAnswer::Default) return false;  // Retry: loop again
//   }
//
// The current handler answers Retry or Default, or breaks: it throws ErrorBreak, which
// leaves the failing operation and lands in the recovery code of the innermost
// ProtectedBlock (or RecoverOnBreak). With no block around, the break reaches the top
// (TGuiApplication or RunProtectedMain, errors/dialog/GuiApplication.h) and the program quits.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "errors/Error.h"

namespace velmor {

enum class ErrorAnswer {
  Retry,    // try the failing operation again
  Default,  // go on with the operation's default result (0 for a division by zero)
};

// The break: control leaves the failing operation for the innermost protected block.
// NOTE: deliberately not a std::exception, so a catch of std::exception in component code
// can never swallow a break.
class ErrorBreak {
 public:
  explicit ErrorBreak(TError oError, bool lReported = false)
      : error_(std::move(oError)), reported_(lReported) {}

  TError& Error() { return error_; }
  const TError& Error() const { return error_; }
  // True when the user has already seen the error (the dialog's "Terminar").
  bool lReported() const { return reported_; }

 private:
  TError error_;
  bool reported_{false};
};

// nLevel: call levels above the raising code to leave out when the handler names the
// failing procedure (a routine that raises on its caller's behalf passes 1).
using ErrorHandler = std::function<ErrorAnswer(TError& oError, int nLevel)>;

// Left out by every caller of RaiseError. NOTE: its destructor runs in the caller after
// the call, so an optimising compiler cannot turn the call into a jump that drops the
// raising function's own level from the call stack. A routine that raises on its
// caller's behalf (with nLevel 1) takes one the same way, for the same reason.
class RaiseSite {
 public:
  RaiseSite() noexcept {}
  ~RaiseSite();
  RaiseSite(const RaiseSite&) = delete;
  RaiseSite& operator=(const RaiseSite&) = delete;
};

// Hands oError to the current handler and gives its answer; a break is thrown as
// ErrorBreak. With no handler installed the error breaks at once.
[[nodiscard, gnu::noinline]] ErrorAnswer RaiseError(TError& oError, int nLevel = 0,
                                                    const RaiseSite& = RaiseSite());

// Installs hHandler as the current handler and answers the one it replaces.
ErrorHandler SetErrorHandler(ErrorHandler hHandler);

// Installs a handler for the lifetime of the object, then puts the previous one back.
class ErrorHandlerOverride {
 public:
  explicit ErrorHandlerOverride(ErrorHandler hHandler)
      : saved_(SetErrorHandler(std::move(hHandler))) {}
  ~ErrorHandlerOverride() { SetErrorHandler(std::move(saved_)); }
  ErrorHandlerOverride(const ErrorHandlerOverride&) = delete;
  ErrorHandlerOverride& operator=(const ErrorHandlerOverride&) = delete;

 private:
  ErrorHandler saved_;
};

// Installs the standard handler as the process-wide handler; run once before MAIN.
void ErrorSys();

// The standard handler: writes Error.log, shows the error dialog and answers as the user
// chooses ("&Terminar" or closing the dialog breaks). While the program quits it only
// breaks; an error raised while it handles one shows a box and quits.
ErrorAnswer StandardErrorHandler(TError& oError, int nLevel = 0);

// The handler of protected blocks: records the call trace into Cargo (unless Cargo holds
// something already) and breaks to the block's recovery code. A division by zero answers
// Default instead.
ErrorAnswer QN_BREAK(TError& oError, int nLevel = 0);

// The process-wide network-error flag, set when the handler meets a sharing violation or
// an append lock that may be continued.
bool NetErr();
void SetNetErr(bool lNetErr);

// The call levels the handler would report for an error raised with nLevel: the raise site
// and outwards, the error machinery's own levels and nLevel more left out.
CallTrace FailingLevels(const TError& oError, int nLevel = 0);

// The levels an error report names: the trace recorded in Cargo when there is one, else
// FailingLevels.
CallTrace ReportedTrace(const TError& oError, int nLevel = 0);

// Runs body under the current handler; a break inside it (the user's "&Terminar", or a
// nested block's recovery handing its error on) ends the body and recover runs with the
// error instead of the program ending. Answers true when the body ran to its end.
template <class Body, class Recover>
bool RecoverOnBreak(Body&& body, Recover&& recover) {
  std::optional<TError> caught;
  try {
    std::forward<Body>(body)();
  } catch (ErrorBreak& brk) {
    caught.emplace(std::move(brk.Error()));
  }
  if (!caught) return true;
  std::forward<Recover>(recover)(*caught);
  return false;
}

// The protected block of component code: runs body with QN_BREAK as the handler, so an
// error inside it is recorded and ends the body without being shown. Then recover runs
// with the error under the handler that was current outside the block; it may ignore the
// error or hand it on with RaiseError. Answers true when the body ran to its end.
template <class Body, class Recover>
bool ProtectedBlock(Body&& body, Recover&& recover) {
  return RecoverOnBreak(
      [&body] {
        ErrorHandlerOverride guard(&QN_BREAK);
        std::forward<Body>(body)();
      },
      std::forward<Recover>(recover));
}

// Shows the error dialog for the standard handler: the message, the option buttons, and
// the answer is the number of the button pressed. The handler has no windows of its own;
// the dialog library (errors/dialog/) installs the real dialog. Without one, every error
// answers 1 (the first option), as a program without a desktop must.
using ShowErrorFn =
    std::function<int(const std::string& cMessage, const std::vector<std::string>& aOptions)>;
void SetShowErrorHook(ShowErrorFn fnShow);

}  // namespace velmor
