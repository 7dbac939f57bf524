#include "app/ProgramMain.h"

int main(int argc, char** argv) {
  return velmor::ProgramMain(argc, argv);
}
