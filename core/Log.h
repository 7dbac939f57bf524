#pragma once
// The debug log: one line per call on the debugger output, indented by the log's
// indentation (starts at 0, steps of 2).

#include <initializer_list>
#include <string>

#include "core/Value.h"

namespace velmor {

// The line LOGDEBUG would send for these arguments, without the indentation: each
// argument converted (an array gives a blank and each element, converted the same way;
// anything else TOSTRING of it), joined with one blank.
std::string LogLine(std::initializer_list<Value> args);

void LogDebugLine(std::initializer_list<Value> args);

// Up to nine values of any kind.
template <class... Args>
void LOGDEBUG(const Args&... args) {
  static_assert(sizeof...(Args) <= 9, "LOGDEBUG takes at most nine values");
  LogDebugLine({Value(args)...});
}

void LOGINCINDENT();
void LOGDECINDENT();
int LogIndent();

}  // namespace velmor
