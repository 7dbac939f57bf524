#pragma once
// The whole program behind main(): the application object, the desktop services, the
// printer, the error handler, the first-run set-up and the main window, then MAIN.

#include <functional>

namespace velmor {

// Runs the program. beforeMain, when given, runs once everything is installed and before
// MAIN starts: a harness that drives the real start-up replaces a service there (the
// message box that answers the start-up notice, say) or wraps a start-up step.
int ProgramMain(int argc, char** argv, const std::function<void()>& beforeMain = {});

}  // namespace velmor
