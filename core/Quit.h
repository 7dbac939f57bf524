#pragma once
// Ending the program. Quit ends it at once: the running handler never gets control
// back, no further handler runs, and the exit procedures run (last added first) before
// the process ends with the error level as its exit code.

#include <functional>

namespace velmor {

// Registers a step of the program's exit (releasing windows, data sources, ...).
void AddExitProc(std::function<void()> fn);

// The process exit code that quit uses; 0 until something sets it (the error log sets 1).
void SetErrorLevel(int nLevel);
int ErrorLevel();

// True while the exit procedures run.
bool IsQuitting();

[[noreturn]] void QUIT();

}  // namespace velmor
