#pragma once
// Run-time errors raised by the data classes: misuse, and reports made while a data
// source's lAbortOnErrors is on. Every one of them reaches the program's error handler
// through RaiseDataError.

#include <string_view>

#include "errors/ErrorSys.h"

namespace velmor {

// An error object of severity 2 (error) with the given subsystem, description and
// operation; the sub-code is set only when nSubCode is not 0.
TError DataError(std::string_view cSubSystem, long long nSubCode, std::string_view cDescription,
                 std::string_view cOperation = {});

// Hands oError to the current run-time error handler. Its answer is given back (the data
// classes cannot retry, so either answer means "go on"); a break leaves as ErrorBreak.
ErrorAnswer RaiseDataError(TError& oError);

}  // namespace velmor
