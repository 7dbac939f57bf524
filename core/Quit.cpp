#include "core/Quit.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace velmor {

namespace {
std::vector<std::function<void()>>& ExitProcs() {
  static std::vector<std::function<void()>> procs;
  return procs;
}
// NOTE: the process has one exit code and ends once; any code may set the one and ask
// about the other, so they belong to these functions alone.
int gErrorLevel = 0;
bool gQuitting = false;
}  // namespace

void AddExitProc(std::function<void()> fn) {
  ExitProcs().push_back(std::move(fn));
}

void SetErrorLevel(int nLevel) {
  gErrorLevel = nLevel;
}
int ErrorLevel() {
  return gErrorLevel;
}
bool IsQuitting() {
  return gQuitting;
}

void QUIT() {
  if (!gQuitting) {
    gQuitting = true;
    auto& procs = ExitProcs();
    while (!procs.empty()) {
      auto fn = std::move(procs.back());
      procs.pop_back();
      if (fn) fn();
    }
  }
  std::fflush(nullptr);
  // NOTE: std::exit, not a return through the event loop: quit must not give control
  // back to the handler that asked for it.
  std::exit(gErrorLevel);
}

}  // namespace velmor
