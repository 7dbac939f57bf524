// Prints the statement that makes the contact table, so that the end-to-end scripts set
// up exactly the table the program's first run creates.

#include <cstdio>

#include "data/dataset/ContactTable.h"

int main() {
  std::puts(velmor::contact::CreateTableStatement().c_str());
  return 0;
}
