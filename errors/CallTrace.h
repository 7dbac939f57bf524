#pragma once
// Call levels of the running program: procedure names and line numbers taken from the
// real call stack.
//
// Names come from the executable's symbol table, lines from its debug information; a
// build without debug information still names its functions but gives line 0. Nothing
// has to be exported for this (no -rdynamic), but the executable must not be stripped.

#include <cstdint>
#include <string>
#include <vector>

namespace velmor {

struct TraceLevel {
  std::string cProcedure;  // e.g. "velmor::TDataSet::FieldPut", without its parameter list
  int nLine{0};            // 0 when unknown
};

// Innermost level first.
using CallTrace = std::vector<TraceLevel>;

// The return addresses of a moment of the run. Capturing is cheap; names and lines are
// looked up only when Levels() is asked for.
class TCallStack {
 public:
  // The calling code's levels: the caller of Capture first, leaving out nSkip more.
  [[gnu::noinline]] static TCallStack Capture(int nSkip = 0);

  bool empty() const { return addresses_.empty(); }

  // One level per function, inlined ones included, up to and including "main" (the
  // start-up code of the C library below it is left out). Frames without a name are
  // skipped.
  const CallTrace& Levels() const;

 private:
  std::vector<std::uintptr_t> addresses_;
  mutable CallTrace levels_;
  mutable bool resolved_{false};
};

// A demangled function name without its parameter list and qualifiers:
// "ns::C::f(int) const" gives "ns::C::f".
std::string ProcedureName(std::string cDemangled);

}  // namespace velmor
