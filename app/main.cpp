#include "app/CommandLine.h"
#include "app/ProgramMain.h"

int main(int argc, char** argv) {
  // A command on the command line runs without any window.
  if (const std::optional<int> status = velmor::RunCommandLine(argc, argv)) return *status;
  return velmor::ProgramMain(argc, argv);
}
