#include "errors/CallTrace.h"

#include <backtrace.h>
#include <cxxabi.h>

#include <cstdlib>
#include <cstring>

namespace velmor {

namespace {

// NOTE: GCC's own libbacktrace (the one behind std::stacktrace, which GCC 12 does not
// ship enabled). It reads the symbol table and the DWARF line tables of the executable and
// of every loaded library itself, so functions need not be exported and inlined calls
// still show up as levels of their own.
backtrace_state* State() {
  static backtrace_state* state = backtrace_create_state(
      nullptr, /*threaded=*/1, [](void*, const char*, int) {}, nullptr);
  return state;
}

void IgnoreError(void*, const char*, int) {}

std::string Demangled(const char* cName) {
  if (cName == nullptr) return {};
  // Only mangled names go through the demangler: a plain "m" would come back as
  // "unsigned long".
  if (std::strncmp(cName, "_Z", 2) != 0) return cName;
  int status = 0;
  char* out = abi::__cxa_demangle(cName, nullptr, nullptr, &status);
  std::string name = status == 0 && out != nullptr ? std::string(out) : std::string(cName);
  std::free(out);
  return name;
}

struct PcEntry {
  std::string cFunction;  // as the debug information names it, possibly unqualified
  int nLine{0};
};

int CollectAddress(void* data, std::uintptr_t pc) {
  static_cast<std::vector<std::uintptr_t>*>(data)->push_back(pc);
  return 0;
}

int CollectPcInfo(void* data, std::uintptr_t, const char*, int nLine, const char* cFunction) {
  static_cast<std::vector<PcEntry>*>(data)->push_back(
      {cFunction != nullptr ? std::string(cFunction) : std::string(), nLine});
  return 0;
}

void CollectSymbol(void* data, std::uintptr_t, const char* cSymbol, std::uintptr_t,
                   std::uintptr_t) {
  if (cSymbol != nullptr) *static_cast<std::string*>(data) = cSymbol;
}

bool EndsWith(const std::string& s, const char* cSuffix) {
  const std::size_t n = std::strlen(cSuffix);
  return s.size() >= n && s.compare(s.size() - n, n, cSuffix) == 0;
}

}  // namespace

TCallStack TCallStack::Capture(int nSkip) {
  TCallStack stack;
  // Level 0 of the walk is this function itself.
  backtrace_simple(State(), 1 + (nSkip > 0 ? nSkip : 0), CollectAddress, IgnoreError,
                   &stack.addresses_);
  return stack;
}

const CallTrace& TCallStack::Levels() const {
  if (resolved_) return levels_;
  resolved_ = true;
  for (std::uintptr_t pc : addresses_) {
    std::vector<PcEntry> entries;
    backtrace_pcinfo(State(), pc, CollectPcInfo, IgnoreError, &entries);
    std::string symbol;
    backtrace_syminfo(State(), pc, CollectSymbol, IgnoreError, &symbol);
    if (entries.empty()) entries.push_back({});
    // The last entry is the function the address lies in, the ones before it were
    // inlined into it. The symbol table's name of that function is the qualified one.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const bool outermost = i + 1 == entries.size();
      std::string name = entries[i].cFunction;
      if (outermost && !symbol.empty() && name.rfind("_Z", 0) != 0) name = symbol;
      name = ProcedureName(Demangled(name.c_str()));
      if (name.empty()) continue;
      levels_.push_back({name, entries[i].nLine});
      if (name == "main") return levels_;
    }
  }
  return levels_;
}

std::string ProcedureName(std::string cDemangled) {
  std::string& s = cDemangled;
  for (std::size_t at; (at = s.find("[abi:")) != std::string::npos;) {
    const std::size_t end = s.find(']', at);
    if (end == std::string::npos) break;
    s.erase(at, end - at + 1);
  }
  for (bool again = true; again;) {
    again = false;
    while (!s.empty() && s.back() == ' ')
      s.pop_back();
    for (const char* suffix : {" const", " volatile", " &&", " &", " noexcept"}) {
      if (EndsWith(s, suffix)) {
        s.erase(s.size() - std::strlen(suffix));
        again = true;
      }
    }
  }
  if (!s.empty() && s.back() == ')') {
    int depth = 0;
    for (std::size_t i = s.size(); i-- > 0;) {
      if (s[i] == ')') ++depth;
      if (s[i] == '(' && --depth == 0) {
        s.erase(i);
        break;
      }
    }
  }
  return s;
}

}  // namespace velmor
