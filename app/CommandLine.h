#pragma once
// The command line: contacts imported from or exported to a file without any window,
// with the connection settings of the configuration file the window uses.

#include <optional>

namespace velmor {

// Runs the command the arguments give and answers the exit status: 0 done, 1 nothing
// imported (or the export failed), 2 bad use. No answer when there is no command: the
// window starts as usual. It shows no start-up notice and no window.
std::optional<int> RunCommandLine(int argc, char** argv);

}  // namespace velmor
