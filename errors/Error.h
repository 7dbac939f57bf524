#pragma once
// The run-time error object and its two texts: the one-line description and the
// arguments of the failed operation.

#include <string>

#include "core/Value.h"
#include "errors/CallTrace.h"

namespace velmor {

// General error codes the handler treats on its own.
namespace gencode {
inline constexpr int kZeroDivision = 5;  // the division yields 0, nothing is shown
inline constexpr int kOpen = 21;         // with OsCode kSharingViolation: a network error
inline constexpr int kAppendLock = 40;   // a network error
}  // namespace gencode

// The operating system's code for a file another process holds open.
inline constexpr int kSharingViolation = 32;

namespace severity {
inline constexpr int kWarning = 1, kError = 2, kCatastrophic = 3;
}

struct TError {
  int GenCode{0};                  // general error code (gencode), 0 when none
  Value SubSystem;                 // text naming the part that failed
  Value SubCode;                   // number given by that part
  int OsCode{0};                   // operating-system error code, 0 when none
  int Severity{severity::kError};  // 1 warning, 2 error, 3 catastrophic
  bool CanRetry{false};            // the raiser can try the operation again
  bool CanDefault{false};          // the raiser can go on with a default result
  Value Description;               // text
  std::string Operation;           // what was being done
  std::string FileName;            // the file involved, "" when none
  Value Args;                      // the failed operation's arguments: an array or NIL
  Value Cargo;                     // free; a recorded trace once a protected block saw it

  // NOTE: not one of the published properties above. RaiseError fills it with the call
  // levels of the raising code, so the handler can name the failing procedure after the
  // raiser's own frames are gone; a copy of the error keeps the raise site it came from.
  TCallStack aRaiseStack;
};

// The marker that opens a call trace recorded in Cargo; {procedure, line} pairs follow,
// innermost first.
inline constexpr const char* kTraceMarker = "Quintor: Error stack trace.";

// True when Cargo holds a recorded trace (an array whose first item is the marker).
bool HasCargoTrace(const TError& oError);
// The {procedure, line} pairs of a recorded trace; empty without one.
CallTrace CargoTrace(const TError& oError);

// The one-line description: "Erro"/"Aviso", the subsystem and its code, the description
// and the file or operation involved.
std::string ErrorMessage(const TError& oError);
// The arguments as text: for each one a blank and "[ n] = Tipo: x Val: ..."; "" when Args
// is not an array.
std::string Arguments(const TError& oError);

}  // namespace velmor
