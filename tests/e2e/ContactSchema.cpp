// Prints the statements that make the contact table and its details, so that the
// end-to-end scripts set up exactly the tables the program's first run creates.

#include <cstdio>

#include "data/dataset/ContactTable.h"

int main() {
  std::puts(velmor::contact::CreateTableStatement().c_str());
  std::puts(velmor::contact::CreateDetailsTableStatement().c_str());
  return 0;
}
