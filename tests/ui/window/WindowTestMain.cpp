#include <gtest/gtest.h>

#include <QApplication>

#include "data/mariadb/SqlTable.h"
#include "platform/Application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  velmor::InstallSqlDataSets();
  // Message boxes take the program's title as their caption.
  velmor::Application().SetTitle("velmor");
  // Enter moves to the next control, as start-up sets it.
  velmor::Application().lUseReturn = true;
  return RUN_ALL_TESTS();
}
